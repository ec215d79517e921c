/*
 * Exercises the space id helpers, the commit message format and MemoryRepository against real git
 * repositories on disk, then inspects many results with the git program itself, so the engine's
 * own readers are not the only witness. The fixture clears the process-wide data_env before each
 * of its tests, which is why they can reuse a space name such as "s". A space made with create()
 * already holds one init commit, so the commit counts and steps back include it. Several tests
 * damage the repository on purpose, through links, a truncated index or leftover lock files, and
 * check both the answer and what remains on disk.
 */
#include "core/memory_repository.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/config.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "core/test_data_root.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;
using testing::git;

class MemoryRepositoryTest : public ::testing::Test {
 protected:
  // Tests share data_env, so spaces and settings of an earlier test must go first. The identity is
  // pinned because expected commits contain "Test User" and expected messages contain "ZCP-Author:
  // tester".
  void SetUp() override {
    data_env->forget_spaces();
    data_env->forget_settings();
    data_env->use_git_identity("Test User", "tester@example.com");
  }
  // The raw message of a commit, byte for byte, as git stores it.
  static std::string raw_message(const MemoryRepository& repo, const std::string& rev = "HEAD") {
    // A commit object is header lines, an empty line, then the message. Cutting after the first
    // "\n\n" drops only git's own headers; later empty lines belong to the message and stay.
    // Reading the object avoids the line feed that git's formatted output would add.
    std::string object = git(repo.dir(), {"cat-file", "commit", rev});
    return object.substr(object.find("\n\n") + 2);
  }
  static int commit_count(const MemoryRepository& repo) {
    // Counts the commits reachable from HEAD, the init commit included. stoi stops at the line
    // feed that git prints after the number.
    return std::stoi(git(repo.dir(), {"rev-list", "--count", "HEAD"}));
  }
  // Returns the message so that callers can compare the text. Only Error is caught; another
  // exception type escapes and fails the test.
  static std::string expect_error(const std::function<void()>& op) {
    try {
      op();
    } catch (const Error& e) {
      return e.what();
    }
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // the caller goes on with an empty message.
    ADD_FAILURE() << "no failure";
    return "";
  }
};

TEST(SpaceIds, SafeIdReplacesEveryOtherCharacterByOneUnderscore) {
  // Replacement goes by character, not by byte: the two Hangul letters take three bytes each in
  // UTF-8 but give two underscores. A byte that is not valid UTF-8 counts as one character. In
  // "../../etc" four dots and two slashes give six underscores.
  const std::pair<const char*, const char*> cases[] = {
      {"demo/sandbox", "demo_sandbox"}, {"a.b", "a_b"},       {"한글-x", "__-x"},
      {"..", "__"},                     {"ok_Id-9", "ok_Id-9"}, {"a b\tc", "a_b_c"},
      {"\xff", "_"},                    {"../../etc", "______etc"},
  };
  for (const auto& [id, safe] : cases) EXPECT_EQ(safe_id(id), safe) << id;
}

TEST(SpaceIds, RefusesIdsThatWouldNameTheRepositoryBaseItself) {
  for (const char* id : {"", "   "}) {
    EXPECT_THROW(space_dir(id), Error) << "'" << id << "'";
  }
  // The dots become "__" before the path is joined, so the result is a child of the base directory
  // and not its parent.
  EXPECT_EQ(space_dir("..").parent_path(), paths().repos_base);
  EXPECT_EQ(space_dir("demo/sandbox"), paths().repos_base / "demo_sandbox");
}

TEST_F(MemoryRepositoryTest, SpaceIdOfDirTrustsTheManifestOnlyWhenItNamesThatDirectory) {
  auto repo = MemoryRepository::create("demo/sandbox", "Sandbox", "ann");
  EXPECT_EQ(space_id_of_dir(repo.dir()), "demo/sandbox");
  // A manifest copied from elsewhere names another space: the directory name wins.
  repo.write_json(".zcp/manifest.json", ojson{{"space_id", "other/space"}});
  // The fallback is the directory name as it stands, with the underscore: the slash of the
  // original id cannot be recovered from it.
  EXPECT_EQ(space_id_of_dir(repo.dir()), "demo_sandbox");
  repo.write(".zcp/manifest.json", "{broken");
  // A manifest that exists but does not parse is an error; it does not fall back to the directory
  // name as a mismatched one does.
  EXPECT_THROW(space_id_of_dir(repo.dir()), Error);
  fs::remove(repo.dir() / ".zcp/manifest.json");
  // With the .zcp manifest removed, the one under .acp is consulted, and its id is accepted
  // because it maps to this directory.
  write_file_atomic(repo.dir() / ".acp/manifest.json", R"({"space_id": "demo/sandbox"})");
  EXPECT_EQ(space_id_of_dir(repo.dir()), "demo/sandbox");
}

