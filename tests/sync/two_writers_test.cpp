// One space shared by several data roots (a laptop, a desktop, a colleague) through a bare
// git remote on disk, every root writing between its syncs through the desktop bridge and
// an MCP server — the real engine binary each time, the real git program for transfers.
//
//   - Sides that all wrote since their last sync converge: every acknowledged write is on
//     every side and on the remote, the head documents are byte-identical, the graphs
//     equal, a field written on two sides reads the newest value everywhere, no commit
//     holds a conflict marker and `git fsck` is clean.
//   - Engines SIGKILLed while they pull a diverged remote (with and without a real
//     conflict) never leave a space merging or unwritable, lose no acknowledged commit,
//     and commit no conflict marker.
// The figures are printed for the record (ctest -V shows them).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::optional<std::string>>;

constexpr const char* kSpace = "team/shared";
constexpr const char* kSpaceDir = "team_shared";

std::string engine_path() { return testing::built_binary("engine/zephol-sidecar").string(); }

// One device: its own home, data root and git identity.
class Root {
 public:
  explicit Root(const std::string& name) : name_(name) {
    // git reads GIT_CONFIG_GLOBAL, libgit2 reads ~/.gitconfig: the same identity and
    // default branch for both.
    const std::string gitconfig = "[user]\n\tname = " + name + "\n\temail = " + name +
                                  "@example.invalid\n[init]\n\tdefaultBranch = main\n";
    write_file_atomic(dir_.path() / "gitconfig", gitconfig);
    write_file_atomic(dir_.path() / ".gitconfig", gitconfig);
    env_ = {{"HOME", dir_.path().string()},
            {"ZEPHOL_DIR", (dir_.path() / "data").string()},
            {"GIT_REPOS_PATH", (dir_.path() / "data" / "repos").string()},
            {"GIT_CONFIG_GLOBAL", (dir_.path() / "gitconfig").string()},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"ZEPHOL_MODEL_DIR", (dir_.path() / "models").string()},
            {"ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9"},
            {"ZEPHOL_USER_ID", name}};
  }

  const std::string& name() const { return name_; }
  // Merges a killed engine left recorded, finished by a later bridge of this root.
  mutable int finished_merges = 0;
  const Env& env() const { return env_; }
  fs::path space_dir() const { return dir_.path() / "data" / "repos" / kSpaceDir; }

  // One request through a fresh bridge; the whole response.
  ojson bridge(const std::string& method, const ojson& params) const {
    std::string err;
    ojson answer = testing::bridge_once(env_, method, params, &err);
    for (size_t at = err.find("finished an interrupted merge"); at != std::string::npos;
         at = err.find("finished an interrupted merge", at + 1))
      ++finished_merges;
    return answer;
  }

  // One commit through a fresh MCP server; the tool's text.
  std::string mcp_commit(const std::string& entity, const std::string& body) const {
    ProcessOptions opts;
    opts.timeout = std::chrono::seconds(120);
    opts.env = env_;
    opts.stdin_data =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"sync-test","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n" +
        dump_compact(ojson{{"jsonrpc", "2.0"},
                           {"id", 1},
                           {"method", "tools/call"},
                           {"params",
                            {{"name", "commit"},
                             {"arguments",
                              {{"space_id", kSpace},
                               {"entity", entity},
                               {"type", "tool"},
                               {"body", body},
                               {"confirm_new", true}}}}}}) +
        "\n";
    ProcessResult r = run_process({engine_path(), "serve"}, opts);
    for (const auto& line : split(r.out, '\n')) {
      if (line.empty()) continue;
      ojson m = ojson::parse(line, nullptr, false);
      if (m.is_object() && m.value("id", -1) == 1)
        return m["result"]["content"][0].value("text", "");
    }
    return "no answer: " + r.err;
  }

  std::string git(const std::vector<std::string>& args, int* exit_code = nullptr) const {
    std::vector<std::string> argv = {"git", "-C", space_dir().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions opts;
    opts.env = env_;
    ProcessResult r = run_process(argv, opts);
    if (exit_code) *exit_code = r.exit_code;
    return r.out + r.err;
  }

  // The working tree's ZMD documents.
  std::map<std::string, std::string> documents() const {
    std::map<std::string, std::string> docs;
    for (auto it = fs::recursive_directory_iterator(space_dir()); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && it->path().extension() == ".md")
        docs[it->path().lexically_relative(space_dir()).generic_string()] = *read_file(it->path());
    }
    return docs;
  }

 private:
  std::string name_;
  testing::TempDir dir_;
  Env env_;
};

