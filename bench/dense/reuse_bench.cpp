// Vectors reused across commits, at 10,000 entities with the standard model: the first
// index build (every entity embedded, progress shown), the rebuild after a commit that
// changes one entity (only that text embedded), and hybrid find latency on the result.
//
// Usage: reuse_bench [entities]   (the model comes from the user's model cache, fetched
// there on first use, or from ZEPHOL_MODEL_DIR)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/head_documents.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "retrieval/semantic.h"
#include "retrieval/vector_cache.h"
#include "retrieval/word_encoder.h"
#include "service/engine_service.h"
#include "service/live_retrievers.h"
#include "util/fs.h"
#include "util/log.h"

namespace fs = std::filesystem;
using namespace zephol;

namespace {

// Seconds on a monotonic clock. The value itself means nothing; only the difference of two calls
// does, and a change of the system time cannot distort it.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Parallel to kKorean below: 14 entries each, and entity() indexes both with a literal 14, so a
// change of length has to be made in all three places.
const char* kTopics[] = {"garden", "kettle", "pricing", "release", "hiring", "budget", "database",
                         "travel", "recipe", "meeting", "contract", "design", "customer", "server"};
const char* kKorean[] = {"정원", "주전자", "가격", "출시", "채용", "예산", "데이터베이스",
                         "여행", "요리법", "회의", "계약", "디자인", "고객", "서버"};

// The text depends only on the arguments, so calling it again with the same i gives identical
// bytes, which the rebuild below relies on. Entity 742 has t = 0 and u = 53 % 14 = 11: "thoughts
// on the garden and the design plan, item 742". Topic pairs repeat every 196 entities; the number
// keeps the texts distinct.
std::string entity(int i, const std::string& suffix = "") {
  const int t = i % 14, u = (i / 14) % 14;
  std::string text = "[[Note " + std::to_string(i) + "]]\n>>what: ";
  if (i % 3 == 0) {
    text += std::string(kKorean[t]) + "와 " + kKorean[u] + "에 대한 메모 " + std::to_string(i);
  } else {
    text += "thoughts on the " + std::string(kTopics[t]) + " and the " + kTopics[u] + " plan, item " +
            std::to_string(i);
  }
  return text + suffix + "\n";
}

}  // namespace

// The environment is set up before the calls into the engine, so whatever they read from it is the
// bench's. The changed entity is number 742, so the measurement needs at least 743 entities.
int main(int argc, char** argv) {
  const int entities = argc > 1 ? std::atoi(argv[1]) : 10000;
  // The process id keeps the directories of simultaneous runs apart.
  const fs::path root = fs::temp_directory_path() / ("reuse-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  // Only the data root moves: the model cache stays the user's.
  setenv("ZEPHOL_DIR", (root / "data").c_str(), 1);
  unsetenv("GIT_REPOS_PATH");
  // Git reads GIT_CONFIG_GLOBAL in place of the user's own global file, so the identity is the
  // same on every machine.
  write_file_atomic(root / "gitconfig", "[user]\n\tname = Bench\n\temail = bench@example.com\n");
  setenv("GIT_CONFIG_GLOBAL", (root / "gitconfig").c_str(), 1);

  double t = now();
  std::shared_ptr<const DenseEncoder> model = load_dense(DEFAULT_MODEL, [](const std::string&) {});
  std::printf("model load: %.2f s\n", now() - t);
  fs::create_directories(paths().index_dir);
  // One wrapped encoder serves all three builds. Its progress goes to stderr, leaving stdout to
  // the results.
  auto encoder = with_vector_cache(model, vector_cache_file(),
                                   [](const std::string& line) { std::fprintf(stderr, "  %s\n", line.c_str()); });

  MemoryRepository repo = MemoryRepository::create("bench/reuse", "reuse", "bench");
  const int per_file = 100;
  // Entity i lands in part i / 100. The last file may be short: 250 entities give files of 100,
  // 100 and 50.
  for (int f = 0; f * per_file < entities; ++f) {
    std::string text;
    for (int i = f * per_file; i < std::min(entities, (f + 1) * per_file); ++i) text += entity(i);
    repo.write("notes/part" + std::to_string(f) + ".md", text);
  }
  repo.commit("seed");
  const std::string index = index_file_for("bench/reuse").string();

  // The head id and the texts are read before the clock starts, so the time covers only opening or
  // building the index.
  auto build = [&](const char* what) {
    const std::string head = repo.head_commit_id();
    const auto texts = ordered_head_texts(repo);
    const double start = now();
    auto retriever = open_or_build_index(index, texts, head, engine_sparse_encoder(), encoder);
    const double took = now() - start;
    std::printf("%s: %.2f s\n", what, took);
    return std::make_pair(retriever, took);
  };
  auto [first, first_s] = build("first build (every entity embedded)");

  // One entity changes in one commit.
  std::string part;
  // The whole of part7 (entities 700 to 799) is written again, but only 742 gets a new text; the
  // others come out byte for byte as before.
  for (int i = 700; i < std::min(entities, 800); ++i)
    part += i == 742 ? entity(i, " — now with a revised deadline") : entity(i);
  repo.write("notes/part7.md", part);
  repo.commit("one change");
  auto [second, second_s] = build("rebuild after a one-entity commit");

  // Without the kept vectors, for comparison: a model switch or a fresh cache.
  fs::remove(vector_cache_file());
  // A further commit gives the third build a head id different from the one the second was given.
  repo.write("notes/extra.md", "[[Extra]]\n>>what: one more\n");
  repo.commit("extra");
  auto [third, third_s] = build("rebuild after a one-entity commit, no kept vectors");

  const std::vector<std::string> queries = {"kettle plan thoughts", "가격 정책 메모", "hiring budget",
                                            "데이터베이스 서버", "customer contract design",
                                            "여행 요리법", "release meeting", "garden recipe"};
  std::vector<double> ms;
  // 10 rounds of 8 queries give 80 samples; once sorted, p50 is sample 40 and p90 sample 72,
  // counting from zero.
  for (int round = 0; round < 10; ++round)
    for (const auto& q : queries) {
      const double start = now();
      (void)third->find(q, 5);
      ms.push_back((now() - start) * 1000);
    }
  std::sort(ms.begin(), ms.end());
  std::printf("hybrid find: p50 %.1f ms, p90 %.1f ms (%zu queries)\n", ms[ms.size() / 2], ms[ms.size() * 9 / 10],
              ms.size());
  std::printf("\n| entities | first build | rebuild, one entity changed | same, no kept vectors | hybrid find p50 |\n");
  std::printf("|---:|---:|---:|---:|---:|\n");
  std::printf("| %d | %.1f s | %.2f s | %.1f s | %.1f ms |\n", entities, first_s, second_s, third_s, ms[ms.size() / 2]);
  std::error_code ec;
  // With an error code passed, a failed clean-up does not throw after the results are printed.
  fs::remove_all(root, ec);
  return 0;
}