TEST(ZcpMessage, ComposesExactlyByteForByte) {
  struct Case {
    const char* label;
    std::string subject;
    ZcpHeaders headers;
    std::string body;
    std::string expected;
  };
  // The expected texts follow from joining lines with line feeds. Subject "s" and body "b" give
  // the lines "s", "", "b", "", hence "s\n\nb\n" when no header follows; with a header the last
  // empty line separates body and headers. A body of white space adds no lines at all.
  const Case cases[] = {
      {"body trimmed", "decide", {{"ZCP-Type", "decision"}, {"ZCP-Author", "ann"}},
       "\n  [[Plan]]\n>>status: open\n\n", "decide\n\n[[Plan]]\n>>status: open\n\nZCP-Type: decision\nZCP-Author: ann"},
      {"empty body", "s", {{"ZCP-Type", "note"}}, "", "s\n\nZCP-Type: note"},
      {"white-space body", "s", {{"ZCP-Type", "note"}}, " \n\t\n", "s\n\nZCP-Type: note"},
      {"null header left out", "s", {{"ZCP-Type", "note"}, {"ZCP-Agent", std::nullopt}}, "b",
       "s\n\nb\n\nZCP-Type: note"},
      {"no headers", "s", {}, "b", "s\n\nb\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compose_zcp_message(c.subject, c.headers, c.body), c.expected) << c.label;
  }
}

TEST_F(MemoryRepositoryTest, CreateWritesManifestAndOneInitCommit) {
  auto repo = MemoryRepository::create("demo/sandbox", "", "ann");
  EXPECT_EQ(repo.dir(), paths().repos_base / "demo_sandbox");
  ojson m = repo.manifest();
  std::vector<std::string> keys;
  for (auto& [k, v] : m.items()) keys.push_back(k);
  // The expected order is not alphabetical, so this also checks that ojson keeps the order in
  // which the keys were written.
  EXPECT_EQ(keys, (std::vector<std::string>{"zcp_version", "space_id", "owner", "name",
                                            "created_at", "lifecycle"}));
  EXPECT_EQ(m["zcp_version"], "0.3.0");
  EXPECT_EQ(m["space_id"], "demo/sandbox");
  EXPECT_EQ(m["owner"], "ann");
  // The name was passed empty, so the space id stands in for it.
  EXPECT_EQ(m["name"], "demo/sandbox");
  EXPECT_EQ(m["lifecycle"], "ACTIVE");
  EXPECT_NE(m["created_at"].get<std::string>().find("+00:00"), std::string::npos);
  EXPECT_NE(repo.read(".zcp/manifest.json")->find("\n  \"space_id\": \"demo/sandbox\",\n"),
            std::string::npos);
  for (const char* d : {"person", "task", "project", "decision", "_log"}) {
    EXPECT_TRUE(fs::is_directory(repo.dir() / d)) << d;
  }

  EXPECT_EQ(commit_count(repo), 1);
  // ZCP-Author carries the configured identity, "tester", and not the owner "ann" given to
  // create().
  EXPECT_EQ(raw_message(repo),
            "init(space): create demo/sandbox\n\nZCP-Type: context_init\nZCP-Space: "
            "demo/sandbox\nZCP-Agent: zephol/0.3\nZCP-Confidence: 1.0\nZCP-Author: tester");
  // Git does not track empty directories, so the five directories checked above exist in the
  // working tree but not in the commit.
  EXPECT_EQ(git(repo.dir(), {"ls-tree", "-r", "--name-only", "HEAD"}), ".zcp/manifest.json\n");
  EXPECT_EQ(git(repo.dir(), {"log", "-1", "--format=%an <%ae>|%cn <%ce>"}),
            "Test User <tester@example.com>|Test User <tester@example.com>\n");
}

TEST_F(MemoryRepositoryTest, CreatingAgainKeepsHistoryAndDocuments) {
  auto repo = MemoryRepository::create("work", "Work", "ann");
  repo.write("person/ann.md", "[[Ann]]\n");
  repo.commit("add ann");
  MemoryRepository::create("work", "Work again", "ann");
  // The three commits are the first init, "add ann" and the one made by the second create(), which
  // rewrites the manifest in place.
  EXPECT_EQ(commit_count(repo), 3);
  EXPECT_EQ(*repo.read("person/ann.md"), "[[Ann]]\n");
  EXPECT_EQ(repo.manifest()["name"], "Work again");
}

TEST_F(MemoryRepositoryTest, OpenFailsWithTheSpaceAndItsPath) {
  std::string message = expect_error([] { MemoryRepository::open("demo/none"); });
  EXPECT_EQ(message, "Space 'demo/none' not found. Path: " +
                         (paths().repos_base / "demo_none").string() +
                         "\nRun `zephol init` first or check the space_id.");
}

TEST_F(MemoryRepositoryTest, CommitAddsDefaultHeadersUnlessGivenOrSuppressed) {
  auto repo = MemoryRepository::create("s", "", "");
  struct Case {
    const char* label;
    ZcpHeaders headers;
    const char* expected;
  };
  // Given headers keep their order and the missing defaults follow, author before agent. In the
  // second case the agent is given, so only the author is appended; in the third the null author
  // leaves no line and only the agent default is added.
  const Case cases[] = {
      {"defaults", {{"ZCP-Type", "note"}}, "m\n\nZCP-Type: note\nZCP-Author: tester\nZCP-Agent: zephol/0.3"},
      {"agent kept", {{"ZCP-Type", "entity"}, {"ZCP-Agent", "ai"}}, "m\n\nZCP-Type: entity\nZCP-Agent: ai\nZCP-Author: tester"},
      {"null blocks default", {{"ZCP-Author", std::nullopt}}, "m\n\nZCP-Agent: zephol/0.3"},
  };
  for (const auto& c : cases) {
    // No file changes between these commits, so each case also relies on commit() accepting an
    // unchanged tree.
    std::string sha = repo.commit("m", c.headers);
    EXPECT_EQ(sha.size(), 8u);
    EXPECT_EQ(raw_message(repo), c.expected) << c.label;
    EXPECT_EQ(git(repo.dir(), {"rev-parse", "--short=8", "HEAD"}), sha + "\n");
  }
}

TEST_F(MemoryRepositoryTest, CommitStagesNewChangedAndDeletedFilesButNotIgnoredOnes) {
  auto repo = MemoryRepository::create("s", "", "");
  repo.write("a.md", "a");
  repo.write("deep/b.md", "b");
  repo.write(".gitignore", "*.tmp\n");
  repo.write("x.tmp", "scratch");
  repo.commit("one");
  repo.write("a.md", "a2");
  fs::remove(repo.dir() / "deep/b.md");
  repo.commit("two");
  EXPECT_EQ(git(repo.dir(), {"ls-tree", "-r", "--name-only", "HEAD"}),
            ".gitignore\n.zcp/manifest.json\na.md\n");
  EXPECT_EQ(git(repo.dir(), {"show", "HEAD:a.md"}), "a2");
  EXPECT_EQ(git(repo.dir(), {"status", "--porcelain"}), "");
  repo.commit("nothing changed");  // still a commit
  // The count is init, "one", "two" and the unchanged commit.
  EXPECT_EQ(commit_count(repo), 4);
}

TEST_F(MemoryRepositoryTest, CommitNeverFailsForLackOfIdentity) {
  auto repo = MemoryRepository::create("s", "", "");
  // With every identity setting empty, the commit must fall back to the name "zephol" and the
  // placeholder address instead of failing as git does without an identity.
  save_config(ojson{{"user_id", ""}, {"user_name", ""}, {"user_email", ""}, {"agent_id", ""}});
  repo.commit("anonymous");
  EXPECT_EQ(git(repo.dir(), {"log", "-1", "--format=%an <%ae>"}),
            std::string("zephol <") + kPlaceholderEmail + ">\n");
  set_user_identity("ann", "", "", "");
  repo.commit("by id");
  // A user id alone is enough: it serves as the author name when no user name is set.
  EXPECT_EQ(git(repo.dir(), {"log", "-1", "--format=%an"}), "ann\n");
}

TEST_F(MemoryRepositoryTest, LogParsesSubjectBodyAndHeaders) {
  auto repo = MemoryRepository::create("s", "", "");
  // Covers the parser's edge cases in one message. "ZCP-NoColon here" has a header prefix but no
  // colon, so it stays in the body. "ACP-Object: alpha" starts the headers, and "lost line" after
  // it ends up in neither body nor headers. The spaces around the subject and around "beta" are
  // trimmed.
  std::string message =
      "  subject line\n\nbody one\nZCP-NoColon here\nACP-Object: alpha\nlost line\n"
      "ZCP-Object:   beta  \nZCP-Type: decision\n\n";
  write_file_atomic(data_env->scratch() / "msg", message);
  // The commit is made with git directly because commit() would compose the message itself.
  // Verbatim cleanup keeps the leading spaces and trailing empty lines that git would otherwise
  // strip before the parser sees them.
  git(repo.dir(), {"commit", "--allow-empty", "--cleanup=verbatim", "-F",
                   (data_env->scratch() / "msg").string()});
  auto log = repo.log();
  ASSERT_EQ(log.size(), 2u);
  const CommitRecord& r = log[0];
  EXPECT_EQ(r.subject, "subject line");
  EXPECT_EQ(r.body, "body one\nZCP-NoColon here");
  EXPECT_EQ(r.to_json()["headers"].dump(),
            R"({"ACP-Object":"alpha","ZCP-Object":"beta","ZCP-Type":"decision"})");
  // Parents are given as the same 8-character ids as sha, so records of one log can be linked by
  // comparing them.
  EXPECT_EQ(r.parents, std::vector<std::string>{log[1].sha});
  EXPECT_EQ(r.author_name, "Test User");
  EXPECT_EQ(r.author_email, "tester@example.com");
  // Date, "T" and time to whole seconds take 19 characters and "+00:00" takes 6, which makes 25.
  EXPECT_EQ(r.time.size(), 25u);
  EXPECT_EQ(r.time.substr(19), "+00:00");
  EXPECT_EQ(r.to_json().dump().substr(0, 6), R"({"sha")");

  EXPECT_TRUE(log[1].parents.empty());
  EXPECT_EQ(log[1].header("ZCP-Type"), "context_init");
  // A limit below one is raised to one; zero means neither "nothing" nor "unlimited".
  EXPECT_EQ(repo.log(0).size(), 1u);
  EXPECT_EQ(repo.log(-3).size(), 1u);
  EXPECT_EQ(repo.log(1)[0].sha, r.sha);
}

TEST_F(MemoryRepositoryTest, EmptyRepositoryHasNoHistoryAndBranchMain) {
  fs::path dir = paths().repos_base / "empty";
  fs::create_directories(dir);
  git(dir, {"init", "-q"});
  auto repo = MemoryRepository::open("empty");
  EXPECT_TRUE(repo.log().empty());
  EXPECT_TRUE(repo.commit_timeline().empty());
  EXPECT_TRUE(repo.documents_at_commit().empty());
  EXPECT_TRUE(repo.changed_files().empty());
  EXPECT_EQ(repo.head_commit_id(), "");
  EXPECT_EQ(repo.current_branch(), "main");
  // checkout() creates missing branches by default, but without a commit there is nothing for a
  // new branch to point at, so it reports the branch as missing.
  EXPECT_EQ(repo.checkout("feature"), "Branch not found: feature");
  EXPECT_EQ(repo.merge("feature").message, "Branch not found: feature");
}

TEST_F(MemoryRepositoryTest, HeadDocumentsSkipGitLogAndSymlinks) {
  auto repo = MemoryRepository::create("s", "", "");
  repo.write("person/ann.md", "[[Ann]]");
  repo.write(".hidden.md", "dot");
  repo.write("_log/abcd1234.md", "log");
  // The _log and .git directories are skipped at every depth, not only at the top of the space.
  repo.write("nested/_log/x.md", "nested log");
  repo.write("nested/.git/y.md", "nested git");
  repo.write("bad.md", "\xff\xfe");
  repo.write("notes.txt", "txt");
  fs::path outside = data_env->scratch() / "outside";
  fs::create_directories(outside);
  write_file_atomic(outside / "secret.md", "secret");
  // Both kinds of link are planted: a linked directory must not be descended into, and a linked
  // file must not be read.
  fs::create_symlink(outside, repo.dir() / "linked_dir");
  fs::create_symlink(outside / "secret.md", repo.dir() / "linked.md");

  auto docs = repo.head_documents();
  std::vector<std::string> keys;
  for (auto& [k, v] : docs) keys.push_back(k);
  // A name with a leading dot is an ordinary document. A map iterates in sorted order, and "."
  // sorts before the letters.
  EXPECT_EQ(keys, (std::vector<std::string>{".hidden.md", "bad.md", "person/ann.md"}));
  EXPECT_EQ(docs["person/ann.md"], "[[Ann]]");
  EXPECT_EQ(docs["bad.md"], "\uFFFD\uFFFD");
  EXPECT_EQ(repo.head_documents(".txt").size(), 1u);
}

TEST_F(MemoryRepositoryTest, UndecodableBytesAreReplacedAndToldOncePerContent) {
  auto repo = MemoryRepository::create("s", "", "");
  // \xC3 opens a two-byte sequence but "(" cannot continue it, so only \xC3 is replaced and "("
  // survives. \xff and \xfe can never occur in UTF-8 and are replaced one by one.
  const std::string edits = "[[Ann]]\n>>role: lead \xC3(\n\n[[Bob]]\n>>role: \xff\xfe ops\n";
  repo.write("_registry/edits.md", edits);
  repo.commit("hand edit");
  const std::string decoded = "[[Ann]]\n>>role: lead \uFFFD(\n\n[[Bob]]\n>>role: \uFFFD\uFFFD ops\n";

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repo.head_documents()["_registry/edits.md"], decoded);
  EXPECT_EQ(repo.head_documents()["_registry/edits.md"], decoded);
  // The committed bytes equal those in the working tree, so this third read must not warn again,
  // although it comes from history.
  EXPECT_EQ(repo.documents_at_commit()["_registry/edits.md"], decoded);
  std::string told = ::testing::internal::GetCapturedStderr();
  const std::string line = "document _registry/edits.md of " + repo.dir().string() +
                           " holds bytes that are not UTF-8";
  // This has to be an ASSERT: if the line were missing, find and rfind would both return npos and
  // the next comparison would pass.
  ASSERT_NE(told.find(line), std::string::npos) << told;
  EXPECT_EQ(told.find(line), told.rfind(line)) << "told once for one content: " << told;

  // Another damaged content of the same document is told again; history still reads the
  // committed one.
  repo.write("_registry/edits.md", edits + "[[Cy]] \x80\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repo.head_documents()["_registry/edits.md"], decoded + "[[Cy]] \uFFFD\n");
  EXPECT_EQ(repo.documents_at_commit()["_registry/edits.md"], decoded);
  told = ::testing::internal::GetCapturedStderr();
  // Two different contents were read here, but the committed one was already told above, so
  // exactly one new warning is expected.
  EXPECT_EQ(told.find(line), told.rfind(line)) << told;
  EXPECT_NE(told.find(line), std::string::npos) << told;
}

TEST_F(MemoryRepositoryTest, HeadNamingAMissingBranchRefusesTheCommit) {
  auto repo = MemoryRepository::create("s", "", "");
  const std::string branch = repo.current_branch();
  repo.write("a.md", "[[A]]\n");
  repo.commit("second");
  // HEAD now names a branch without a commit while another branch has history. A commit made here
  // would have no parent and start a second, unrelated history.
  git(repo.dir(), {"symbolic-ref", "HEAD", "refs/heads/gone"});
  repo.write("b.md", "[[B]]\n");
  std::string message = expect_error([&] { repo.commit("would fork"); });
  EXPECT_NE(message.find("'gone'"), std::string::npos) << message;
  // The message lists the branches that do exist in parentheses, which tells the user where to
  // switch back to.
  EXPECT_NE(message.find("(" + branch + ")"), std::string::npos) << message;
  // Still just init and "second", and still one ref: the refused commit created neither a
  // reachable commit nor the branch "gone".
  EXPECT_EQ(git(repo.dir(), {"rev-list", "--all", "--count"}), "2\n");
  EXPECT_EQ(git(repo.dir(), {"for-each-ref", "--format=%(refname)"}), "refs/heads/" + branch + "\n");

  // Once HEAD names the branch again, writes go on from the real history.
  EXPECT_EQ(repo.checkout(branch, false), "Switched to branch: " + branch);
  repo.commit("third");
  EXPECT_EQ(commit_count(repo), 3);

  // A repository without any commit still makes its first one.
  fs::path dir = paths().repos_base / "fresh";
  fs::create_directories(dir);
  git(dir, {"init", "-q"});
  // HEAD names a missing branch here as well, but no branch has a commit, so this is the normal
  // start of a repository and the commit is allowed.
  git(dir, {"symbolic-ref", "HEAD", "refs/heads/trunk"});
  auto fresh = MemoryRepository::open("fresh");
  fresh.write("a.md", "[[A]]\n");
  EXPECT_EQ(fresh.commit("first").size(), 8u);
  EXPECT_EQ(fresh.current_branch(), "trunk");
  EXPECT_EQ(commit_count(fresh), 1);
}

TEST_F(MemoryRepositoryTest, GarbageIndexIsRebuiltFromHeadAndTheWorkingTree) {
  auto repo = MemoryRepository::create("s", "", "");
  repo.write("a.md", "[[A]]\n");
  repo.write("b.md", "[[B]]\n");
  repo.commit("two");
  const fs::path index = repo.dir() / ".git" / "index";
  // Cut short, as a crash of another program that writes the index would leave it.
  auto damage = [&] {
    // Git's index file ends in a checksum over its content, so half of the file cannot pass as a
    // smaller valid index.
    std::string whole = *read_file(index);
    write_file_atomic(index, whole.substr(0, whole.size() / 2));
  };

  damage();
  repo.write("c.md", "[[C]]\n");
  ::testing::internal::CaptureStderr();
  // Listing c.md alone shows that the rebuild starts from HEAD: from an empty index, a.md and b.md
  // would look new as well.
  EXPECT_EQ(repo.changed_files(), (std::vector<std::string>{"c.md"}));
  std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("the index of space 's' could not be read"), std::string::npos) << told;
  EXPECT_NE(told.find("rebuilt it from HEAD and the working tree"), std::string::npos) << told;

  damage();
  // The deletion and the edit happen while the index is unreadable, so the commit can learn of
  // them only by comparing the working tree.
  fs::remove(repo.dir() / "a.md");
  repo.write("b.md", "[[B]] changed\n");
  ::testing::internal::CaptureStderr();
  repo.commit("after the damage");
  told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("rebuilt it"), std::string::npos) << told;
  EXPECT_EQ(git(repo.dir(), {"ls-tree", "-r", "--name-only", "HEAD"}),
            ".zcp/manifest.json\nb.md\nc.md\n");
  EXPECT_EQ(git(repo.dir(), {"show", "HEAD:b.md"}), "[[B]] changed\n");
  EXPECT_EQ(git(repo.dir(), {"status", "--porcelain", "--untracked-files=all"}), "");
  EXPECT_EQ(commit_count(repo), 3);

  // Switching branches reads the index as well.
  repo.create_branch("side", "");
  damage();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repo.checkout("side", false), "Switched to branch: side");
  told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("rebuilt it"), std::string::npos) << told;
  EXPECT_EQ(git(repo.dir(), {"status", "--porcelain", "--untracked-files=all"}), "");
}