// The bare remote on disk, created by the first root's first push.
class SharedSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    remote_ = remote_dir_.path() / "shared.git";
    ProcessResult init = run_process({"git", "init", "-q", "--bare", "-b", "main", remote_.string()});
    ASSERT_EQ(init.exit_code, 0) << init.err;
  }

  std::string url() const { return "file://" + remote_.string(); }

  // The first root creates the space and attaches the remote; the others clone it.
  void share(const std::vector<Root*>& roots) {
    ASSERT_TRUE(roots[0]->bridge("space.create", {{"space_id", kSpace}}).contains("result"));
    ojson attached = roots[0]->bridge("space.attach_remote", {{"space_id", kSpace}, {"git_url", url()}});
    ASSERT_EQ(attached["result"]["first_push"].value("status", ""), "ok") << attached.dump();
    for (size_t i = 1; i < roots.size(); ++i) {
      ojson cloned = roots[i]->bridge("space.clone_remote", {{"space_id", kSpace}, {"git_url", url()}});
      ASSERT_TRUE(cloned.contains("result")) << cloned.dump();
    }
  }

  std::string remote_git(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"git", "--git-dir", remote_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv).out;
  }

  testing::TempDir remote_dir_;
  fs::path remote_;
};

std::string sync_status(const ojson& response) {
  return response.contains("result") ? response["result"].value("status", "")
                                     : "error: " + response.dump();
}

// Every commit reachable from the head, with its patch: where a marker would show.
bool history_holds_markers(const Root& root) {
  const std::string patches = root.git({"log", "-p", "--all", "--format=%H"});
  return patches.find("\n+<<<<<<< ") != std::string::npos ||
         patches.find("\n+>>>>>>> ") != std::string::npos;
}

bool fsck_clean(const Root& root) {
  int code = -1;
  const std::string out = root.git({"fsck", "--full", "--no-dangling"}, &code);
  for (const auto& line : split(out, '\n'))
    if (!trim(line).empty() && line.rfind("Checking", 0) != 0) return false;
  return code == 0;
}

bool merging(const Root& root) {
  std::error_code ec;
  return fs::exists(root.space_dir() / ".git" / "MERGE_HEAD", ec) ||
         fs::exists(root.space_dir() / ".git" / "zephol-merge", ec);
}

TEST_F(SharedSpace, ThreeWritersConvergeRoundAfterRound) {
  Root ann("ann"), ben("ben"), cho("cho");
  std::vector<Root*> roots = {&ann, &ben, &cho};
  share(roots);

  constexpr int kRounds = 3;
  std::vector<std::string> acknowledged;  // entity names
  int sync_conflicts = 0, syncs = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (size_t side = 0; side < roots.size(); ++side) {
      Root* root = roots[side];
      const std::string tag = root->name() + " " + std::to_string(round);
      // The same field on every side, each dated an hour after the last: the newest wins.
      const int hour = 10 + round * 3 + static_cast<int>(side);
      ojson c = root->bridge(
          "space.commit",
          {{"space_id", kSpace},
           {"subject", "note " + tag},
           {"body", "[[Note " + tag + "]]\n>>by: " + root->name() + "\n\n[[Shared]]\n_2030-01-01 " +
                        std::to_string(hour) + ":00:00 UTC_\n>>status: set by " + tag + "\n"}});
      ASSERT_TRUE(c["result"].contains("sha")) << c.dump();
      acknowledged.push_back("Note " + tag);
      ojson s = root->bridge("space.commit_structured",
                             {{"space_id", kSpace},
                              {"entity", "Person " + tag},
                              {"type", "person"},
                              {"fields", {{"role", "writer " + tag}}}});
      ASSERT_TRUE(s["result"].contains("sha")) << s.dump();
      acknowledged.push_back("Person " + tag);
      const std::string m = root->mcp_commit("Tool " + tag, "Written by the AI on " + tag + ".");
      ASSERT_EQ(m.rfind("[committed]", 0), 0u) << m;
      acknowledged.push_back("Tool " + tag);
    }
    // Round-robin until every side holds the remote's head and the remote holds everything.
    for (int pass = 0; pass < 4; ++pass) {
      for (Root* root : roots) {
        const std::string status = sync_status(root->bridge("space.git_sync", {{"space_id", kSpace}}));
        ++syncs;
        if (status == "conflict") ++sync_conflicts;
        EXPECT_EQ(status, "ok") << root->name() << " round " << round;
      }
    }
  }

  const std::string remote_head = trim(remote_git({"rev-parse", "main"}));
  const auto documents = ann.documents();
  const std::string graph = ann.bridge("graph.data", {{"space_id", kSpace}}).dump();
  std::map<std::string, int> missing;
  for (Root* root : roots) {
    SCOPED_TRACE(root->name());
    EXPECT_EQ(trim(root->git({"rev-parse", "HEAD"})), remote_head);
    EXPECT_EQ(root->documents(), documents);
    EXPECT_EQ(root->bridge("graph.data", {{"space_id", kSpace}}).dump(), graph);
    const std::string texts = [&] {
      std::string all;
      for (const auto& [path, text] : root->documents()) all += text;
      return all;
    }();
    for (const auto& name : acknowledged)
      if (texts.find("[[" + name + "]]") == std::string::npos &&
          texts.find("[[@" + name + "]]") == std::string::npos)
        ++missing[root->name()];
    EXPECT_EQ(missing[root->name()], 0);
    EXPECT_FALSE(history_holds_markers(*root));
    EXPECT_TRUE(fsck_clean(*root));
    EXPECT_FALSE(merging(*root));
  }
  const std::string newest = "set by cho " + std::to_string(kRounds - 1);
  EXPECT_NE(graph.find(newest), std::string::npos) << "the newest value of Shared.status";

  std::cout << "[two-writers] roots 3, rounds " << kRounds << ", writes acknowledged "
            << acknowledged.size() << ", missing per side ann " << missing["ann"] << " ben "
            << missing["ben"] << " cho " << missing["cho"] << ", syncs " << syncs
            << ", sync conflicts " << sync_conflicts << ", markers committed "
            << (history_holds_markers(ann) ? "yes" : "0") << std::endl;
}

