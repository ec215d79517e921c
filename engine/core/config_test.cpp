/*
 * Exercises the settings functions against a real config.json under a test data root. The fixture
 * gives each test a known git identity and no ZEPHOL variables, so defaults are predictable. Tests
 * then either let the first load create the file or write its text themselves, and compare what
 * the functions return with what is on disk. The two can differ, because absent keys are filled in
 * memory and reach the file only with the next change. The last test lets many threads change the
 * file at once.
 */
#include "core/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "core/paths.h"
#include "core/test_data_root.h"
#include "support/testutil.h"
#include "util/error.h"

namespace zephol {
namespace {

using testing::data_env;

// Both variables are cleared because default_config prefers them to the git identity, so values
// from the developer's shell would change the results. SetUp's e-mail gives the default user id
// "tester", the part before the at sign.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_env->forget_settings();
    unsetenv("ZEPHOL_USER_ID");
    unsetenv("ZEPHOL_SPACE_ID");
    data_env->use_git_identity("Test User", "tester@example.com");
  }
  // Parses the stored text directly, since load_config would fill absent keys and hide what is
  // really in the file. The file must exist, as the result of the read is dereferenced unchecked.
  static ojson file() { return ojson::parse(*read_file(paths().config_path)); }
  // Writes the text as given, valid JSON or not, which is how the tests plant damaged files. The
  // data root must exist before the file can be written.
  static void write_settings(const std::string& text) {
    ensure_data_root();
    write_file_atomic(paths().config_path, text, 0600);
  }
};

// The first four fields after the label are inputs, the last four the expected settings. For
// env_user, nullptr and "" differ: unset falls back to the git e-mail, while "" is itself taken as
// the user id.
struct DefaultsCase {
  const char* label;
  const char* git_name;
  const char* git_email;
  const char* env_user;   // nullptr: unset
  const char* env_space;  // nullptr: unset
  const char* user_id;
  const char* user_name;
  const char* user_email;
  const char* space;
};

TEST_F(ConfigTest, NewFileTakesDefaultsFromGitIdentityAndEnvironment) {
  const DefaultsCase cases[] = {
      {"git e-mail", "Ann Lee", "ann@example.com", nullptr, nullptr, "ann", "Ann Lee",
       "ann@example.com", ""},
      {"no git configuration", "", "", nullptr, nullptr, "user", "Anonymous", kPlaceholderEmail,
       ""},
      {"e-mail without at sign", "", "localonly", nullptr, nullptr, "localonly", "Anonymous",
       "localonly", ""},
      {"environment wins", "Ann Lee", "ann@example.com", "bob", "work", "bob", "Ann Lee",
       "ann@example.com", "work"},
      {"empty user id from environment stays empty", "", "ann@example.com", "", nullptr, "",
       "Anonymous", "ann@example.com", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Needed for each row, because defaults are chosen only when no settings file exists; with the
    // previous row's file in place, the new inputs would be ignored.
    data_env->forget_settings();
    data_env->use_git_identity(c.git_name, c.git_email);
    if (c.env_user) setenv("ZEPHOL_USER_ID", c.env_user, 1); else unsetenv("ZEPHOL_USER_ID");
    if (c.env_space) setenv("ZEPHOL_SPACE_ID", c.env_space, 1); else unsetenv("ZEPHOL_SPACE_ID");

    ojson loaded = load_config();
    // Lists the keys in the order default_config sets them. Assigning to an existing key below
    // keeps its place, so comparing the dumps also checks the order.
    ojson expected = ojson::parse(R"({"user_id":"","user_name":"","user_email":"",
        "default_space_id":"","active_space_id":"","agent_id":"zephol/0.3","remotes":{},
        "auto_sync":true})");
    expected["user_id"] = c.user_id;
    expected["user_name"] = c.user_name;
    expected["user_email"] = c.user_email;
    expected["default_space_id"] = c.space;
    expected["active_space_id"] = c.space;
    EXPECT_EQ(loaded.dump(), expected.dump());  // key order included
    EXPECT_EQ(file().dump(), expected.dump());
    // Later loads read the file: a changed environment no longer matters.
    setenv("ZEPHOL_USER_ID", "someone-else", 1);
    EXPECT_EQ(get_user_identity().user_id, c.user_id);
    EXPECT_EQ(get_active_space(), c.space);
  }
}