TEST_F(MemoryRepositoryTest, WriteAndReadRefusePathsThatLeaveTheSpace) {
  auto repo = MemoryRepository::create("s", "", "");
  fs::path outside = data_env->scratch() / "target";
  fs::create_directories(outside);
  fs::create_symlink(outside, repo.dir() / "escape");
  write_file_atomic(outside / "file.md", "outside");
  fs::create_symlink(outside / "file.md", repo.dir() / "link.md");
  // The cases climb out directly, climb out after normalising ("a/../../x.md" is "../x.md"), use
  // an absolute path, pass through a linked directory, end in a linked file, enter .git, and name
  // the space directory itself ("" and ".").
  for (const char* rel : {"../x.md", "a/../../x.md", "/tmp/x.md", "escape/file.md", "link.md",
                          ".git/config", "", "."}) {
    EXPECT_THROW(repo.write(rel, "x"), Error) << rel;
    EXPECT_THROW(repo.read(rel), Error) << rel;
  }
  // The refused write through link.md must not have reached the file that the link points to.
  EXPECT_EQ(*read_file(outside / "file.md"), "outside");
  EXPECT_FALSE(fs::exists(paths().repos_base / "x.md"));
  // Ordinary relative paths, with "." or a harmless "..", are fine.
  repo.write("./a/../b.md", "ok");
  EXPECT_EQ(*repo.read("b.md"), "ok");
  EXPECT_EQ(repo.read("missing.md"), std::nullopt);
  EXPECT_EQ(repo.read_json("missing.json"), std::nullopt);
  repo.write("empty.json", " ");
  // A file with only white space reads as absent, not as a parse error.
  EXPECT_EQ(repo.read_json("empty.json"), std::nullopt);
  repo.write_json("v.json", ojson{{"name", "민수"}});
  // The stored form is indented by two spaces, ends in a line feed and keeps non-ASCII text
  // unescaped, which keeps diffs readable.
  EXPECT_EQ(*repo.read("v.json"), "{\n  \"name\": \"민수\"\n}\n");
}

