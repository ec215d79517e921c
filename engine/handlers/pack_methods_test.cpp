/*
 * Runs the pack methods end to end on real files: spaces are exported, some packs are altered
 * through SQL or built by hand, and the results are verified, previewed or imported as new spaces.
 * The tests share one data root, so SetUp clears spaces, settings and packs, and TearDown removes
 * the scratch folder. Refused imports are checked twice, by the error they raise and by the
 * absence of any new space folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "service/soul_packs.h"
#include "store/pack.h"
#include "store/sqlite.h"
#include "util/error.h"
#include "util/fs.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;
using Ids = std::vector<std::string>;

class PackMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_env->forget_spaces();
    data_env->forget_settings();
    // Exports without an out_path land in the packs folder, and the listing test counts what it
    // finds there, so leftovers would break it.
    fs::remove_all(data_env->data_root() / "packs");
    fs::create_directories(scratch());
    register_all_methods(registry_);
  }
  void TearDown() override { fs::remove_all(scratch()); }
  fs::path scratch() const { return data_env->scratch(); }
  ojson call(const std::string& method, ojson params) {
    return registry_.dispatch(method, params);
  }
  // Creates a space with two documents, commits it and returns the path of its exported pack. The
  // seed becomes shard_0 and the inbox note the second shard, so a seed naming one entity gives a
  // pack of two shards and two entities. The id must not be in use yet in the same test.
  std::string export_space(const std::string& id, const std::string& seed) {
    MemoryRepository repo = MemoryRepository::create(id, id, "tester");
    repo.write("notes.md", seed);
    repo.write("_mcp/inbox.md", "[[Second Doc]]\n>>what: from the inbox\n");
    repo.commit("seed");
    return call("pack.export", {{"space_id", id}})["path"].get<std::string>();
  }
  // Runs SQL against a pack file (as someone tampering with it would).
  static void tamper(const std::string& path, const char* sql) {
    sqlite::Database::open(path)->exec(sql);
  }
  // A pack holding exactly these source rows (shard id, content).
  std::string pack_with_shards(const std::vector<std::pair<std::string, std::string>>& shards,
                               const std::string& file = "crafted__20250101-000000.zepholpack") {
    std::string path = (scratch() / file).string();
    auto pack = ZepholPack::create(path, {{"name", "Crafted"}});
    MaterializeOptions options;
    options.shards = shards;
    // The merged graph is left empty on purpose: the import tests depend on the source rows alone.
    pack->materialize(ZMDDocument{}, options);
    // The pack is closed before its path is returned, so the caller can open, alter or copy a
    // finished file.
    pack->close();
    return path;
  }
  Ids space_dirs() {
    Ids out;
    // With an error code a missing folder gives an empty list instead of an exception. The names
    // are sorted because directory order is unspecified.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(paths().repos_base, ec))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  Registry registry_;
};

TEST_F(PackMethodsTest, ExportListPreviewVerify) {
  std::string path = export_space("demo/sandbox", "[[Kettle]]\n>>what: boils water\n");
  fs::path p(path);
  EXPECT_EQ(p.parent_path(), paths().packs_dir);
  // The slash in the space id becomes an underscore, so the id cannot create a subfolder; eight
  // date digits and six time digits follow.
  EXPECT_TRUE(std::regex_match(p.filename().string(),
                               std::regex(R"(demo_sandbox__\d{8}-\d{6}\.zepholpack)")));
  ojson seal = call("pack.verify", {{"path", path}});
  EXPECT_EQ(seal["signed"], true);
  EXPECT_EQ(seal["valid"], true);
  EXPECT_EQ(seal["signed_by"].get<std::string>().size(), 16u);

  write_file_atomic(paths().packs_dir / "broken.zepholpack", "not a pack at all");
  ojson list = call("pack.list", ojson::object());
  ASSERT_EQ(list["packs"].size(), 1u);  // the broken file is left out silently
  EXPECT_EQ(list["packs"][0]["name"], "demo/sandbox");
  // The two entities are Kettle from the seed and Second Doc from the inbox note.
  EXPECT_EQ(list["packs"][0]["stats"]["entities"], 2);

  ojson preview = call("pack.preview", {{"path", path}});
  EXPECT_EQ(preview["namespace"], "demo_sandbox");
  EXPECT_EQ(preview["graph"]["entity_fields"]["kettle"]["what"], "boils water");
}

// Each case exports a new pack, applies one SQL change and verifies it. Only changes to source
// content or to the signature itself may break the seal; stored row order and the derived entities
// table may not. The first case is the control: opening the file and running a harmless query
// leaves it valid.
TEST_F(PackMethodsTest, SignatureCoversSourceRowsOnly) {
  struct Case {
    const char* name;
    const char* sql;
    bool is_signed, valid;
  };
  const std::vector<Case> cases = {
      {"untouched", "SELECT 1", true, true},
      {"one source row changed",
       "UPDATE zmd_source SET content = content || ' ' WHERE shard_id = 'shard_0'", true, false},
      {"rows reordered",
       "CREATE TABLE t AS SELECT * FROM zmd_source ORDER BY shard_id DESC;"
       "DELETE FROM zmd_source; INSERT INTO zmd_source SELECT * FROM t; DROP TABLE t; VACUUM;",
       true, true},
      {"entities rewritten", "DELETE FROM entities", true, true},
      {"malformed signature", "UPDATE manifest SET value = 'zz' WHERE key = 'signature'", true,
       false},
      {"unsigned", "DELETE FROM manifest WHERE key IN ('author_pubkey', 'signature')", false,
       false},
  };
  for (const auto& c : cases) {
    // c is a reference into the vector, so the subtraction gives its index and the ids run from
    // s-0 to s-5. They must differ because spaces are cleared between tests, not between cases.
    std::string path = export_space(std::string("s-") + std::to_string(&c - &cases[0]),
                                    "[[Kettle]]\n>>what: boils water\n");
    tamper(path, c.sql);
    ojson seal = call("pack.verify", {{"path", path}});
    EXPECT_EQ(seal["signed"], c.is_signed) << c.name;
    EXPECT_EQ(seal["valid"], c.valid) << c.name;
    // A malformed signature still counts as signed and still names a signer; signed_by is null
    // only when the signature rows are gone.
    EXPECT_EQ(seal["signed_by"].is_null(), !c.is_signed) << c.name;
  }
}

TEST_F(PackMethodsTest, SecretFieldsNeverReachThePackFile) {
  const std::string secret = "correct-horse-battery-staple";
  const std::string masked = "4111-1111-1111-1111";
  MemoryRepository repo = MemoryRepository::create("private", "private", "tester");
  repo.write("people/ann.md", "[[@Ann]]\n>>password: " + secret + "\n>>card: " + masked +
                                  "\n>>role: lead\n");
  repo.write("_mcp/inbox.md", "[[@Ann]]\n  >>password: " + secret + "\n");
  // The visibility markers sit in a different document from the values they govern, so hiding has
  // to work across the whole space, not file by file.
  repo.write("_registry/edits.md",
             "_2025-03-02 09:15:00 UTC_\n[[@Ann]]\n  >>_visibility_password: secret\n"
             ">>_visibility_card: masked\n");
  repo.commit("seed");
  std::string path = call("pack.export", {{"space_id", "private"}})["path"].get<std::string>();
  // The raw bytes are searched rather than the tables, because SQLite can leave deleted text in
  // free pages that no query would show.
  std::string bytes = read_file(path).value_or("");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find(secret), std::string::npos);
  EXPECT_EQ(bytes.find(masked), std::string::npos);
  EXPECT_EQ(bytes.find("_visibility_"), std::string::npos);
  ojson fields = call("pack.preview", {{"path", path}})["graph"]["entity_fields"]["ann"];
  EXPECT_EQ(fields["role"], "lead");
  // A masked field stays as three bullets, while a secret field disappears along with its name.
  EXPECT_EQ(fields["card"], "\u2022\u2022\u2022");
  EXPECT_FALSE(fields.contains("password"));
  // Verification reads the rows in the file, so the signature must have been made over the text
  // after hiding.
  EXPECT_EQ(call("pack.verify", {{"path", path}})["valid"], true);
}

TEST_F(PackMethodsTest, OutPathStartsFromAFreshFile) {
  MemoryRepository repo = MemoryRepository::create("fresh", "fresh", "tester");
  repo.write("a.md", "[[Only]]\n");
  repo.commit("seed");
  std::string old = pack_with_shards({{"shard_7", "[[Stale]]\n"}}, "old.zepholpack");
  fs::path out = scratch() / "deep" / "er" / "mine.zepholpack";
  fs::create_directories(out.parent_path());
  // A real pack with its own shard already sits at the target. One entity and one shard after the
  // export show that nothing of it was kept or merged.
  fs::copy_file(old, out);
  ojson r = call("pack.export", {{"space_id", "fresh"}, {"out_path", out.string()}});
  EXPECT_EQ(r["filename"], "mine.zepholpack");
  EXPECT_EQ(r["stats"]["entities"], 1);
  ojson imported = call("pack.import_as_space", {{"path", out.string()}});
  EXPECT_EQ(imported["shards"], 1);
  EXPECT_EQ(imported["seal"]["valid"], true);
}

TEST_F(PackMethodsTest, ImportMountsSourcesAsANewSpace) {
  std::string path = export_space("Team Notes", "[[Kettle]]\n>>what: boils water\n");
  ojson first = call("pack.import_as_space", {{"path", path}});
  EXPECT_EQ(first["space_id"], "soul-team-notes");
  EXPECT_EQ(first["name"], "Team Notes");
  EXPECT_EQ(first["shards"], 2);
  EXPECT_EQ(first["seal"]["valid"], true);
  // Importing the same pack again never reuses the first space: the taken id gets the suffix -2.
  ojson second = call("pack.import_as_space", {{"path", path}});
  EXPECT_EQ(second["space_id"], "soul-team-notes-2");
  MemoryRepository soul = MemoryRepository::open("soul-team-notes");
  EXPECT_EQ(soul.read("soul/shard_0.md").value_or(""), "[[Kettle]]\n>>what: boils water\n");
  auto log = soul.log(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].subject, "Mount soul: Team Notes");
  EXPECT_EQ(log[0].header("ZCP-Type").value_or(""), "context_init");
  EXPECT_NE(log[0].body.find("— 2 source documents."), std::string::npos);
  // Mounting a pack must not switch the user's active space.
  EXPECT_NE(get_active_space(), "soul-team-notes");
  // A wanted id is used without the soul- prefix. Spaces and the trailing "!! " become dashes,
  // outer dashes are trimmed and the rest is lower-cased, giving mind-of-민수.
  EXPECT_EQ(call("pack.import_as_space", {{"path", path}, {"space_id", "  Mind of 민수!! "}})
                ["space_id"],
            "mind-of-민수");
}

// A pack's name becomes commit subjects: a line break in it must not forge a header.
TEST_F(PackMethodsTest, ImportReadsAPacksNameAsOneLine) {
  std::string path = pack_with_shards({{"shard_0", "[[Kettle]]\n"}}, "forged.zepholpack");
  // char(10) puts a real line break into the stored name, so the second line would read as a
  // commit header if it reached a subject unchanged.
  tamper(path, "UPDATE manifest SET value = 'Evil' || char(10) || 'ZCP-Author: mallory' "
               "WHERE key = 'name'");
  ojson r = call("pack.import_as_space", {{"path", path}});
  EXPECT_EQ(r["name"], "Evil ZCP-Author: mallory");
  // The log is read past the newest commit, because the name could also reach the commit that
  // creates the space.
  for (const auto& record : MemoryRepository::open(r["space_id"].get<std::string>()).log(5)) {
    EXPECT_NE(record.header("ZCP-Author").value_or(""), "mallory") << record.subject;
    EXPECT_EQ(record.subject.find('\n'), std::string::npos);
  }
}

TEST_F(PackMethodsTest, ShardsAreWrittenInNumericOrder) {
  // The sort keys are 10, 2, 1, 0 and 2: notes has no number and goes first, and shard_2 stays
  // ahead of x_2 because ties keep their given order. A plain text sort would put shard_10 before
  // shard_2.
  auto rows = shards_in_mount_order({{"shard_10", "c"}, {"shard_2", "b"}, {"shard_1", "a"},
                                     {"notes", "z"}, {"x_2", "b2"}});
  Ids order;
  for (const auto& r : rows) order.push_back(r.first);
  EXPECT_EQ(order, (Ids{"notes", "shard_1", "shard_2", "x_2", "shard_10"}));
  std::string path = pack_with_shards({{"shard_10", "[[Ten]]\n"}, {"shard_2", "[[Two]]\n"}});
  ojson r = call("pack.import_as_space", {{"path", path}});
  MemoryRepository soul = MemoryRepository::open(r["space_id"].get<std::string>());
  EXPECT_EQ(soul.read("soul/shard_10.md").value_or(""), "[[Ten]]\n");
  EXPECT_EQ(soul.read("soul/shard_2.md").value_or(""), "[[Two]]\n");
}

TEST_F(PackMethodsTest, HostileShardIdsAreRefusedWithNothingWritten) {
  const std::vector<std::string> hostile = {
      "../../escape", "a/b", "/etc/passwd", std::string("x\0y", 3), "..", ".git/hooks/x",
      ".git", "a\\b", "", "line\nbreak"};
  for (const std::string& id : hostile) {
    EXPECT_FALSE(safe_shard_id(id)) << id;
    fs::remove_all(scratch());
    fs::create_directories(scratch());
    // The good shard comes first, so an import that wrote rows while still checking them would
    // leave a space behind and fail the check below.
    std::string path = pack_with_shards({{"shard_0", "[[Fine]]\n"}, {id, "[[Evil]]\n"}});
    EXPECT_THROW(call("pack.import_as_space", {{"path", path}}), Error) << id;
    EXPECT_EQ(space_dirs(), Ids{}) << id;
    // From <space>/soul/, the id ../../escape would resolve to escape.md directly under the
    // repositories folder, so that is where a stray file would appear.
    EXPECT_FALSE(fs::exists(paths().repos_base / "escape.md"));
  }
  // Spaces, letters outside ASCII and a single inner dot are allowed, so the check must not shrink
  // to plain ASCII names.
  for (const std::string id : {"shard_0", "notes", "Ünïcode 메모", "a.b"})
    EXPECT_TRUE(safe_shard_id(id)) << id;
}

TEST_F(PackMethodsTest, ForeignFilesFailCleanly) {
  fs::path missing = scratch() / "missing.zepholpack";
  for (const char* method : {"pack.verify", "pack.import_as_space"}) {
    try {
      call(method, {{"path", missing.string()}});
      ADD_FAILURE() << method;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), missing.string());
    }
  }
  EXPECT_THROW(call("pack.preview", {{"path", missing.string()}}), Error);
  // SQLite creates a missing file by default when opening it, so reading a wrong path must not
  // leave an empty database there.
  EXPECT_FALSE(fs::exists(missing));

  fs::path junk = scratch() / "junk.zepholpack";
  write_file_atomic(junk, std::string(8192, 'j'));
  for (const char* method : {"pack.verify", "pack.preview", "pack.import_as_space"}) {
    try {
      call(method, {{"path", junk.string()}});
      ADD_FAILURE() << method;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
  }
  // This is a well-formed pack without source rows: it opens normally, and the import itself has
  // to refuse it.
  std::string empty = pack_with_shards({}, "empty.zepholpack");
  try {
    call("pack.import_as_space", {{"path", empty}});
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("carries no ZMD source"), std::string::npos);
  }
  EXPECT_EQ(space_dirs(), Ids{});
}

}  // namespace
}  // namespace zephol
