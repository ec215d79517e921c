// The remote bridge methods over a bare repository reached by file://.
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "handlers/methods_test_fixture.h"
#include "util/error.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;
using testing::git;

class RemoteMethodsTest : public testing::MethodsTest {
 protected:
  // An empty bare repository whose default branch is the one new spaces use.
  std::string bare_remote(const std::string& name, const std::string& branch) {
    fs::path path = data_env->scratch() / name;
    // Running git init over an existing repository keeps its refs, so anything left under this
    // name is removed first to make the remote really empty.
    fs::remove_all(path);
    fs::create_directories(path);
    git(path, {"init", "-q", "--bare", "-b", branch});
    return "file://" + path.string();
  }
};

TEST_F(RemoteMethodsTest, AttachPushesFirstThenCloneAndSyncShareWork) {
  MemoryRepository a = MemoryRepository::create("team/a", "A", "ann");
  std::string url = bare_remote("attach.git", a.current_branch());

  // Attaching to an empty remote still reports a fetch, and then makes the first push, so the
  // status right after is already up to date.
  ojson attached = call("space.attach_remote", {{"space_id", "team/a"}, {"git_url", url}});
  EXPECT_EQ(attached["added"]["fetched"], true);
  EXPECT_EQ(attached["added"]["remote"], url);
  EXPECT_EQ(attached["first_push"]["status"], "ok") << attached;
  EXPECT_EQ(call("space.remote_status", {{"space_id", "team/a"}})["status"], "up_to_date");

  // The same remote is cloned under a second local id. The reply and the path follow that id and
  // not the `name` parameter, and the clone becomes the active space.
  ojson cloned = call("space.clone_remote", {{"space_id", "team/b"}, {"git_url", url},
                                             {"name", "ignored"}});
  EXPECT_EQ(cloned["space_id"], "team/b");
  EXPECT_EQ(cloned["path"], space_dir("team/b").string());
  EXPECT_EQ(get_active_space(), "team/b");

  // Joining again changes nothing but the active space, whatever the URL says.
  set_active_space("team/a");
  EXPECT_EQ(call("space.clone_remote", {{"space_id", "team/b"}, {"git_url", "ext::sh -c x"}}),
            (ojson{{"space_id", "team/b"}, {"already_joined", true}}));
  EXPECT_EQ(get_active_space(), "team/b");

  // The round trip: b commits and syncs, then a's remote.sync pulls. The file appearing in a's
  // directory at the end shows that the work really travelled through the remote.
  MemoryRepository b("team/b");
  b.write("notes/b.md", "from b\n");
  b.commit("note from b");
  ojson synced = call("space.git_sync", {{"space_id", "team/b"}});
  EXPECT_EQ(synced["status"], "ok") << synced;

  ojson both = call("remote.sync", {{"space_id", "team/a"}});
  EXPECT_EQ(both["pull"]["status"], "ok") << both;
  EXPECT_EQ(both["push"]["status"], "ok");
  EXPECT_TRUE(fs::exists(a.dir() / "notes/b.md"));
}

// A space that was never attached is a normal state: each method answers with a status instead of
// failing, and remote.sync does so for both halves.
TEST_F(RemoteMethodsTest, SpacesWithoutARemoteReportNoRemote) {
  MemoryRepository::create("solo", "Solo", "ann");
  set_active_space("solo");
  ojson synced = call("remote.sync");  // the active space
  EXPECT_EQ(synced["pull"]["status"], "no_remote");
  EXPECT_EQ(synced["push"]["status"], "no_remote");
  EXPECT_EQ(call("space.git_sync", {{"space_id", "solo"}})["status"], "no_remote");
  EXPECT_EQ(call("space.remote_status", {{"space_id", "solo"}}), (ojson{{"status", "no_remote"}}));
}

TEST_F(RemoteMethodsTest, FailuresCarryTheirPrefixes) {
  MemoryRepository::create("team/c", "C", "ann");
  struct Case {
    std::string method;
    ojson params;
    std::string message;  // prefix of the failure text
  };
  // The cases cover missing and blank parameters, refused URLs and missing spaces. The doubled
  // "clone failed: " arises because the handler puts its prefix before a message that already has
  // one. The last case has no prefix, as remote.sync opens the space before any guarded step.
  for (const Case& c : std::vector<Case>{
           {"space.attach_remote", {{"space_id", "team/c"}}, "space_id and git_url are required"},
           {"space.attach_remote", {{"space_id", ""}, {"git_url", "file:///x"}},
            "space_id and git_url are required"},
           {"space.clone_remote", {{"git_url", "file:///x"}}, "space_id and git_url are required"},
           {"space.git_sync", ojson::object(), "space_id is required"},
           {"space.remote_status", {{"space_id", " "}}, "space_id is required"},
           {"space.attach_remote", {{"space_id", "team/c"}, {"git_url", "ext::sh -c id"}},
            "add_remote failed: Refused git URL: "},
           {"space.attach_remote", {{"space_id", "ghost"}, {"git_url", "file:///x.git"}},
            "add_remote failed: Space 'ghost' not found — create it first."},
           {"space.clone_remote", {{"space_id", "team/d"}, {"git_url", "--upload-pack=id"}},
            "clone failed: Refused git URL: "},
           {"space.clone_remote",
            {{"space_id", "team/d"}, {"git_url", "file:///nowhere/missing.git"}},
            "clone failed: clone failed: "},
           {"remote.sync", {{"space_id", "ghost"}}, "Space 'ghost' not found."},
       }) {
    std::string message = failure(c.method, c.params);
    // `rfind` with start position 0 can match only at the beginning, so this is a prefix check;
    // the rest of the message may come from git and vary.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.method << ": " << message;
  }
  // Gives "ghost" a configured remote but no repository. Syncing then fails with the missing
  // space, while the status method reports the same situation as an ordinary answer.
  set_remote("ghost", "file:///x.git");
  EXPECT_EQ(failure("space.git_sync", {{"space_id", "ghost"}}),
            "sync failed: Space 'ghost' not found");
  EXPECT_EQ(call("space.remote_status", {{"space_id", "ghost"}}), (ojson{{"status", "no_space"}}));
  // Failed clones must leave no directory behind, because its mere existence would make the next
  // attempt answer `already_joined`.
  EXPECT_FALSE(fs::exists(space_dir("team/d")));
  // A refused URL must not be recorded as the space's remote either.
  EXPECT_EQ(get_remote("team/c"), "");
}

}  // namespace
}  // namespace zephol