TEST_F(MemoryRepositoryTest, DocumentsAtCommitAndTimelineWalkHistory) {
  auto repo = MemoryRepository::create("s", "", "");
  repo.write("a.md", "a1");
  repo.write("_log/l.md", "log");
  repo.commit("first");
  repo.write("a.md", "a2");
  repo.write("b.md", "b");
  repo.commit("second\n\nwith body");

  EXPECT_EQ(repo.documents_at_commit(0), (std::map<std::string, std::string>{{"a.md", "a2"}, {"b.md", "b"}}));
  // One step back from "second" is "first". _log/l.md was committed there too, but it is left out
  // of history reads just as it is from head_documents().
  EXPECT_EQ(repo.documents_at_commit(1), (std::map<std::string, std::string>{{"a.md", "a1"}}));
  EXPECT_TRUE(repo.documents_at_commit(2).empty());  // the init commit holds only json
  EXPECT_EQ(repo.documents_at_commit(2, ".json").size(), 1u);
  EXPECT_TRUE(repo.documents_at_commit(3).empty());   // as many steps as commits

  auto timeline = repo.commit_timeline();
  ASSERT_EQ(timeline.size(), 3u);
  // The commit was given a subject with a body inside it; the timeline keeps the first line only.
  EXPECT_EQ(timeline[0].subject, "second");
  EXPECT_EQ(timeline[2].steps_back, 2);
  EXPECT_EQ(repo.commit_timeline(1).size(), 1u);
}