// A bridge (or an MCP server's sync tool) that pulls, SIGKILLed `delay` after it started.
void sync_killed_after(const Root& root, bool mcp, std::chrono::microseconds delay) {
  SpawnOptions opts;
  opts.env = root.env();
  SpawnResult started =
      spawn_process(mcp ? std::vector<std::string>{engine_path(), "serve"} : std::vector<std::string>{engine_path()}, opts);
  ASSERT_EQ(started.error, 0);
  const std::string line =
      mcp ? std::string(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"sync-test","version":"1"}}})"
                        "\n"
                        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                        "\n") +
                dump_compact(ojson{{"jsonrpc", "2.0"},
                                   {"id", 1},
                                   {"method", "tools/call"},
                                   {"params", {{"name", "sync"}, {"arguments", {{"space_id", kSpace}}}}}}) +
                "\n"
          : dump_compact(ojson{{"id", 1}, {"method", "space.git_sync"}, {"params", {{"space_id", kSpace}}}}) + "\n";
  ASSERT_EQ(::write(started.process.stdin_fd, line.data(), line.size()),
            static_cast<ssize_t>(line.size()));
  std::this_thread::sleep_for(delay);  // the moment of the kill, not a wait for a condition
  ::kill(started.process.pid, SIGKILL);
  int status = 0;
  ::waitpid(started.process.pid, &status, 0);
  for (int fd : {started.process.stdin_fd, started.process.stdout_fd, started.process.stderr_fd})
    if (fd >= 0) ::close(fd);
}

struct KillFigures {
  int kills = 0, acknowledged = 0, lost = 0, stuck = 0, merging = 0, unclean = 0, finished = 0;
};

// Diverges the remote and `puller` again and again, killing `puller`'s pulls at moments
// spread over a whole pull (fetch, merge, checkout, branch move).
KillFigures kill_pulls(Root& writer, Root& puller, int rounds) {
  KillFigures f;
  std::vector<std::string> acked;
  for (int round = 0; round < rounds; ++round) {
    const std::string tag = std::to_string(round);
    EXPECT_TRUE(writer.bridge("space.commit", {{"space_id", kSpace},
                                                {"subject", "remote " + tag},
                                                {"body", "[[Remote " + tag + "]]\n"}})["result"]
                    .contains("sha"));
    writer.bridge("space.git_sync", {{"space_id", kSpace}});
    if (round % 2 == 0) {
      EXPECT_TRUE(puller.bridge("space.commit", {{"space_id", kSpace},
                                                  {"subject", "local " + tag},
                                                  {"body", "[[Local " + tag + "]]\n"}})["result"]
                      .contains("sha"));
    } else {
      EXPECT_EQ(puller.mcp_commit("Local " + tag, "From the AI.").rfind("[committed]", 0), 0u);
    }
    acked.push_back("Local " + tag);
    // Bridges and MCP servers take turns; the kill moment moves across the whole pull.
    sync_killed_after(puller, round % 4 >= 2,
                      std::chrono::microseconds(4000 * (round % 16) + 500 * round));
    ++f.kills;
    // The next write goes through and leaves nothing merging or half checked out.
    ojson next = puller.bridge("space.commit", {{"space_id", kSpace},
                                                 {"subject", "after " + tag},
                                                 {"body", "[[After " + tag + "]]\n"}});
    if (!next["result"].contains("sha")) {
      ++f.stuck;
      ADD_FAILURE() << "after kill " << round << ": " << next.dump();
      continue;
    }
    acked.push_back("After " + tag);
    if (merging(puller)) ++f.merging;
    if (!trim(puller.git({"status", "--porcelain", "--untracked-files=all"})).empty()) ++f.unclean;
  }
  const std::string head = puller.git({"log", "-p", "--format=%s"});
  for (const auto& name : acked)
    if (head.find("[[" + name + "]]") == std::string::npos) ++f.lost;
  f.acknowledged = static_cast<int>(acked.size());
  f.finished = puller.finished_merges;
  return f;
}

