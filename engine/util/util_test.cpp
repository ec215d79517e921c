/*
 * Exercises the text, JSON, file and process helpers with literal inputs and exact expected
 * results. Each test stands alone; those that touch the disk put the process id in the name under
 * the temporary directory, so that parallel runs do not meet, and remove what they made at the
 * end. The lock tests cover both sides of FileLock: threads exclude each other, while one thread
 * may take the same lock again.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

TEST(Text, TrimAndCase) {
  EXPECT_EQ(trim("  \t a b \n"), "a b");
  EXPECT_EQ(trim("\xE3\x80\x80x\xC2\xA0"), "x");  // ideographic space, no-break space
  EXPECT_EQ(lower_unicode("ÄBC Straße"), "äbc straße");
  EXPECT_EQ(utf8_length("한국어"), 3u);
  EXPECT_FALSE(is_valid_utf8("\xff\xfe"));
  EXPECT_EQ(sanitize_utf8("a\xff"), "a\xEF\xBF\xBD");
  EXPECT_TRUE(is_truthy(" Yes "));
  EXPECT_FALSE(is_truthy("no"));
}

TEST(Json, ObjectMemberTextsAreExactAndOnlyForValidObjects) {
  // Keys come back unescaped, values as the exact source bytes without the white space around
  // them. The brackets, the escaped quote and the comma inside strings would end a member early if
  // the scan did not track strings.
  auto m = object_member_texts(
      R"( {"id":7, "r\u0065sult" : {"a":[1,"}]\"",{"b":null}]} ,"e":"x,y","n":-1.50e3,"t":true} )");
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->size(), 5u);
  EXPECT_EQ((*m)[0], (std::pair<std::string, std::string_view>{"id", "7"}));
  EXPECT_EQ((*m)[1].first, "result");
  EXPECT_EQ((*m)[1].second, R"({"a":[1,"}]\"",{"b":null}]})");
  EXPECT_EQ((*m)[2].second, R"("x,y")");
  EXPECT_EQ((*m)[3].second, "-1.50e3");
  EXPECT_EQ((*m)[4].second, "true");
  EXPECT_EQ(object_member_texts("{}")->size(), 0u);
  for (const char* bad : {"", "[1]", "\"x\"", "{\"a\":}", "{\"a\":1", "{\"a\":\"\xff\"}"})
    EXPECT_FALSE(object_member_texts(bad).has_value()) << bad;
}

TEST(Json, WritesUtf8NotEscapes) {
  json j = {{"name", "한국"}};
  EXPECT_EQ(dump_compact(j), "{\"name\":\"한국\"}");
  // ojson keeps insertion order, so "b" stays ahead of "a"; the file form is indented by two and
  // ends in a line break.
  EXPECT_EQ(dump_file(ojson{{"b", 1}, {"a", 2}}), "{\n  \"b\": 1,\n  \"a\": 2\n}\n");
}

TEST(Json, OutsideTextNestedTooDeepIsRefusedBeforeParsing) {
  auto nested = [](size_t depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
  };
  // At the limit it parses; one more level (or fifty thousand) is a parse error.
  EXPECT_TRUE(parse_json(nested(kMaxJsonDepth, "1")).is_array());
  for (size_t depth : {kMaxJsonDepth + 1, size_t{50000}}) {
    std::string text = nested(depth, "");
    // The result is the byte offset of the first bracket past the limit. The text is brackets from
    // offset 0, so kMaxJsonDepth of them fit and the next sits at offset kMaxJsonDepth.
    EXPECT_EQ(json_too_deep_at(text), kMaxJsonDepth);
    try {
      parse_json(text);
      ADD_FAILURE() << "accepted depth " << depth;
    } catch (const json::parse_error& e) {
      EXPECT_NE(std::string(e.what()).find("nesting deeper than 512 levels"), std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(parse_json_or_discarded(text).is_discarded());
    EXPECT_TRUE(parse_json_or_discarded<json>(text).is_discarded());
  }
  // Brackets inside strings (escaped quotes included) are text, not nesting.
  std::string brackets = "{\"a\": \"\\\"" + std::string(5000, '[') + "\"}";
  EXPECT_EQ(json_too_deep_at(brackets), std::string_view::npos);
  // The escaped quote decodes to one character, and 5000 brackets follow it: 5001.
  EXPECT_EQ(parse_json(brackets)["a"].get<std::string>().size(), 5001u);
  // A string that ends in an escaped backslash closes at its quote: what follows nests.
  std::string after = "[\"x\\\\\", " + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth + 1, ']');
  // The bracket at offset 0 is already one level, so the run after the 8 bytes passes the limit at
  // its kMaxJsonDepth-th bracket, one byte earlier than the run's length suggests.
  EXPECT_EQ(json_too_deep_at(after), 8 + kMaxJsonDepth - 1);  // 8 bytes before the run
  EXPECT_TRUE(parse_json_or_discarded(after).is_discarded());
  // Comments only where asked for, as the library's own parse.
  EXPECT_TRUE(parse_json_or_discarded("{} // note").is_discarded());
  EXPECT_TRUE(parse_json("{} // note", /*ignore_comments=*/true).is_object());
  // A quote or a bracket inside a comment neither hides the nesting after it nor counts.
  const std::string deep = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  // If the quote in the comment opened a string, the brackets after it would pass as text and
  // escape the count.
  EXPECT_TRUE(parse_json_or_discarded("// don't \"\n" + deep, /*ignore_comments=*/true).is_discarded());
  EXPECT_TRUE(parse_json_or_discarded("/* \" */" + deep, /*ignore_comments=*/true).is_discarded());
  const std::string at_limit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json("/* [[[ */ " + at_limit, /*ignore_comments=*/true).is_array());
}