TEST_F(MemoryRepositoryTest, LogsManifestFallbackAndChangedFiles) {
  auto repo = MemoryRepository::create("s", "", "");
  repo.write("_log/0a1b2c3d.md", "conversation");
  repo.write("_log/notes.txt", "x");
  repo.write("seed.md", "v1");
  repo.commit("c");
  // Only .md files count as logs, and the suffix is cut off, so each entry can be passed straight
  // to read_log().
  EXPECT_EQ(repo.list_logs(), std::vector<std::string>{"0a1b2c3d"});
  EXPECT_EQ(repo.read_log("0a1b2c3d"), "conversation");
  // An id that would climb out of _log gives nullopt here, where read() would throw.
  EXPECT_EQ(repo.read_log("../../x"), std::nullopt);
  EXPECT_EQ(repo.read_log("ffffffff"), std::nullopt);

  repo.write("seed.md", "v2");
  repo.write("new.json", "{}");
  repo.write("skip.txt", "t");
  auto changed = repo.changed_files();
  std::sort(changed.begin(), changed.end());
  // Both the modified seed.md and the untracked new.json are reported, while skip.txt is not: the
  // list covers documents and JSON files, not every change.
  EXPECT_EQ(changed, (std::vector<std::string>{"new.json", "seed.md"}));
  EXPECT_EQ(git(repo.dir(), {"diff", "--cached", "--name-only"}), "");  // index untouched

  fs::rename(repo.dir() / ".zcp", repo.dir() / ".acp");
  EXPECT_EQ(repo.manifest()["space_id"], "s");
  fs::remove(repo.dir() / ".acp/manifest.json");
  // With neither manifest present the result is an empty object, so callers can look up keys
  // without handling a failure.
  EXPECT_EQ(repo.manifest(), ojson::object());
}

