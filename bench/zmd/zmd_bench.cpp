// ZMD reader speed: parse throughput beside md4c on the same bytes, and parse + merge +
// project (the graph.data path without the disk) for synthetic spaces of growing size.
// Prints one table per measurement. Times are the process's CPU time, which a machine
// busy with other work disturbs less than wall time; each figure is given as the best and
// the median of several runs.
#include <md4c.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "identity/owner_identity.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace {

// CPU time of this process, in seconds.
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both figures are CPU seconds, so best is the smallest value measured and a rate worked out from
// it is the highest.
struct Spread {
  double best = 0, median = 0;
};

// Takes its own copy because it sorts, so the caller's samples keep their run order. The list must
// hold at least one sample, since front() of an empty vector is undefined. The median is the
// element at size / 2: index 3 of 7 runs, index 1 of 3, and with a single run it equals the best.
Spread spread_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2]};
}

// Times each call of fn separately and reduces the samples with spread_of, so runs must be at
// least 1. Whatever fn builds and destroys inside its own body is part of the measured time.
Spread cpu_seconds(int runs, const std::function<void()>& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = cpu_now();
    fn();
    times.push_back(cpu_now() - start);
  }
  return spread_of(times);
}

// One synthetic document of `count` entities starting at `first`, in the shapes the
// writers of the system produce: typed blocks with dated fields, reasoning links,
// arrows, aliases, a think and some prose.
std::string synthetic_document(int first, int count, int total) {
  // Six entries to match the i % 6 below: entity 0 has no sigil, entity 1 gets "*", and entity 6
  // starts the cycle again.
  static const char* kSigils[] = {"", "*", "?", "!", "@", "~"};
  std::string out = "# Notes " + std::to_string(first) + "\n\n";
  for (int i = first; i < first + count; ++i) {
    const std::string name = "Topic " + std::to_string(i);
    // Scatters the links over the whole space instead of pointing at neighbours: with total 1000,
    // entity 1 gets parent 919 and entity 2 gets 838. The product is computed in int, which holds
    // for i up to 271181, so a space larger than that needs a wider type here.
    const int parent = (i * 7919) % total;
    // The remainder keeps the day within 1 to 28, a range that each month has: i = 27 gives 28 and
    // i = 28 gives 1 again.
    out += "_2025-03-" + std::to_string(1 + i % 28) + " 09:15:00 UTC_\n";
    // The leading std::string is needed because two plain character pointers cannot be joined with
    // +.
    out += std::string("[[") + kSigils[i % 6] + name + "]]\n";
    out += ">>status: " + std::string(i % 3 ? "open" : "done") + "\n";
    out += ">>why: because the team agreed on a weekly review after the last slip\n";
    if (i % 2) out += ">>derived-from: [[Topic " + std::to_string(parent) + "]]\n";
    if (i % 5 == 0) out += ">>alias: T" + std::to_string(i) + "\n";
    if (i % 4 == 0) {
      // The hex escapes end at the "(" because it is not a hex digit; a digit or a letter from a
      // to f placed right after them would be read as part of the last escape.
      out += "[[" + name + "]] \xE2\x86\x92(part of) [[Topic " +
             std::to_string((i + 1) % total) + "]]\n";
    }
    if (i % 10 == 0) {
      out += "@@note on=\"" + name + "\" by=@scribe at=2025-03-02\nRemember @[[Topic " +
             std::to_string(parent) + "]].\n@@\n";
    }
    // The remainder wraps the last mentions back to the start, so each one names an entity that
    // exists: with total 1000, entity 999 mentions Topic 2.
    out += "Some prose that mentions [[Topic " + std::to_string((i + 3) % total) +
           "]] and goes on for a while, as notes do.\n\n";
  }
  return out;
}

// Cuts the space into documents of 50 entities with the remainder in the last one: 120 entities
// give 50, 50 and 20. The full entity count goes to each document as total, so links cross
// document borders and the merge step has references between documents to handle. Zero entities
// give an empty list.
std::vector<std::string> synthetic_space(int entities) {
  std::vector<std::string> docs;
  const int per_doc = 50;
  for (int first = 0; first < entities; first += per_doc) {
    docs.push_back(synthetic_document(first, std::min(per_doc, entities - first), entities));
  }
  return docs;
}

// The callbacks return 0 because md4c stops parsing at a nonzero result. They do nothing else, so
// the baseline measures md4c's parsing without any output being built.
int md_noop_block(MD_BLOCKTYPE, void*, void*) { return 0; }
int md_noop_span(MD_SPANTYPE, void*, void*) { return 0; }
int md_noop_text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; }

