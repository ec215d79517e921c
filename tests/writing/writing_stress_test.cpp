// Three engine processes (each a bridge with 8 workers) propose, confirm and commit to
// one space at once. Nothing may be lost: every confirmed proposal is a commit, every
// other proposal is still queued, and every committed block is in the document.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

// Each call starts a new process over the same data folder, so state passes between calls only on
// disk. The engine keeps a reference to the TempDir, which must outlive it. Calls change no
// member, so several threads may share one engine.
class Engine {
 public:
  explicit Engine(const testing::TempDir& root) : root_(root) {
    write_file_atomic(root.path() / "gitconfig", "[user]\n\tname = Ann\n\temail = ann@example.invalid\n");
  }

  // Sends the requests (one per line) to a fresh engine process; returns the responses by id.
  std::map<int, ojson> call(const std::vector<ojson>& requests) const {
    std::string input;
    for (const auto& r : requests) input += dump_compact(r) + "\n";
    ProcessOptions opts;
    opts.stdin_data = input;
    opts.timeout = std::chrono::seconds(300);
    // HOME and the global git config point into the temp folder, which keeps the user's own git
    // settings out of the run.
    opts.env = {{"HOME", root_.path().string()},
                {"ZEPHOL_DIR", (root_.path() / "data").string()},
                {"GIT_CONFIG_GLOBAL", (root_.path() / "gitconfig").string()},
                {"GIT_REPOS_PATH", std::nullopt}};
    auto r = run_process({testing::built_binary("engine/zephol-sidecar").string()}, opts);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<int, ojson> out;
    // Keying by id makes the order of the output lines irrelevant. Empty pieces are skipped
    // because parsing one would throw.
    for (const auto& line : split(r.out, '\n'))
      if (!line.empty()) {
        ojson m = ojson::parse(line);
        out[m["id"].get<int>()] = m;
      }
    return out;
  }

 private:
  const testing::TempDir& root_;
};

// Ids must be unique within one batch, since Engine::call keeps a single response per id.
ojson request(int id, const std::string& method, ojson params) {
  return ojson{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

TEST(WritingStress, ConcurrentWritersLoseNothing) {
  testing::TempDir root;
  Engine engine(root);
  const std::string space = "stress/space";
  auto setup = engine.call({request(1, "space.create", {{"space_id", space}})});
  // If no response came, setup[1] inserts a null value, which contains no "result", so the test
  // stops here.
  ASSERT_TRUE(setup[1].contains("result")) << setup[1];

  std::vector<ojson> proposals;
  for (int j = 0; j < 30; ++j)
    proposals.push_back(request(j, "crystallization.propose",
                                {{"space_id", space}, {"type", "note"}, {"title", "P" + std::to_string(j)}}));
  // This is a separate call because it returns only after the process has ended, so the listing
  // that follows sees the finished queue.
  engine.call(proposals);
  auto listed = engine.call({request(1, "crystallization.list", {{"space_id", space}})})[1]["result"];
  ASSERT_EQ(listed["count"], 30);
  std::map<std::string, std::string> id_of;
  for (const auto& item : listed["items"]) id_of[item["title"]] = item["id"];

  std::vector<std::map<int, ojson>> answers(3);
  std::vector<std::thread> writers;
  for (int p = 0; p < 3; ++p) {
    writers.emplace_back([&, p] {
      std::vector<ojson> batch;
      int id = 0;
      // The stride of 3 gives the writers disjoint shares: writer 1 confirms P1, P4, P7, P10 and
      // P13. No proposal is confirmed twice, and P15 to P29 are left queued.
      for (int j = p; j < 15; j += 3)
        batch.push_back(request(id++, "crystallization.confirm",
                                {{"space_id", space}, {"id", id_of["P" + std::to_string(j)]}}));
      for (int k = 0; k < 10; ++k) {
        std::string tag = std::to_string(p) + "-" + std::to_string(k);
        batch.push_back(request(id++, "space.commit",
                                {{"space_id", space}, {"subject", "c" + tag},
                                 {"body", "[[Item " + tag + "]]\n>>n: " + tag + "\n"}}));
      }
      // These add to the queue while other writers take confirmed entries out of it. No request in
      // a batch needs the result of another, so they may be handled in any order.
      for (int k = 0; k < 5; ++k)
        batch.push_back(request(id++, "crystallization.propose",
                                {{"space_id", space}, {"type", "note"},
                                 {"title", "N" + std::to_string(p) + "-" + std::to_string(k)}}));
      // The vector already has its 3 elements and each thread assigns only its own, so no lock is
      // needed.
      answers[p] = engine.call(batch);
    });
  }
  for (auto& t : writers) t.join();
  for (const auto& a : answers)
    for (const auto& [id, m] : a) EXPECT_TRUE(m.contains("result")) << m;

  // A fresh process reads the outcome, so the checks see what reached the disk. The limit of 500
  // is well above the 46 commits expected.
  auto final_state = engine.call({request(1, "space.log", {{"space_id", space}, {"limit", 500}}),
                                  request(2, "crystallization.list", {{"space_id", space}})});
  // A multiset keeps repeats, so a commit made twice shows up as a count of 2.
  std::multiset<std::string> subjects;
  for (const auto& c : final_state[1]["result"]) subjects.insert(c["subject"].get<std::string>());
  // 15 confirmed proposals and 3 x 10 direct commits make 45; the 1 is for the setup before them.
  EXPECT_EQ(subjects.size(), 1u + 15u + 30u);
  for (int j = 0; j < 15; ++j)
    EXPECT_EQ(subjects.count("crystallize · P" + std::to_string(j)), 1u) << j;

  auto edits = read_file(root.path() / "data" / "repos" / "stress_space" / "_registry" / "edits.md");
  ASSERT_TRUE(edits.has_value());
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 10; ++k) {
      std::string tag = std::to_string(p) + "-" + std::to_string(k);
      EXPECT_EQ(subjects.count("c" + tag), 1u) << tag;
      EXPECT_NE(edits->find("## c" + tag + "\n"), std::string::npos) << tag;
      EXPECT_NE(edits->find("[[Item " + tag + "]]"), std::string::npos) << tag;
    }
  // The closing brackets matter: without them, a search for P1 would also match P10.
  for (int j = 0; j < 15; ++j)
    EXPECT_NE(edits->find("[[P" + std::to_string(j) + "]]"), std::string::npos) << j;

  std::set<std::string> queued;
  for (const auto& item : final_state[2]["result"]["items"]) queued.insert(item["title"].get<std::string>());
  std::set<std::string> expected;
  for (int j = 15; j < 30; ++j) expected.insert("P" + std::to_string(j));
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 5; ++k) expected.insert("N" + std::to_string(p) + "-" + std::to_string(k));
  // Equality works both ways: a lost proposal and a confirmed one still in the queue both fail.
  // The expected titles are P15 to P29 plus 3 x 5 new ones, 30 in all.
  EXPECT_EQ(queued, expected);
}

}  // namespace
}  // namespace zephol