TEST_F(MemoryRepositoryTest, CheckoutSwitchesCreatesOrReportsMissingBranch) {
  auto repo = MemoryRepository::create("s", "", "");
  std::string main_branch = repo.current_branch();
  EXPECT_EQ(repo.checkout("feature", false), "Branch not found: feature");
  EXPECT_EQ(repo.current_branch(), main_branch);
  EXPECT_EQ(repo.checkout("feature"), "Created and switched to branch: feature");
  repo.write("f.md", "feature");
  repo.commit("on feature");
  EXPECT_EQ(repo.checkout(main_branch), "Switched to branch: " + main_branch);
  EXPECT_FALSE(fs::exists(repo.dir() / "f.md"));
  EXPECT_EQ(repo.branches(), (std::vector<std::string>{"feature", main_branch}));

  // A local change that the switch would overwrite fails with git's message.
  repo.write("f.md", "uncommitted");
  EXPECT_THROW(repo.checkout("feature"), Error);
  EXPECT_EQ(repo.current_branch(), main_branch);
  EXPECT_EQ(*repo.read("f.md"), "uncommitted");
}

TEST_F(MemoryRepositoryTest, MergeCreatesTwoParentCommitWithoutAuthorHeader) {
  auto repo = MemoryRepository::create("s", "", "");
  std::string main_branch = repo.current_branch();
  repo.checkout("feature");
  repo.write("f.md", "feature");
  repo.commit("on feature");
  repo.checkout(main_branch);
  // A commit on each side makes the histories diverge, so the merge cannot be a plain
  // fast-forward.
  repo.write("m.md", "main");
  repo.commit("on main");

  EXPECT_EQ(repo.merge("nope").message, "Branch not found: nope");
  EXPECT_EQ(repo.merge("feature").message, "Merge complete: feature → " + main_branch);
  // The author default that commit() adds is absent from merge commits.
  EXPECT_EQ(raw_message(repo), "merge(feature): context merge\n\nZCP-Type: context_merge\nZCP-Agent: zephol/0.3");
  EXPECT_EQ(repo.log(1)[0].parents.size(), 2u);
  EXPECT_EQ(*repo.read("f.md"), "feature");
  EXPECT_FALSE(fs::exists(repo.dir() / ".git/MERGE_HEAD"));
  EXPECT_EQ(git(repo.dir(), {"status", "--porcelain"}), "");

  // Merging a branch the current one already contains still makes a merge commit.
  std::string before = repo.head_commit_id();
  // Plain git would answer "already up to date" here. The engine records a merge each time, with
  // the previous head as first parent.
  EXPECT_EQ(repo.merge("feature").message, "Merge complete: feature → " + main_branch);
  auto head = repo.log(1)[0];
  EXPECT_EQ(head.parents.size(), 2u);
  EXPECT_EQ(head.parents[0], before.substr(0, 8));
}

