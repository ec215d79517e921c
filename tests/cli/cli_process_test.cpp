// The engine's command line, run as the real binary: help, version, usage errors, init and
// import, and the hint a person gets who starts the bridge by hand on a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/testutil.h"
#include "util/process.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;

// Runs the built engine as a person or the desktop app would and checks exit codes and texts. Each
// run is a new process, but the runs of one test share a temporary home, so what one command
// stores is there for the next and their order matters. The last test starts the engine on a
// pseudo-terminal instead of pipes, because its behaviour there differs.
class EngineCommandLine : public ::testing::Test {
 protected:
  testing::TempDir home_;
  // Without arguments the engine acts as the bridge; the default empty input then ends it at once.
  ProcessResult run(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv = {testing::built_binary("engine/zephol-sidecar").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions opts;
    opts.stdin_data = input;
    opts.env = {{"HOME", home_.path().string()},
                {"ZEPHOL_DIR", (home_.path() / "data").string()},
                {"GIT_CONFIG_GLOBAL", (home_.path() / "gitconfig").string()},
                {"GIT_REPOS_PATH", std::nullopt},
                {"ZEPHOL_USER_ID", std::nullopt},
                {"ZEPHOL_SPACE_ID", std::nullopt}};
    opts.timeout = std::chrono::seconds(60);
    return run_process(argv, opts);
  }
};

TEST_F(EngineCommandLine, AnswersHelpVersionAndRefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, "  serve, --mcp      the MCP server", ""},
      {{"-h"}, 0, "  import <path>     bring a memory along", ""},
      {{"--version"}, 0, "zephol-sidecar 0.3.0\n", ""},
      {{"--bogus"}, 2, "", "zephol-sidecar: unknown argument: --bogus\nusage: zephol-sidecar ["},
      {{"import"}, 2, "", "import needs a path"},
      {{"import", "a.jsonl", "--format"}, 2, "", "--format needs a value"},
      {{"import", "a.jsonl", "--fast"}, 2, "", "unknown option for import: --fast"},
      {{"init", "now"}, 2, "", "init takes no arguments"},
  };
  for (const Case& c : cases) {
    ProcessResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
    // An empty expected text is found in any output, so "" in the table checks nothing by itself.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args[0] << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << ": " << r.err;
    // Usage errors must leave standard output empty, which the search above cannot show.
    if (c.exit_code == 2) EXPECT_EQ(r.out, "");
  }
}

// The steps build on each other: init creates the space, the dry run must leave it unchanged, the
// import fills it, and the repeated import and the bridge call must then find nothing new.
TEST_F(EngineCommandLine, InitMakesTheAdviceWorkAndImportReportsProgressAndSummary) {
  ProcessResult before = run({"import", "memory.jsonl"});
  EXPECT_EQ(before.exit_code, 1);

  ProcessResult init = run({"init"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  EXPECT_NE(init.out.find("Created your identity space user/me"), std::string::npos) << init.out;
  // A second init succeeds in finding the space instead of creating another.
  EXPECT_NE(run({"init"}).out.find("was already there"), std::string::npos);

  fs::path file = home_.path() / "memory.jsonl";
  // Two records, one entity and one relation. The stream is a temporary, so it is flushed and
  // closed at the end of this statement, before the engine reads the file.
  std::ofstream(file) << R"({"type":"entity","name":"Ann [[Lee]]","entityType":"person","observations":["likes tea"]})"
                      << "\n"
                      << R"({"type":"relation","from":"Ann [[Lee]]","to":"Atlas","relationType":"works on"})"
                      << "\n";
  ProcessResult dry = run({"import", file.string(), "--dry-run"});
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_NE(dry.out.find("Dry run, nothing was written."), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("would add:  1 new entities"), std::string::npos) << dry.out;

  ProcessResult imported = run({"import", file.string(), "--space", "user/me"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_NE(imported.err.find("import: read 2 records: 1 entities, 1 relations"), std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find("import: committed "), std::string::npos) << imported.err;
  // Still one new entity after the dry run announced the same, so the dry run really stored
  // nothing.
  EXPECT_NE(imported.out.find("added:      1 new entities, 0 with new facts, 1 relations"),
            std::string::npos)
      << imported.out;
  // The double brackets in the name are replaced on import, and the summary has to tell the user
  // about the renaming.
  EXPECT_NE(imported.out.find("\"Ann [[Lee]]\" -> \"Ann (Lee)\""), std::string::npos) << imported.out;

  ProcessResult again = run({"import", file.string()});
  EXPECT_NE(again.out.find("unchanged:  1 entities already in the space"), std::string::npos)
      << again.out;
  // Importing the same file again must not create an empty commit.
  EXPECT_NE(again.out.find("commits:    0 commit(s)"), std::string::npos) << again.out;

  // The desktop's way in: the bridge method, here as a dry run of the same file.
  ProcessResult bridged = run({}, "{\"id\":1,\"method\":\"import.run\",\"params\":{\"path\":\"" +
                                      file.string() + "\",\"dry_run\":true}}\n");
  // The same count as in the repeated import above, here as a JSON member of the reply.
  EXPECT_NE(bridged.out.find("\"unchanged_entities\":1"), std::string::npos) << bridged.out;
  EXPECT_NE(bridged.out.find("\"dry_run\":true"), std::string::npos) << bridged.out;

  ProcessResult missing = run({"import", (home_.path() / "none.jsonl").string()});
  // A missing file gives 1, unlike the 2 for usage errors.
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("No such file or folder"), std::string::npos) << missing.err;
}

TEST_F(EngineCommandLine, BridgeOnPipesStaysQuietOnATerminalItExplainsItself) {
  ProcessResult piped = run({}, "");
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.err.find("This is the desktop app's bridge"), std::string::npos) << piped.err;

  // Standard input and error on a terminal, as when a person types the command.
  int master = -1;
  // The child gets the new terminal as its standard input, output and error; the parent reads and
  // types through master.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", home_.path().c_str(), 1);
    setenv("ZEPHOL_DIR", (home_.path() / "data").c_str(), 1);
    std::string bin = testing::built_binary("engine/zephol-sidecar").string();
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    // Reached only if the exec fails. _exit keeps the child from running the test program's own
    // exit handlers.
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  bool sent_eof = false;
  // At most 600 waits of 100 ms, so a silent engine holds the loop for about a minute.
  for (int rounds = 0; rounds < 600; ++rounds) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      // Once the child has closed its side, read on the master reports an error on Linux instead
      // of 0; both mean the end.
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
    // Once the bridge is up, end its input the way a person does: Ctrl-D.
    if (!sent_eof && seen.find("sidecar started") != std::string::npos) {
      // The terminal turns this byte into end of input. It is sent once, and only after the start
      // line has been seen.
      ASSERT_EQ(write(master, "\x04", 1), 1);
      sent_eof = true;
    }
  }
  int status = 0;
  // The status is collected before master is closed, because closing it hangs up the terminal and
  // could end the child by a signal.
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_NE(seen.find("This is the desktop app's bridge"), std::string::npos) << seen;
  EXPECT_NE(seen.find("zephol-sidecar serve"), std::string::npos) << seen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zephol