// Prints the figures and checks what must be zero after a kill loop.
void expect_survived(const char* what, const KillFigures& f, const Root& puller) {
  std::cout << "[two-writers] kill loop (" << what << "): kills " << f.kills
            << ", writes acknowledged " << f.acknowledged << ", lost " << f.lost
            << ", stuck after kill " << f.stuck << ", left merging " << f.merging
            << ", unclean work trees " << f.unclean << ", merges finished after a kill "
            << f.finished << ", markers committed "
            << (history_holds_markers(puller) ? "yes" : "0") << std::endl;
  EXPECT_EQ(f.stuck, 0);
  EXPECT_EQ(f.lost, 0);
  EXPECT_EQ(f.merging, 0);
  EXPECT_EQ(f.unclean, 0);
  EXPECT_FALSE(history_holds_markers(puller));
  EXPECT_TRUE(fsck_clean(puller));
}

TEST_F(SharedSpace, KilledPullsOfADivergedRemoteLeaveTheSpaceWritable) {
  Root ann("ann"), ben("ben");
  share({&ann, &ben});
  expect_survived("diverged", kill_pulls(ann, ben, 24), ben);
  // Once left alone, the two sides meet.
  EXPECT_EQ(sync_status(ben.bridge("space.git_sync", {{"space_id", kSpace}})), "ok");
  EXPECT_EQ(sync_status(ann.bridge("space.git_sync", {{"space_id", kSpace}})), "ok");
  EXPECT_EQ(ann.documents(), ben.documents());
}

TEST_F(SharedSpace, KilledPullsOfARealConflictChangeNothing) {
  Root ann("ann"), ben("ben");
  share({&ann, &ben});
  // The same line of a hand-written document, changed on both sides.
  const std::string people = "# People\n\n[[@Mina]]\n>>city: Oslo\n";
  write_file_atomic(ann.space_dir() / "people.md", people);
  ASSERT_TRUE(ann.bridge("space.commit", {{"space_id", kSpace}, {"subject", "people"}, {"body", "[[@Mina]]\n"}})["result"].contains("sha"));
  ASSERT_EQ(sync_status(ann.bridge("space.git_sync", {{"space_id", kSpace}})), "ok");
  ASSERT_EQ(sync_status(ben.bridge("space.git_sync", {{"space_id", kSpace}})), "ok");
  write_file_atomic(ann.space_dir() / "people.md", "# People\n\n[[@Mina]]\n>>city: Bergen\n");
  write_file_atomic(ben.space_dir() / "people.md", "# People\n\n[[@Mina]]\n>>city: Lima\n");
  ASSERT_TRUE(ben.bridge("space.commit", {{"space_id", kSpace}, {"subject", "lima"}, {"body", "[[@Mina]]\n"}})["result"].contains("sha"));
  const std::string ben_head = trim(ben.git({"rev-parse", "HEAD"}));

  expect_survived("real conflict", kill_pulls(ann, ben, 16), ben);

  ojson conflicted = ben.bridge("space.git_sync", {{"space_id", kSpace}});
  EXPECT_EQ(sync_status(conflicted), "conflict");
  EXPECT_EQ(conflicted["result"]["pull"]["conflicts"], ojson::array({"people.md"}));
  EXPECT_EQ(conflicted["result"]["push"].value("status", ""), "skipped");
  EXPECT_EQ(*read_file(ben.space_dir() / "people.md"), "# People\n\n[[@Mina]]\n>>city: Lima\n");
  EXPECT_NE(ben_head, trim(ben.git({"rev-parse", "HEAD"})));  // ben kept writing meanwhile
  EXPECT_FALSE(merging(ben));
}

}  // namespace
}  // namespace zephol