// A conflicting merge is never started: the space keeps its head, index and files, and
// the next write goes through.
TEST_F(MemoryRepositoryTest, ConflictingMergeIsAbortedAndLeavesTheSpaceAsItWas) {
  auto repo = MemoryRepository::create("s", "", "");
  std::string main_branch = repo.current_branch();
  repo.write("person/ann.md", "base");
  repo.write("same.md", "base");
  repo.write("other.md", "base");
  repo.commit("base");
  repo.checkout("feature");
  repo.write("person/ann.md", "theirs");
  repo.write("same.md", "theirs");
  // other.md changes only on "feature" and would merge without conflict. The check below that it
  // still reads "base" shows that the clean part of a conflicting merge is not applied either.
  repo.write("other.md", "theirs");
  repo.commit("theirs");
  repo.checkout(main_branch);
  repo.write("person/ann.md", "ours");
  repo.write("same.md", "ours");
  repo.commit("ours");
  repo.write("draft.md", "uncommitted");  // local work the abort must keep
  const std::string head = repo.head_commit_id();
  // The snapshot includes the untracked draft.md, so comparing it after the merge covers the
  // index, the tracked files and the local work together.
  const std::string status = git(repo.dir(), {"status", "--porcelain"});
  int before = commit_count(repo);

  MergeResult r = repo.merge("feature");
  EXPECT_EQ(r.message,
            "Conflict detected — merge aborted, the space is unchanged: person/ann.md, same.md");
  EXPECT_EQ(r.conflicts, (std::vector<std::string>{"person/ann.md", "same.md"}));
  EXPECT_FALSE(fs::exists(repo.dir() / ".git/MERGE_HEAD"));
  EXPECT_EQ(repo.head_commit_id(), head);
  EXPECT_EQ(git(repo.dir(), {"status", "--porcelain"}), status);
  EXPECT_EQ(*repo.read("same.md"), "ours");
  EXPECT_EQ(*repo.read("other.md"), "base");
  EXPECT_EQ(*repo.read("draft.md"), "uncommitted");
  EXPECT_EQ(commit_count(repo), before);
  // commit() refuses while a merge is in progress, so its success shows that no merge state was
  // left behind.
  EXPECT_EQ(repo.commit("still writable").size(), 8u);
}