TEST(Fs, AtomicWriteAndInside) {
  fs::path dir = fs::temp_directory_path() / ("zephol-util-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // Neither the directory nor "a" exists at this point, so the write has to create the parents
  // too.
  write_file_atomic(dir / "a" / "b.txt", "hello", 0600);
  EXPECT_EQ(*read_file(dir / "a" / "b.txt"), "hello");
  EXPECT_EQ(fs::status(dir / "a" / "b.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(read_file(dir / "missing").has_value());
  EXPECT_TRUE(path_is_inside(dir, dir / "x"));
  // A directory does not count as inside itself, and ".." is resolved before the comparison.
  EXPECT_FALSE(path_is_inside(dir, dir));
  EXPECT_FALSE(path_is_inside(dir, dir / ".." / "x"));
  fs::remove_all(dir);
}

TEST(Fs, LockSerialisesThreads) {
  fs::path lock = fs::temp_directory_path() / ("zephol-lock-" + std::to_string(::getpid()));
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        FileLock guard(lock);
        // The counter is a plain int, and the yield between read and write invites lost updates.
        // The total of 8 × 200 = 1600 is reached reliably only if the lock excludes threads of the
        // same process.
        int v = counter;
        std::this_thread::yield();
        counter = v + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 1600);
  fs::remove(lock);
}

TEST(Process, CapturesOutputExitAndTimeout) {
  // cat ends only at end of input, so this also needs the child's stdin to be closed after the
  // data.
  auto r = run_process({"sh", "-c", "cat; echo err >&2; exit 3"}, {.stdin_data = "in"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.out, "in");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.exit_code, 3);
  auto slow = run_process({"sleep", "5"}, {.timeout = std::chrono::milliseconds(200)});
  EXPECT_TRUE(slow.timed_out);
  // A program that cannot be found is reported through `started`, not by an exception.
  auto missing = run_process({"no-such-program-zephol"});
  EXPECT_FALSE(missing.started);
  auto env = run_process({"sh", "-c", "printf %s \"$ZX\""}, {.env = {{"ZX", "v"}}});
  EXPECT_EQ(env.out, "v");
}

}  // namespace
}  // namespace zephol

namespace zephol {
namespace {
TEST(Fs, LockIsReentrantWithinAThread) {
  fs::path lock = fs::temp_directory_path() / ("zephol-relock-" + std::to_string(::getpid()));
  {
    FileLock outer(lock);
    FileLock inner(lock);  // must not deadlock
  }
  FileLock again(lock);  // released fully
  fs::remove(lock);
}
}  // namespace
}  // namespace zephol
