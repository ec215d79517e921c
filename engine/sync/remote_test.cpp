// Remote synchronisation against real remotes: bare repositories over file:// and a
// git daemon on 127.0.0.1, with the real git program.
#include "sync/remote.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "support/testutil.h"
#include "sync/git_runner.h"
#include "util/fs.h"
#include "util/text.h"

extern char** environ;

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::git;

// One data root per test process: paths are fixed at first use.
class SyncEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root = std::make_unique<TempDir>();
    fs::path home = root->path() / "home";
    fs::create_directories(home);
    // git reads GIT_CONFIG_GLOBAL, libgit2 reads ~/.gitconfig: give both the same identity
    // and default branch.
    const std::string gitconfig =
        "[user]\n\tname = Ann Test\n\temail = ann@example.test\n"
        "[init]\n\tdefaultBranch = main\n";
    write_file_atomic(root->path() / "gitconfig", gitconfig);
    write_file_atomic(home / ".gitconfig", gitconfig);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("ZEPHOL_DIR", (root->path() / "data").c_str(), 1);
    ::setenv("GIT_REPOS_PATH", (root->path() / "data" / "repos").c_str(), 1);
    ::setenv("GIT_CONFIG_GLOBAL", (root->path() / "gitconfig").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  }
  void TearDown() override { root.reset(); }
  static std::unique_ptr<TempDir> root;
};
std::unique_ptr<TempDir> SyncEnvironment::root;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SyncEnvironment);