// What a writer killed mid-commit leaves behind (git's lock files, a temporary file of a
// document write) is stale once the space's write lock is ours: the next write clears it
// and goes through, and no temporary file is ever staged.
TEST_F(MemoryRepositoryTest, NextWriteClearsWhatAKilledWriterLeft) {
  auto repo = MemoryRepository::create("s", "", "");
  const std::string branch = repo.current_branch();
  const fs::path git_dir = repo.dir() / ".git";
  write_file_atomic(git_dir / "index.lock", "half an index");
  write_file_atomic(git_dir / "refs" / "heads" / (branch + ".lock"), "0123");
  write_file_atomic(space_temp_dir(repo.dir()) / "notes.md.tmp.99.0.1", "half a document");
  // Checks the setup itself: if git could commit despite the planted files, the rest of the test
  // would prove nothing.
  EXPECT_NE(run_process({"git", "-C", repo.dir().string(), "commit", "--allow-empty", "-m", "x"}).exit_code, 0)
      << "git itself refuses while the lock files are there";

  // This write takes the space's lock as the outermost one, and that is the moment when the
  // leftovers are cleared.
  repo.write("notes.md", "whole\n");
  EXPECT_EQ(repo.commit("after the kill").size(), 8u);
  EXPECT_FALSE(fs::exists(git_dir / "index.lock"));
  EXPECT_FALSE(fs::exists(git_dir / "refs" / "heads" / (branch + ".lock")));
  EXPECT_TRUE(fs::is_empty(space_temp_dir(repo.dir())));
  // ls-files reads the index, so this shows that the half-written temporary document was never
  // staged.
  EXPECT_EQ(git(repo.dir(), {"ls-files"}), ".zcp/manifest.json\nnotes.md\n");
  EXPECT_EQ(git(repo.dir(), {"status", "--porcelain", "--untracked-files=all"}), "");
}

TEST_F(MemoryRepositoryTest, CreateBranchAtRevisionWithoutMovingHead) {
  auto repo = MemoryRepository::create("s", "", "");
  std::string first = repo.head_commit_id();
  repo.write("a.md", "a");
  repo.commit("second");
  std::string head = repo.head_commit_id();
  // The revision may be an abbreviated id; seven characters of the first commit are resolved to
  // the full one.
  EXPECT_TRUE(repo.create_branch("old", first.substr(0, 7)));
  EXPECT_EQ(git(repo.dir(), {"rev-parse", "old"}), first + "\n");
  EXPECT_TRUE(repo.create_branch("here", ""));
  EXPECT_EQ(git(repo.dir(), {"rev-parse", "here"}), head + "\n");
  EXPECT_FALSE(repo.create_branch("old", "no-such-revision"));  // exists: revision not read
  EXPECT_THROW(repo.create_branch("new", "no-such-revision"), Error);
  EXPECT_EQ(repo.head_commit_id(), head);
}

TEST_F(MemoryRepositoryTest, ConcurrentWriteThenCommitLosesNothing) {
  auto repo = MemoryRepository::create("s", "", "");
  constexpr int kThreads = 8, kEach = 6;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run. repo can be shared
    // by reference since it outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // One hold must span the read, the write and the commit; write() and commit() then take
        // the lock again re-entrantly. With only their own locks, two threads could read the same
        // text and the later write would drop the other's line.
        SpaceWriteLock lock(repo);
        std::string text = repo.read("journal.md").value_or("");
        repo.write("journal.md", text + "t" + std::to_string(t) + "-" + std::to_string(i) + "\n");
        repo.commit("append " + std::to_string(t));
      }
    });
  }
  for (auto& th : threads) th.join();
  // Eight threads with six appends each, plus the init commit, make 49 commits.
  EXPECT_EQ(commit_count(repo), 1 + kThreads * kEach);
  std::string committed = git(repo.dir(), {"show", "HEAD:journal.md"});
  // Trimming removes the last line feed, which would otherwise add an empty piece to the split.
  // The 48 lines left match one per append.
  EXPECT_EQ(split(trim(committed), '\n').size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace zephol
