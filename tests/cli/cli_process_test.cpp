// The engine's command line, run as the real binary: help, version, usage errors, init and
// import, the hint a person gets who starts the bridge by hand on a terminal, and the
// memory commands (the same answers as the MCP tools; colour only on a terminal).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/testutil.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;

// Each check starts a fresh engine process and judges it by its exit status and by what it writes,
// so state passes from one run to the next only through the files under `home_`, a directory each
// test gets anew. `run` talks to the binary over pipes, while `on_terminal` and one test with its
// own loop put it on a pseudo-terminal. `MemoryCommands` builds on the same fixture: its `SetUp`
// fills a space through the bridge, and `mcp` fetches the server's answers, against which the
// command line's are compared. The order of runs inside a test therefore matters, because a later
// run sees what the earlier ones wrote.
class EngineCommandLine : public ::testing::Test {
 protected:
  testing::TempDir home_;
  // An empty `args` starts the bridge, which then reads its request lines from `input`. All paths
  // in the environment lie below `home_`, so runs within one test share their data.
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
  // `out` and `err` are fragments to search for, not whole outputs. An empty fragment is found at
  // position 0 of any text, so it demands nothing of that stream.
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
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args[0] << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << ": " << r.err;
    // An empty `out` in the table would let any output through, so usage errors need this separate
    // check that standard output stays empty.
    if (c.exit_code == 2) EXPECT_EQ(r.out, "");
  }
}