// The braces zero the members that are not set below. The GitHub dialect switches on tables, task
// lists, strikethrough and autolinks, so the baseline includes the work for those extensions.
void md4c_parse(const std::string& text) {
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_DIALECT_GITHUB;
  parser.enter_block = md_noop_block;
  parser.leave_block = md_noop_block;
  parser.enter_span = md_noop_span;
  parser.leave_span = md_noop_span;
  parser.text = md_noop_text;
  md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int runs = quick ? 3 : 7;

  // Throughput on one 10,000-entity space, document by document.
  const std::vector<std::string> docs = synthetic_space(10000);
  size_t bytes = 0;
  for (const auto& d : docs) bytes += d.size();
  // A megabyte is 1,000,000 bytes here, both in the table and in the rates.
  const double mb = static_cast<double>(bytes) / 1e6;
  const Spread zmd_s = cpu_seconds(runs, [&] {
    for (const auto& d : docs) {
      zephol::ZMDDocument doc = zephol::parse_zmd(d);
      // Each synthetic document holds at least one entity, so an empty result means the parser
      // failed. Aborting keeps such a run from being reported as a very fast one.
      if (doc.entities.empty()) std::abort();
    }
  });
  const Spread md4c_s = cpu_seconds(runs, [&] {
    for (const auto& d : docs) md4c_parse(d);
  });
  std::printf("Parse throughput (%zu documents, %.2f MB)\n", docs.size(), mb);
  std::printf("| parser | MB/s best | MB/s median | ratio to md4c best | ratio median |\n"
              "|---|---:|---:|---:|---:|\n");
  // Both parsers read the same bytes, so the ratio of speeds is the inverse ratio of times: 0.02 s
  // for md4c against 0.04 s for parse_zmd prints 0.50, half the speed.
  std::printf("| parse_zmd | %.1f | %.1f | %.2f | %.2f |\n", mb / zmd_s.best, mb / zmd_s.median,
              md4c_s.best / zmd_s.best, md4c_s.median / zmd_s.median);
  std::printf("| md4c (GitHub dialect) | %.1f | %.1f | 1.00 | 1.00 |\n\n", mb / md4c_s.best,
              mb / md4c_s.median);

  // The graph.data path without the disk.
  std::printf("Parse + merge + owner fold + project (graph.data without git), CPU ms: medians, "
              "and the best total\n");
  std::printf("| entities | documents | MB | parse ms | merge ms | fold+resolve ms | project ms | "
              "total ms | best total ms | JSON dump ms |\n"
              "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  // Topic 1 is an entity of each synthetic space, whatever its size, so the owner's name occurs in
  // the data.
  zephol::UserIdentity owner{"topic-1", "Topic 1", "", ""};
  for (int size : {1000, 10000, 100000}) {
    const std::vector<std::string> space = synthetic_space(size);
    size_t space_bytes = 0;
    for (const auto& d : space) space_bytes += d.size();
    // The largest space gets fewer repetitions to keep the run short: 3, or 1 with --quick, where
    // best and median are then the same number.
    const int reps = size >= 100000 ? (quick ? 1 : 3) : runs;
    std::vector<double> parse_t, merge_t, fold_t, project_t, dump_t, total_t;
    for (int r = 0; r < reps; ++r) {
      auto t0 = cpu_now();
      // Parsed anew in each repetition because the merge below consumes the documents. Reserving
      // first keeps the vector from reallocating while the parse is timed.
      std::vector<zephol::ZMDDocument> parsed;
      parsed.reserve(space.size());
      for (const auto& d : space) parsed.push_back(zephol::parse_zmd(d));
      auto t1 = cpu_now();
      zephol::ZMDDocument merged = zephol::merge_documents(std::move(parsed));
      auto t2 = cpu_now();
      zephol::fold_owner_identity(merged, owner);
      // Resolving is skipped when the merged document has no aliases. Its time counts in the fold
      // column.
      if (!merged.alias_map.empty()) zephol::cross_doc_resolve(merged);
      auto t3 = cpu_now();
      zephol::ojson graph = zephol::to_graph_data(merged);
      auto t4 = cpu_now();
      // Serialising starts after t4, so it has its own column and is left out of the total.
      std::string json = graph.dump();
      auto t5 = cpu_now();
      auto ms = [](double a, double b) { return (b - a) * 1000.0; };
      parse_t.push_back(ms(t0, t1));
      merge_t.push_back(ms(t1, t2));
      fold_t.push_back(ms(t2, t3));
      project_t.push_back(ms(t3, t4));
      dump_t.push_back(ms(t4, t5));
      total_t.push_back(ms(t0, t4));
    }
    auto med = [](const std::vector<double>& v) { return spread_of(v).median; };
    const double p = med(parse_t), m = med(merge_t), f = med(fold_t), j = med(project_t);
    // The total column adds up the four stage medians, which may come from different repetitions,
    // while the best total is the fastest single pass from t0 to t4. The two are therefore not the
    // median and best of one series.
    std::printf("| %d | %zu | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", size,
                space.size(), static_cast<double>(space_bytes) / 1e6, p, m, f, j, p + m + f + j,
                spread_of(total_t).best, med(dump_t));
  }
  return 0;
}
