// Parameters of the wrong JSON type are refused, naming the parameter, before a method
// writes anything: `space.create` with a space_id of 12 must not create a space "12".
// One table over the methods that write (and a few numbers), every wrong kind of value.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/memory_repository.h"
#include "handlers/methods_test_fixture.h"
#include "util/fs.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;

// Every file under the data root and the home folder's .zephol, with its content; lock
// files (which a refused call may create empty) and the retrieval index cache (which a
// search builds before reading its other parameters) are left out.
std::map<std::string, std::string> snapshot() {
  // Keyed by full path, so comparing two snapshots shows files that were added, removed or
  // changed.
  std::map<std::string, std::string> files;
  for (const fs::path& base : {data_env->data_root(), data_env->home() / ".zephol"}) {
    std::error_code ec;
    if (!fs::exists(base, ec)) continue;
    // The error code forms keep a folder that cannot be read from throwing; on such an error the
    // iterator becomes the end iterator and the walk of that base stops.
    for (fs::recursive_directory_iterator it(base, ec), end; it != end; it.increment(ec)) {
      if (it->is_directory() && it->path() == data_env->data_root() / "index") {
        // Keeps the walk from going down into the index folder. It has to come before the loop's
        // increment, which is what would enter it.
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file() || it->path().extension() == ".lock") continue;
      // A file that cannot be read still gets an entry, so its appearance or removal is noticed.
      files[it->path().string()] = read_file(it->path()).value_or("(unreadable)");
    }
  }
  return files;
}

// Adds nothing to the base; it gives these tests a suite name of their own while keeping the
// offline model setup and the full registry.
class ParamTypesTest : public testing::MethodsTest {};