TEST_F(EngineCommandLine, InitMakesTheAdviceWorkAndImportReportsProgressAndSummary) {
  // Status 1 rather than 2: the arguments are well formed and the failure comes from carrying them
  // out. This run has to come before `init`, while no space exists.
  ProcessResult before = run({"import", "memory.jsonl"});
  EXPECT_EQ(before.exit_code, 1);

  ProcessResult init = run({"init"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  EXPECT_NE(init.out.find("Created your identity space user/me"), std::string::npos) << init.out;
  // A second `init` finds the space in place and says so, in the same run of the test that saw it
  // created.
  EXPECT_NE(run({"init"}).out.find("was already there"), std::string::npos);

  fs::path file = home_.path() / "memory.jsonl";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any run reads it. The entity's name holds double brackets on purpose: the import has to
  // rename it, which the summary check further down looks for.
  std::ofstream(file) << R"({"type":"entity","name":"Ann [[Lee]]","entityType":"person","observations":["likes tea"]})"
                      << "\n"
                      << R"({"type":"relation","from":"Ann [[Lee]]","to":"Atlas","relationType":"works on"})"
                      << "\n";
  // The dry run must come before the real import, while the entity still counts as new. The import
  // after it then also shows that nothing was written, since it again reports 1 new entity.
  ProcessResult dry = run({"import", file.string(), "--dry-run"});
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_NE(dry.out.find("Dry run, nothing was written."), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("would add:  1 new entities"), std::string::npos) << dry.out;

  ProcessResult imported = run({"import", file.string(), "--space", "user/me"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  // Progress goes to standard error and the summary to standard output, so the two are looked for
  // in different streams.
  EXPECT_NE(imported.err.find("import: read 2 records: 1 entities, 1 relations"), std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find("import: committed "), std::string::npos) << imported.err;
  EXPECT_NE(imported.out.find("added:      1 new entities, 0 with new facts, 1 relations"),
            std::string::npos)
      << imported.out;
  EXPECT_NE(imported.out.find("\"Ann [[Lee]]\" -> \"Ann (Lee)\""), std::string::npos) << imported.out;

  // Importing the same file again must change nothing: the one entity is recognised as present and
  // no commit is made. Without `--space` the import still reaches the space filled above, or the
  // entity would not count as unchanged.
  ProcessResult again = run({"import", file.string()});
  EXPECT_NE(again.out.find("unchanged:  1 entities already in the space"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("commits:    0 commit(s)"), std::string::npos) << again.out;

  // The desktop's way in: the bridge method, here as a dry run of the same file.
  ProcessResult bridged = run({}, "{\"id\":1,\"method\":\"import.run\",\"params\":{\"path\":\"" +
                                      file.string() + "\",\"dry_run\":true}}\n");
  // The entity was imported by now, so the bridge's dry run counts it as unchanged, not as new.
  EXPECT_NE(bridged.out.find("\"unchanged_entities\":1"), std::string::npos) << bridged.out;
  EXPECT_NE(bridged.out.find("\"dry_run\":true"), std::string::npos) << bridged.out;

  ProcessResult missing = run({"import", (home_.path() / "none.jsonl").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("No such file or folder"), std::string::npos) << missing.err;
}

TEST_F(EngineCommandLine, BridgeOnPipesStaysQuietOnATerminalItExplainsItself) {
  // With empty input the bridge meets the end of its standard input at once, which is a normal end
  // with status 0.
  ProcessResult piped = run({}, "");
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.err.find("This is the desktop app's bridge"), std::string::npos) << piped.err;

  // Standard input and error on a terminal, as when a person types the command.
  int master = -1;
  // The child gets the terminal as its standard input, output and error, so everything it writes
  // arrives mixed in one stream at `master`.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", home_.path().c_str(), 1);
    setenv("ZEPHOL_DIR", (home_.path() / "data").c_str(), 1);
    std::string bin = testing::built_binary("engine/zephol-sidecar").string();
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    // Reached only if `execl` fails. `_exit` ends the forked copy without running destructors or
    // exit handlers; returning instead would let a second copy of the test go on and clean up
    // `home_` under the parent.
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  bool sent_eof = false;
  // At most 600 waits of 100 ms, so a silent child is given about 60 s. Rounds that bring output
  // are shorter.
  for (int rounds = 0; rounds < 600; ++rounds) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
    // Once the bridge is up, end its input the way a person does: Ctrl-D.
    if (!sent_eof && seen.find("sidecar started") != std::string::npos) {
      // The terminal turns this byte into an end of input; the bridge does not receive it as data.
      // `sent_eof` is needed because the start message stays in `seen` and would trigger another
      // write each round.
      ASSERT_EQ(write(master, "\x04", 1), 1);
      sent_eof = true;
    }
  }
  int status = 0;
  // The child is awaited before `master` is closed, since closing it hangs up the terminal and
  // could end a running child by a signal instead of with status 0.
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_NE(seen.find("This is the desktop app's bridge"), std::string::npos) << seen;
  EXPECT_NE(seen.find("zephol-sidecar serve"), std::string::npos) << seen;
  // `WEXITSTATUS` means something only after a normal exit, so `WIFEXITED` is asked first. A
  // failed `execl` shows up here as 127.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Runs the binary on a pseudo-terminal (standard output and error on it) until it ends;
// what it wrote.
std::string on_terminal(const std::vector<std::string>& args, const fs::path& home,
                        bool no_color = false) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  // The failure comes back as text, so the caller's expectation fails and prints it.
  if (pid < 0) return "(forkpty failed)";
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("ZEPHOL_DIR", (home / "data").c_str(), 1);
    setenv("TERM", "xterm", 1);
    // The child inherits the test's own environment, so `NO_COLOR` is set or removed explicitly;
    // otherwise the caller's shell would decide the outcome.
    if (no_color) setenv("NO_COLOR", "1", 1);
    else unsetenv("NO_COLOR");
    std::string bin = testing::built_binary("engine/zephol-sidecar").string();
    std::vector<char*> argv = {bin.data()};
    // `execv` wants pointers to writable characters, which the const `args` cannot give. `copy`
    // has to outlive the pointers stored in `argv`.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  while (true) {
    ssize_t n = read(master, buf, sizeof buf);  // EIO once the child has gone
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return seen;
}

class MemoryCommands : public EngineCommandLine {
 protected:
  // Runs before every test of this fixture. `other` is created but gets no commit here, while
  // `team/notes` is filled and made active, so commands without `--space` read from it. The spaces
  // must exist before the commit and the activation that name them.
  void SetUp() override {
    // Written before the first request, because the log test looks for this user name as the
    // author of the seed commit.
    std::ofstream(home_.path() / "gitconfig") << "[user]\n\tname = Ann Lee\n\temail = ann@example.invalid\n";
    // The body contains line feeds, but the bridge reads one request per line. Serialising through
    // `dump_compact` escapes them, so the request stays on a single line.
    ojson seed = {{"id", 2},
                  {"method", "space.commit"},
                  {"params",
                   {{"space_id", "team/notes"},
                    {"subject", "seed"},
                    {"body",
                     "[[*Use SQLite]]\n>>why: fast local storage\n\n[[?Which index]]\n"
                     ">>raises: [[Use SQLite]]\n"}}}};
    // One request per run: the bridge answers a run's requests in any order.
    for (const std::string& request :
         {std::string(R"({"id":1,"method":"space.create","params":{"space_id":"other"}})"),
          std::string(R"({"id":1,"method":"space.create","params":{"space_id":"team/notes"}})"),
          dump_compact(seed),
          std::string(R"({"id":1,"method":"config.set_active_space","params":{"space_id":"team/notes"}})")}) {
      ProcessResult r = run({}, request + "\n");
      // A fatal failure in `SetUp` keeps the test body from running on a half-filled space.
      ASSERT_NE(r.out.find("\"result\""), std::string::npos) << request << ": " << r.out;
    }
  }

  // The MCP server's answers to these tool calls: (text, structured content) each.
  std::vector<std::pair<std::string, ojson>> mcp(const std::vector<std::pair<std::string, ojson>>& calls) {
    std::string input =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
        "\n";
    // Id 0 belongs to the handshake, so call `i` is sent with id `i + 1`.
    for (size_t i = 0; i < calls.size(); ++i)
      input += dump_compact(ojson{{"jsonrpc", "2.0"},
                                  {"id", i + 1},
                                  {"method", "tools/call"},
                                  {"params", {{"name", calls[i].first}, {"arguments", calls[i].second}}}}) +
               "\n";
    ProcessResult r = run({"serve"}, input);
    // Sized up front so that each reply can be stored by its id, whatever order the replies come
    // in: id 3 lands in `answers[2]`. A call without a reply keeps an empty text and a null value.
    std::vector<std::pair<std::string, ojson>> answers(calls.size());
    for (const auto& line : split(r.out, '\n')) {
      if (line.empty()) continue;
      ojson m = ojson::parse(line);
      size_t id = m["id"].get<size_t>();
      // The handshake's reply has no tool content to read, and `id - 1` would wrap around for it.
      if (id == 0) continue;
      answers[id - 1] = {m["result"]["content"][0]["text"].get<std::string>(),
                         m["result"].value("structuredContent", ojson())};
    }
    return answers;
  }
};

TEST_F(MemoryCommands, AnswerAsTheMcpToolsDoInTextAndJson) {
  // Each case pairs a command line with the tool call it must equal. Separate words are joined by
  // a space into one query, no words give an empty query, and `team_notes` is accepted for
  // `team/notes`.
  struct Case {
    std::vector<std::string> args;
    std::string tool;
    ojson arguments;
  } cases[] = {
      {{"find", "SQLite"}, "find", {{"query", "SQLite"}}},
      {{"find", "local", "storage", "--space", "team/notes"}, "find", {{"query", "local storage"}, {"space_id", "team/notes"}}},
      {{"recall"}, "recall", {{"query", ""}}},
      {{"recall", "why", "SQLite"}, "recall", {{"query", "why SQLite"}}},
      {{"status", "--space", "team_notes"}, "status", {{"space_id", "team/notes"}}},
      {{"spaces"}, "spaces", ojson::object()},
      {{"status", "--space", "other"}, "status", {{"space_id", "other"}}},
  };
  std::vector<std::pair<std::string, ojson>> calls;
  for (const Case& c : cases) calls.push_back({c.tool, c.arguments});
  // One server run answers all the calls before the commands run. The cases only read, so both
  // sides see the same state.
  auto answers = mcp(calls);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(join(c.args, " "));
    ProcessResult text = run(c.args);
    EXPECT_EQ(text.exit_code, 0) << text.err;
    // The status record carries the space's head: the same in both, as nothing was written.
    EXPECT_EQ(text.out, answers[i].first + "\n");
    std::vector<std::string> json_args = c.args;
    json_args.push_back("--json");
    ProcessResult json = run(json_args);
    EXPECT_EQ(json.exit_code, 0) << json.err;
    // `mcp` leaves null where a reply had no structured content, and that must stop the test here
    // instead of being compared.
    ASSERT_FALSE(answers[i].second.is_null());
    // Only the time a read took may differ.
    ojson got = ojson::parse(json.out), want = answers[i].second;
    // The loop goes over pointers so that the erase reaches `got` and `want` themselves. `want` is
    // a copy, so the stored answer is left as it was.
    for (ojson* j : {&got, &want})
      if (j->contains("meta")) (*j)["meta"].erase("latency_ms");
    EXPECT_EQ(got, want);
    EXPECT_EQ(text.out.find("\x1b["), std::string::npos) << "no colour on a pipe";
  }
}

TEST_F(MemoryCommands, LogSyncUnknownSpacesUsageAndHelp) {
  ProcessResult log = run({"log", "2", "--space", "team/notes"});
  ASSERT_EQ(log.exit_code, 0) << log.err;
  auto lines = split(log.out, '\n');
  ASSERT_EQ(lines.size(), 3u) << log.out;  // two commits and the end
  // The seed was committed after the space was created, so finding it in the first line shows that
  // the newest commit comes first.
  EXPECT_NE(lines[0].find("  Ann Lee  seed"), std::string::npos) << log.out;
  // The first column is eight characters wide, with a space at index 8. The length is checked
  // first so that the index stays within the line.
  EXPECT_EQ(lines[0].size() > 8 && lines[0][8] == ' ', true) << log.out;
  ojson log_json = ojson::parse(run({"log", "--json"}).out);
  ASSERT_TRUE(log_json.is_array());
  EXPECT_EQ(log_json[0]["subject"], "seed");

  // No remote: the sync tool's answer, and status 1 (nothing was synced).
  ProcessResult sync = run({"sync", "pull"});
  EXPECT_EQ(sync.exit_code, 1);
  // `rfind` with position 0 tests only the start of the text. This case stands outside the table
  // below because it gives status 1 together with an answer on standard output, which the table's
  // loop forbids.
  EXPECT_EQ(sync.out.rfind("[sync:pull] {\"status\":\"no_remote\"", 0), 0u) << sync.out;

  // Status 1 is for a well-formed command that names an unknown space, 2 for a wrong command line,
  // and 0 covers help. As in the table for the general options, an empty fragment demands nothing.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out, err;
  } cases[] = {
      {{"find", "x", "--space", "ghost"}, 1, "", "[ERROR] no Space named 'ghost'. Available: other, team/notes\n"},
      {{"log", "--space", "nope"}, 1, "", "Available: other, team/notes"},
      {{"find"}, 2, "", "zephol-sidecar: find needs a query\nusage: zephol-sidecar find QUERY... [--space ID] [--json]\n"},
      {{"find", "x", "--fast"}, 2, "", "unknown option for find: --fast"},
      {{"find", "x", "--space"}, 2, "", "--space needs a space id"},
      {{"spaces", "--space", "other"}, 2, "", "it takes no --space"},
      {{"status", "now"}, 2, "", "status takes no arguments, got: now"},
      {{"log", "0"}, 2, "", "log wants a number of commits, got: 0"},
      {{"log", "ten"}, 2, "", "log wants a number of commits, got: ten"},
      {{"sync", "both"}, 2, "", "sync wants sync, pull or push, got: both"},
      {{"find", "--help"}, 0, "usage: zephol-sidecar find QUERY... [--space ID] [--json]\n", ""},
      {{"recall", "-h"}, 0, "usage: zephol-sidecar recall [TOPIC...] [--space ID] [--json]\n", ""},
      {{"status", "--help"}, 0, "exit status: 0 answered, 1", ""},
      {{"spaces", "--help"}, 0, "usage: zephol-sidecar spaces [--json]\n", ""},
      {{"log", "--help"}, 0, "usage: zephol-sidecar log [N] [--space ID] [--json]\n", ""},
      {{"sync", "--help"}, 0, "usage: zephol-sidecar sync [sync|pull|push] [--space ID] [--json]\n", ""},
      {{"--help"}, 0, "  recall [TOPIC...]     what the memory holds", ""},
      // A word that looks like an option is a query after "--".
      {{"find", "--", "--fast"}, 0, "◈ Ann Lee · team/notes", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.args, " "));
    ProcessResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A failing command leaves standard output empty, so a script reading it cannot take an error
    // for an answer.
    if (c.exit_code != 0) EXPECT_EQ(r.out, "");
  }
}

TEST_F(MemoryCommands, ColourOnlyOnATerminalThatTakesIt) {
  // The piped output is the reference for the comparison at the end. Nothing is written between
  // the three runs, so their texts can be compared.
  std::string plain = run({"recall"}).out;
  std::string shown = on_terminal({"recall"}, home_.path());
  EXPECT_NE(shown.find("\x1b[1m◈ Ann Lee · team/notes"), std::string::npos) << shown;
  std::string muted = on_terminal({"recall"}, home_.path(), true);
  // Looks for the start of any escape sequence, not just the bold one, so no other styling can
  // slip through.
  EXPECT_EQ(muted.find("\x1b["), std::string::npos) << muted;
  // The terminal turns each line feed into CR LF; otherwise the text is the piped one.
  EXPECT_EQ(replace_all(muted, "\r\n", "\n"), plain);
}

}  // namespace
}  // namespace zephol