TEST_F(ConfigTest, FileIsTwoSpaceJsonWithUtf8AndPrivatePermissions) {
  // Empty arguments leave their keys alone, but the call still creates the file and writes it
  // back.
  set_user_identity("", "김민수", "", "");
  std::string text = *read_file(paths().config_path);
  EXPECT_NE(text.find("\n  \"user_name\": \"김민수\",\n"), std::string::npos) << text;
  struct stat st;
  ASSERT_EQ(::stat(paths().config_path.c_str(), &st), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(paths().data_root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ConfigTest, AbsentKeysAreFilledOnReadAndWrittenByTheNextChange) {
  write_settings(R"({"user_id": "ann", "user_name": null, "default_space_id": "work"})");
  UserIdentity id = get_user_identity();
  EXPECT_EQ(id.agent_id, "zephol/0.3");
  EXPECT_EQ(id.user_email, kPlaceholderEmail);
  EXPECT_EQ(id.user_name, "");  // present but null is left as it is
  // The text has no active_space_id, so the default space is used.
  EXPECT_EQ(get_active_space(), "work");
  EXPECT_FALSE(file().contains("agent_id"));

  // Any change writes back the whole loaded object, so the keys filled in memory reach the file
  // here. The null user_name counts as present and stays null.
  set_active_space("other");
  ojson f = file();
  EXPECT_EQ(f["agent_id"], "zephol/0.3");
  EXPECT_TRUE(f["user_name"].is_null());
  EXPECT_EQ(f["active_space_id"], "other");
  EXPECT_EQ(get_active_space(), "other");
}

TEST_F(ConfigTest, IdentityAndRemotesChangeOnlyWhatTheyName) {
  set_user_identity("ann", "", "ann@example.org", "");
  UserIdentity id = get_user_identity();
  EXPECT_EQ(id.user_id, "ann");
  // The empty name argument left the default from the git identity in place.
  EXPECT_EQ(id.user_name, "Test User");
  EXPECT_EQ(id.user_email, "ann@example.org");
  EXPECT_EQ(id.agent_id, "zephol/0.3");
  EXPECT_EQ(id.to_json().dump(),
            R"({"user_id":"ann","user_name":"Test User","user_email":"ann@example.org","agent_id":"zephol/0.3"})");

  EXPECT_EQ(get_remote("demo/sandbox"), "");
  set_remote("demo/sandbox", "file:///tmp/remote.git");
  set_remote("work", "https://example.org/work.git");
  EXPECT_EQ(get_remote("demo/sandbox"), "file:///tmp/remote.git");
  remove_remote("demo/sandbox");
  EXPECT_EQ(list_remotes().dump(), R"({"work":"https://example.org/work.git"})");
}

// A damaged settings file is named with what is wrong and never rewritten. Everything
// that reads or changes the settings fails, except the identity, which a commit or a
// read of a space needs: it is the one a first start would choose.
TEST_F(ConfigTest, InvalidFileFailsEveryOperationAndIsLeftAlone) {
  struct Case {
    std::string text, fault;
  };
  // An empty file counts as damaged, not as missing, so no defaults replace it. The nested case
  // opens 600 arrays; the 513th bracket is the first past 512 levels, hence byte 513.
  const std::vector<Case> cases = {
      {"{not json", " is not valid JSON (parse error at line 1, column 3: syntax error"},
      {"", " is not valid JSON (parse error at line 1, column 1: syntax error"},
      {std::string(600, '[') + std::string(600, ']'),
       " is not valid JSON (parse error at byte 513: nesting deeper than 512 levels)"},
      {"[1, 2]", " holds a JSON array, not an object."},
  };
  const std::string named = "config.json: " + paths().config_path.string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    write_settings(c.text);
    // The setters fail as well, because they load the file before writing, and the error leaves
    // them before anything is written.
    for (auto op : std::vector<std::function<void()>>{
             [] { load_config(); }, [] { get_active_space(); }, [] { set_active_space("x"); },
             [] { get_remote("x"); }, [] { set_remote("x", "y"); },
             [] { set_user_identity("u", "", "", ""); }}) {
      std::string message = testing::error_of(op);
      // rfind with position 0 matches only at the start, so this is a prefix test and the rest of
      // the parser's message may vary.
      EXPECT_EQ(message.rfind(named + c.fault, 0), 0u) << message;
      EXPECT_NE(message.find("The file was left as it is"), std::string::npos) << message;
    }
    // The fallback identity is built from the fixture's git values and is not saved, so the
    // damaged text must still be there afterwards.
    UserIdentity who = get_user_identity();
    EXPECT_EQ(who.user_id, "tester");
    EXPECT_EQ(who.user_name, "Test User");
    EXPECT_EQ(*read_file(paths().config_path), c.text);
  }
}

// Identity values end up in commit headers: a hand-edited line break or NUL reads as a
// blank, and the file keeps what the user wrote.
TEST_F(ConfigTest, IdentityValuesReadAsOneLine) {
  // In a raw string the backslashes reach the file as JSON escapes, and parsing turns them into a
  // real line break, NUL, tab and DEL. Inside a value they read as one blank; at the ends, as
  // around "bot", they vanish.
  const std::string text =
      R"({"user_id": "ann\nZCP-Type: forged", "user_name": "Ann\u0000Lee", "agent_id": "\tbot\u007f"})";
  write_settings(text);
  UserIdentity who = get_user_identity();
  EXPECT_EQ(who.user_id, "ann ZCP-Type: forged");
  EXPECT_EQ(who.user_name, "Ann Lee");
  EXPECT_EQ(who.agent_id, "bot");
  EXPECT_EQ(*read_file(paths().config_path), text);
}

// Each of the 120 remotes has its own name, so one lost update would lower the final count. The
// active space changes at i = 0, 5 and 10 in each thread, because a change to another key also
// rewrites the whole file and could drop remotes if it did not queue.
TEST_F(ConfigTest, ConcurrentChangesFromManyThreadsAreAllKept) {
  constexpr int kThreads = 8, kEach = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, as the loop changes it while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        set_remote("space-" + std::to_string(t) + "-" + std::to_string(i), "url");
        if (i % 5 == 0) set_active_space("space-" + std::to_string(t));
      }
    });
  }
  // All threads must finish before the count is read, and destroying a thread that is still
  // joinable would end the program.
  for (auto& th : threads) th.join();
  EXPECT_EQ(list_remotes().size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace zephol