TEST_F(ParamTypesTest, WrongJsonTypesFailNamingTheParameterAndWriteNothing) {
  // Sets up what the cases act on: a space, an entity Atlas and one queued proposal. Without them
  // a call could fail because its target is missing, and the parameter's type would not be what is
  // tested.
  call("space.create", {{"space_id", "team/notes"}});
  call("space.commit", {{"space_id", "team/notes"}, {"subject", "seed"}, {"body", "[[Atlas]]\n"}});
  call("crystallization.propose",
       {{"space_id", "team/notes"}, {"type", "note"}, {"title", "Queued"}});
  const std::string queued_id = call("crystallization.list", {{"space_id", "team/notes"}})["items"][0]["id"];

  struct Case {
    std::string method;
    ojson params;       // a call that would write with a valid value in `key`
    std::string key;
    std::string kind;   // "text", "an object", "an array", "a number"
  };
  const ojson space = {{"space_id", "team/notes"}};
  // Copies the common space_id and lays the extra keys over it; a key present in both takes the
  // extra value.
  auto with = [&](ojson extra) {
    ojson p = space;
    p.update(extra);
    return p;
  };
  // The key under test need not be in params, as with "name" for space.create: the loop below puts
  // it there. The other parameters are valid, so the wrong type is the only reason to refuse the
  // call.
  const std::vector<Case> cases = {
      {"space.create", {{"space_id", "new"}}, "space_id", "text"},
      {"space.create", {{"space_id", "new"}}, "name", "text"},
      {"config.set_active_space", {{"space_id", "team/notes"}}, "space_id", "text"},
      {"space.delete", with({{"confirm_name", "team/notes"}}), "space_id", "text"},
      {"space.delete", with({{"confirm_name", "team/notes"}}), "confirm_name", "text"},
      {"space.checkout", with({{"branch", "side"}}), "branch", "text"},
      {"space.merge", with({{"from_branch", "side"}}), "from_branch", "text"},
      {"space.branch_create", with({{"name", "side"}}), "name", "text"},
      {"space.branch_create", with({{"name", "side"}, {"at_sha", "HEAD"}}), "at_sha", "text"},
      {"space.commit", with({{"subject", "s"}, {"body", "[[B]]"}}), "space_id", "text"},
      {"space.commit", with({{"subject", "s"}, {"body", "[[B]]"}}), "subject", "text"},
      {"space.commit", with({{"subject", "s"}, {"body", "[[B]]"}}), "body", "text"},
      {"space.commit_structured", with({{"entity", "E"}}), "entity", "text"},
      {"space.commit_structured", with({{"entity", "E"}, {"type", "idea"}}), "type", "text"},
      {"space.commit_structured", with({{"entity", "E"}, {"body", "b"}}), "body", "text"},
      {"space.commit_structured", with({{"entity", "E"}, {"fields", {{"k", "v"}}}}), "fields", "an object"},
      {"space.commit_structured", with({{"entity", "E"}, {"parents", ojson::array()}}), "parents", "an array"},
      {"graph.merge_entities", with({{"canonical", "Atlas"}, {"duplicate", "Atlas 2"}}), "canonical", "text"},
      {"graph.merge_entities", with({{"canonical", "Atlas"}, {"duplicate", "Atlas 2"}}), "duplicate", "text"},
      {"crystallization.propose", with({{"type", "note"}, {"title", "T"}}), "space_id", "text"},
      {"crystallization.propose", with({{"type", "note"}, {"title", "T"}}), "title", "text"},
      {"crystallization.propose", with({{"type", "note"}, {"title", "T"}}), "type", "text"},
      {"crystallization.propose", with({{"type", "note"}, {"title", "T"}, {"body", "b"}}), "body", "text"},
      {"crystallization.propose", with({{"type", "note"}, {"title", "T"}, {"parents", ojson::array()}}), "parents", "an array"},
      {"crystallization.reject", with({{"id", queued_id}}), "id", "text"},
      {"crystallization.confirm", with({{"id", queued_id}}), "id", "text"},
      {"crystallization.confirm", with({{"id", queued_id}, {"edits", ojson::object()}}), "edits", "an object"},
      {"crystallization.confirm", with({{"id", queued_id}, {"merge_into", "Atlas"}}), "merge_into", "text"},
      {"pack.export", with({{"out_path", (data_env->scratch() / "p.zepholpack").string()}}), "out_path", "text"},
      {"invite.create", with({{"out_path", (data_env->scratch() / "i.zepholinvite").string()}}), "out_path", "text"},
      {"ai.set_key", {{"key", "sk-test"}}, "key", "text"},
      {"semantic.set_model", {{"mode", "max"}}, "mode", "text"},
      {"space.attach_remote", with({{"git_url", "file:///nowhere"}}), "git_url", "text"},
      {"space.clone_remote", {{"space_id", "cloned"}, {"git_url", "file:///nowhere"}}, "space_id", "text"},
      {"connect.inject", {{"tool_name", "cursor"}}, "tool_name", "text"},
      // Text where a number is expected.
      {"space.log", space, "limit", "a number"},
      {"graph.decision_chain", space, "limit", "a number"},
      {"graph.find", with({{"query", "atlas"}}), "k", "a number"},
  };
  // Each list holds JSON types other than the wanted one. Null is left out, because for an
  // optional parameter it can count as absent; the required ones are tried with null after the
  // loop.
  const std::vector<ojson> wrong_text = {12, 1.5, true, ojson{{"a", 1}}, ojson::array({"x"})};
  const std::vector<ojson> wrong_object = {"text", 12, true, ojson::array({"x"})};
  const std::vector<ojson> wrong_array = {"text", 12, false, ojson{{"role", "closes"}}};
  // The text "5" belongs here as well: text that looks like a number is not converted.
  const std::vector<ojson> wrong_number = {"5", "many", true, ojson::object(), ojson::array()};

  // Taken after the setup calls, so their files belong to the baseline and only the refused calls
  // can make a difference.
  const auto before = snapshot();
  for (const Case& c : cases) {
    // All four lists have the same type, so the reference binds to the chosen one without a copy.
    // A kind that matches none of the three texts is treated as a number.
    const auto& values = c.kind == "text"       ? wrong_text
                         : c.kind == "an object" ? wrong_object
                         : c.kind == "an array"  ? wrong_array
                                                 : wrong_number;
    for (const ojson& value : values) {
      // A fresh copy for each value, so the table's params stay as they were written.
      ojson params = c.params;
      params[c.key] = value;
      const std::string what = c.method + " " + c.key + "=" + value.dump();
      const std::string error = failure(c.method, params);
      // rfind with position 0 returns 0 only when the text starts with the prefix. For space_id
      // set to 12 the prefix is "'space_id' must be text, not ", and the name of the found type
      // after it is left open.
      EXPECT_EQ(error.rfind("'" + c.key + "' must be " + c.kind + ", not ", 0), 0u)
          << what << ": " << error;
    }
  }
  // A required text that is null is as wrong as a number.
  EXPECT_EQ(failure("space.create", {{"space_id", nullptr}}), "'space_id' must be text, not null");
  EXPECT_EQ(failure("config.set_active_space", {{"space_id", nullptr}}),
            "'space_id' must be text, not null");
  // A parent that is not an object, or whose target is not text.
  EXPECT_EQ(failure("space.commit_structured", with({{"entity", "E"}, {"parents", {1}}})),
            "'parents' must be an array of objects, not an array");
  // Here parents is an array with one object, so the outer check passes and the failure names the
  // inner field with a dotted path.
  EXPECT_EQ(failure("space.commit_structured",
                    with({{"entity", "E"}, {"parents", {{{"role", "closes"}, {"target", 7}}}}})),
            "'parents.target' must be text, not a number");
  // One comparison after all the calls is enough, because a file written by any of them would
  // still be there unless a later call removed it.
  EXPECT_EQ(snapshot(), before) << "a refused call wrote something";
  // The snapshot records regular files only, so an empty folder named after the number would
  // escape it; this looks for the folder itself.
  EXPECT_FALSE(fs::exists(data_env->data_root() / "repos" / "12"));
}

}  // namespace
}  // namespace zephol