int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool port_answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// A git daemon serving `base` on 127.0.0.1, read and write, stopped on destruction.
class GitDaemon {
 public:
  explicit GitDaemon(const fs::path& base) : port_(free_port()) {
    std::vector<std::string> args = {"git",
                                     "daemon",
                                     "--reuseaddr",
                                     "--export-all",
                                     "--enable=receive-pack",
                                     "--listen=127.0.0.1",
                                     "--port=" + std::to_string(port_),
                                     "--base-path=" + base.string(),
                                     base.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    int rc = posix_spawnp(&pid_, "git", nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) pid_ = -1;
    // Generous: the machine may be busy.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && !port_answers(port_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~GitDaemon() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && port_answers(port_); }
  std::string url(const std::string& repo) const {
    return "git://127.0.0.1:" + std::to_string(port_) + "/" + repo;
  }

 private:
  int port_;
  pid_t pid_ = -1;
};

// A TCP listener on 127.0.0.1 that completes connections and never says a word.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 16);
  }
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class RemoteSyncTest : public ::testing::Test {
 protected:
  fs::path scratch() const { return SyncEnvironment::root->path() / "remotes"; }

  // An empty bare repository whose default branch is main.
  fs::path bare(const std::string& name) {
    fs::path path = scratch() / name;
    fs::create_directories(path);
    git(path, {"init", "-q", "--bare", "-b", "main"});
    return path;
  }
  static std::string file_url(const fs::path& path) { return "file://" + path.string(); }

  std::string unique(const std::string& stem) {
    static int counter = 0;
    return "team/" + stem + "-" + std::to_string(++counter);
  }

  static MemoryRepository make_space(const std::string& id) {
    return MemoryRepository::create(id, id, "ann");
  }
  static void commit_file(const MemoryRepository& repo, const std::string& path,
                          const std::string& text) {
    repo.write(path, text);
    repo.commit("edit " + path);
  }
  static std::string head(const fs::path& dir, const std::string& rev = "HEAD") {
    return trim_line(git(dir, {"rev-parse", rev}));
  }
  static std::string trim_line(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

  // A space attached to a fresh bare remote and pushed, plus a second clone of it.
  struct Pair {
    std::string a, b;
    MemoryRepository repo_a, repo_b;
    fs::path remote;
  };
  Pair shared_pair(const std::string& stem) {
    fs::path remote = bare(stem + ".git");
    std::string a = unique(stem + "-a"), b = unique(stem + "-b");
    MemoryRepository repo_a = make_space(a);
    remote::add_remote(a, file_url(remote));
    EXPECT_EQ(remote::sync(a)["status"], "ok");
    EXPECT_NO_THROW(remote::clone_space(b, file_url(remote)));
    return Pair{a, b, repo_a, MemoryRepository(b), remote};
  }
};

TEST_F(RemoteSyncTest, FirstSyncPushesIntoAnEmptyRemoteWithUpstream) {
  fs::path remote = bare("first.git");
  std::string id = unique("first");
  MemoryRepository repo = make_space(id);

  ojson added = remote::add_remote(id, file_url(remote));
  EXPECT_EQ(added["space_id"], id);
  EXPECT_EQ(added["remote"], file_url(remote));
  EXPECT_EQ(added["fetched"], true);
  EXPECT_EQ(added["fetch_message"], "OK");
  EXPECT_EQ(get_remote(id), file_url(remote));

  ojson status = remote::remote_status(id);
  EXPECT_EQ(status["status"], "unknown") << status;  // nothing on the remote yet

  ojson synced = remote::sync(id);
  EXPECT_EQ(synced["status"], "ok") << synced;
  EXPECT_EQ(synced["pull"]["status"], "remote_empty");
  EXPECT_EQ(synced["pull"]["message"], "origin/main not found — not pushed yet");
  EXPECT_EQ(synced["push"]["status"], "ok");
  EXPECT_FALSE(synced["push"]["message"].get<std::string>().empty());
  EXPECT_EQ(synced["push"]["branch"], "main");
  EXPECT_EQ(head(remote, "main"), head(repo.dir()));
  // The first push set the upstream.
  EXPECT_EQ(trim_line(git(repo.dir(), {"config", "branch.main.remote"})), "origin");

  ojson now = remote::remote_status(id);
  EXPECT_EQ(now, (ojson{{"status", "up_to_date"}, {"remote", file_url(remote)},
                        {"branch", "main"}, {"ahead", 0}, {"behind", 0}, {"fetched", true}}));
}

TEST_F(RemoteSyncTest, PullFastForwardsThenMergesDivergedWork) {
  Pair p = shared_pair("ff");
  for (int i = 0; i < 3; ++i) commit_file(p.repo_b, "notes/b" + std::to_string(i) + ".md", "b\n");
  EXPECT_EQ(remote::push(p.b)["status"], "ok");

  ojson behind = remote::remote_status(p.a);
  EXPECT_EQ(behind["status"], "behind");
  EXPECT_EQ(behind["behind"], 3);
  EXPECT_EQ(behind["ahead"], 0);

  ojson pulled = remote::pull(p.a);
  EXPECT_EQ(pulled["status"], "ok") << pulled;
  EXPECT_EQ(pulled["branch"], "main");
  EXPECT_EQ(head(p.repo_a.dir()), head(p.repo_b.dir()));
  EXPECT_EQ(remote::pull(p.a)["message"], "Already up to date.");
  EXPECT_EQ(pulled["merged_commits"], 3);
  EXPECT_EQ(pulled["changed_files"].size(), 3u);

  commit_file(p.repo_a, "notes/a.md", "from a\n");
  commit_file(p.repo_a, "notes/a2.md", "more from a\n");
  EXPECT_EQ(remote::remote_status(p.a)["status"], "ahead");
  EXPECT_EQ(remote::remote_status(p.a)["ahead"], 2);
  commit_file(p.repo_b, "notes/b.md", "from b\n");
  EXPECT_EQ(remote::push(p.b)["status"], "ok");

  ojson diverged = remote::remote_status(p.a);
  EXPECT_EQ(diverged["status"], "diverged");
  EXPECT_EQ(diverged["ahead"], 2);
  EXPECT_EQ(diverged["behind"], 1);

  set_user_identity("ann", "Ann Settings", "ann@settings.test", "");
  ojson merged = remote::sync(p.a);
  EXPECT_EQ(merged["status"], "ok") << merged;
  EXPECT_EQ(merged["pull"]["status"], "merged");
  EXPECT_EQ(merged["push"]["status"], "ok");
  EXPECT_TRUE(fs::exists(p.repo_a.dir() / "notes/b.md"));
  // The merge commit has two parents and carries the identity of the settings.
  EXPECT_EQ(trim_line(git(p.repo_a.dir(), {"log", "-1", "--format=%an <%ae>|%cn|%P"}))
                .find("Ann Settings <ann@settings.test>|Ann Settings|"),
            0u);
  EXPECT_EQ(split(trim_line(git(p.repo_a.dir(), {"log", "-1", "--format=%P"})), ' ').size(), 2u);
  EXPECT_EQ(remote::remote_status(p.a)["status"], "up_to_date");
}

TEST_F(RemoteSyncTest, ConflictAbortsTheMergeLeavesTheSpaceCleanAndPushesNothing) {
  Pair p = shared_pair("conflict");
  commit_file(p.repo_b, "notes/plan.md", "[Plan]\n>> status: from b\n");
  ASSERT_EQ(remote::push(p.b)["status"], "ok");
  commit_file(p.repo_a, "notes/plan.md", "[Plan]\n>> status: from a\n");
  const std::string head_a = head(p.repo_a.dir());
  const std::string remote_head = head(p.remote, "main");

  ojson synced = remote::sync(p.a);
  EXPECT_EQ(synced["status"], "conflict") << synced;
  EXPECT_EQ(synced["pull"]["status"], "conflict");
  EXPECT_EQ(synced["pull"]["conflicts"], (ojson{"notes/plan.md"}));
  EXPECT_NE(synced["pull"]["message"].get<std::string>().find("notes/plan.md"), std::string::npos);
  EXPECT_EQ(synced["push"], (ojson{{"status", "skipped"},
                                   {"message", "push skipped due to pull conflict"}}));

  // Nothing half-merged is left for the next commit to store.
  EXPECT_EQ(git(p.repo_a.dir(), {"status", "--porcelain"}), "");
  EXPECT_FALSE(fs::exists(p.repo_a.dir() / ".git" / "MERGE_HEAD"));
  EXPECT_EQ(head(p.repo_a.dir()), head_a);
  EXPECT_EQ(*p.repo_a.read("notes/plan.md"), "[Plan]\n>> status: from a\n");
  EXPECT_NO_THROW(commit_file(p.repo_a, "notes/other.md", "still writable\n"));
  EXPECT_EQ(head(p.remote, "main"), remote_head);
}

TEST_F(RemoteSyncTest, PushToAMovedRemoteIsRejected) {
  Pair p = shared_pair("reject");
  commit_file(p.repo_b, "notes/b.md", "b\n");
  ASSERT_EQ(remote::push(p.b)["status"], "ok");
  commit_file(p.repo_a, "notes/a.md", "a\n");

  ojson pushed = remote::push(p.a);
  EXPECT_EQ(pushed["status"], "rejected");
  EXPECT_EQ(pushed["message"], "Remote is ahead — run pull first");
  EXPECT_NE(pushed["detail"].get<std::string>().find("rejected"), std::string::npos);
  EXPECT_FALSE(pushed.contains("branch"));
}

TEST_F(RemoteSyncTest, OfflineRemoteComparesAgainstTheLastFetch) {
  Pair p = shared_pair("offline");
  commit_file(p.repo_a, "notes/a.md", "a\n");
  fs::rename(p.remote, p.remote.string() + ".away");

  ojson status = remote::remote_status(p.a);
  EXPECT_EQ(status["status"], "ahead");
  EXPECT_EQ(status["ahead"], 1);
  EXPECT_EQ(status["behind"], 0);
  EXPECT_EQ(status["fetched"], false);
  EXPECT_TRUE(status.contains("fetch_message"));
  // Nothing to compare but an old fetch: never "up to date", the remote may have moved.
  status = remote::remote_status(p.b);
  EXPECT_EQ(status["status"], "unknown") << status;
  EXPECT_EQ(status["behind"], 0);
  EXPECT_EQ(status["fetched"], false);

  ojson synced = remote::sync(p.a);
  EXPECT_EQ(synced["pull"]["status"], "fetch_failed");
  EXPECT_FALSE(synced["pull"].contains("branch"));
  EXPECT_FALSE(synced["pull"]["message"].get<std::string>().empty());
  EXPECT_EQ(synced["push"]["status"], "failed");  // the push still ran
  EXPECT_EQ(synced["status"], "failed");
  fs::rename(p.remote.string() + ".away", p.remote);
}

TEST_F(RemoteSyncTest, CloneRecordsTheRemoteAndRefusesExistingDirectories) {
  Pair p = shared_pair("clone");
  EXPECT_TRUE(fs::exists(p.repo_b.dir() / ".zcp"));
  EXPECT_EQ(get_remote(p.b), file_url(p.remote));
  EXPECT_EQ(head(p.repo_b.dir()), head(p.repo_a.dir()));

  // An existing directory is refused before git runs, whatever the URL.
  try {
    remote::clone_space(p.a, "ext::sh -c false");
    ADD_FAILURE() << "cloned into an existing space";
  } catch (const RemoteError& e) {
    EXPECT_EQ(std::string(e.what()), "Already exists: " + p.repo_a.dir().string());
  }

  // A failing clone leaves no directory behind.
  std::string id = unique("clone-missing");
  try {
    remote::clone_space(id, file_url(scratch() / "no-such.git"));
    ADD_FAILURE() << "cloned a missing remote";
  } catch (const RemoteError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("clone failed: ", 0), 0u) << e.what();
  }
  EXPECT_FALSE(fs::exists(MemoryRepository(id).dir()));
  EXPECT_EQ(get_remote(id), "");
}

TEST_F(RemoteSyncTest, WorksOverTheGitProtocolWithADaemon) {
  fs::path base = scratch() / "daemon";
  fs::create_directories(base);
  git(base, {"init", "-q", "--bare", "-b", "main", "shared.git"});
  GitDaemon daemon(base);
  ASSERT_TRUE(daemon.running());

  std::string a = unique("daemon-a"), b = unique("daemon-b");
  MemoryRepository repo_a = make_space(a);
  EXPECT_EQ(remote::add_remote(a, daemon.url("shared.git"))["fetched"], true);
  ojson first = remote::sync(a);
  EXPECT_EQ(first["status"], "ok") << first;

  ojson cloned = remote::clone_space(b, daemon.url("shared.git"));
  EXPECT_EQ(cloned["space_id"], b);
  EXPECT_EQ(cloned["path"], MemoryRepository(b).dir().string());
  commit_file(MemoryRepository(b), "notes/b.md", "b\n");
  EXPECT_EQ(remote::sync(b)["status"], "ok");
  EXPECT_EQ(remote::remote_status(a)["behind"], 1);
  EXPECT_EQ(remote::pull(a)["status"], "ok");
  EXPECT_TRUE(fs::exists(repo_a.dir() / "notes/b.md"));
}

TEST_F(RemoteSyncTest, ARemoteThatNeverAnswersTimesOut) {
  SilentListener silent;
  std::string url = "git://127.0.0.1:" + std::to_string(silent.port()) + "/x.git";
  remote::RemoteLimits quick;
  quick.fetch = quick.clone = quick.status_fetch = quick.push = std::chrono::seconds(2);

  std::string id = unique("silent");
  make_space(id);
  EXPECT_THROW(remote::add_remote(id, url, quick), RemoteError);  // its fetch times out
  try {
    remote::pull(id, quick);
    ADD_FAILURE() << "pull returned";
  } catch (const RemoteError& e) {
    EXPECT_EQ(std::string(e.what()), "git fetch origin — timed out (2s)");
  }

  std::string target = unique("silent-clone");
  try {
    remote::clone_space(target, url, quick);
    ADD_FAILURE() << "clone returned";
  } catch (const RemoteError& e) {
    EXPECT_EQ(std::string(e.what()), "git clone " + url + " " + safe_id(target) +
                                         " — timed out (2s)");
  }
  EXPECT_FALSE(fs::exists(MemoryRepository(target).dir()));
}

TEST_F(RemoteSyncTest, DangerousUrlsAndIdsNeverReachGit) {
  fs::path marker = scratch() / "pwned";
  fs::create_directories(scratch());
  std::string ext = "ext::sh -c touch% " + marker.string();
  std::string id = unique("refuse");
  make_space(id);

  for (const std::string& url : {ext, std::string("--upload-pack=touch ") + marker.string(),
                                 std::string("-oProxyCommand=touch ") + marker.string()}) {
    EXPECT_THROW(remote::add_remote(id, url), RemoteError) << url;
    EXPECT_THROW(remote::clone_space(unique("refuse-clone"), url), RemoteError) << url;
  }
  EXPECT_EQ(get_remote(id), "");
  EXPECT_THROW(remote::clone_space("-evil", file_url(bare("ok.git"))), RemoteError);
  EXPECT_FALSE(fs::exists(paths().repos_base / "-evil"));

  // Even past the URL check, git itself refuses the command-running transport.
  GitCall call;
  call.args = {"clone", "--", ext, "target"};
  call.cwd = scratch().string();
  GitOutput out = run_git(call);
  EXPECT_NE(out.exit_code, 0);
  EXPECT_NE(out.err.find("not allowed"), std::string::npos) << out.err;
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(RemoteSyncTest, CredentialsInTheUrlStayOutOfResults) {
  std::string id = unique("token");
  make_space(id);
  // Nothing listens on this port: the fetch fails at once, and git's message names the URL.
  std::string url = "https://ann:tok3n-secret@127.0.0.1:" + std::to_string(free_port()) + "/x.git";
  ojson added = remote::add_remote(id, url);
  EXPECT_EQ(get_remote(id), url);  // git needs it as given
  EXPECT_EQ(added["fetched"], false);
  ojson status = remote::remote_status(id);
  ojson pulled = remote::pull(id);
  for (const ojson& result : {added, status, pulled}) {
    EXPECT_EQ(result.dump().find("tok3n"), std::string::npos) << result;
  }
  EXPECT_EQ(status["remote"], "https://127.0.0.1:" + url.substr(url.rfind(':') + 1));
}

TEST_F(RemoteSyncTest, WithoutASettingsEntryEverythingReportsNoRemote) {
  fs::path remote = bare("outside.git");
  std::string id = unique("outside");
  MemoryRepository repo = make_space(id);
  git(repo.dir(), {"remote", "add", "origin", file_url(remote)});

  EXPECT_EQ(remote::pull(id), (ojson{{"status", "no_remote"},
                                     {"message", "No remote configured — call add_remote first"}}));
  EXPECT_EQ(remote::push(id), (ojson{{"status", "no_remote"}, {"message", "No remote configured"}}));
  EXPECT_EQ(remote::remote_status(id), (ojson{{"status", "no_remote"}}));
  EXPECT_EQ(remote::sync(id)["status"], "no_remote");

  // remove_remote drops the settings entry whatever git answers.
  remote::add_remote(id, file_url(remote));
  EXPECT_EQ(remote::remove_remote(id)["removed"], true);
  EXPECT_EQ(remote::remove_remote(id)["removed"], false);
  EXPECT_EQ(get_remote(id), "");
}

TEST_F(RemoteSyncTest, MissingSpaces) {
  std::string id = unique("ghost");
  set_remote(id, "file:///nowhere.git");
  EXPECT_EQ(remote::remote_status(id), (ojson{{"status", "no_space"}}));
  struct Case {
    std::function<void()> run;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {[&] { remote::pull(id); }, "Space '" + id + "' not found"},
           {[&] { remote::push(id); }, "Space '" + id + "' not found"},
           {[&] { remote::remove_remote(id); }, "Space '" + id + "' not found"},
           {[&] { remote::add_remote(id, "file:///x.git"); },
            "Space '" + id + "' not found — create it first."},
       }) {
    try {
      c.run();
      ADD_FAILURE() << c.message;
    } catch (const RemoteError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace zephol
