/*
 * Exercises the engine service through its public functions: a workspace with a mounted pack, the
 * routing of recall queries, redaction on export, the reuse of index files and the opening of
 * foreign packs. The workspace and routing tests share small documents written as headings with
 * ">>field: value" lines. Tests that need files work in a temporary directory of their own, and
 * several look past the returned values at inode numbers, raw bytes or manifest entries to see
 * what happened on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "service/engine_service.h"
#include "retrieval/word_encoder.h"
#include "service/workspace.h"
#include "support/testutil.h"
#include "util/error.h"
#include "util/fs.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;
using testing::TempDir;

// Keeps the order of the cards, so comparing with a list checks ranking as well as membership.
Ids ids(const RetrievalResult& r) {
  Ids out;
  for (const Card& c : r.cards) out.push_back(c.id);
  return out;
}

// A file that cannot be read gives "", in which no secret would be found either, so callers assert
// that the result is not empty first.
std::string bytes_of(const fs::path& p) { return read_file(p).value_or(""); }

// Pricing also exists in kTeam with another text, which shows the source that answered. Pick
// SQLite derives from Local First to give a why-chain, and Which sync serves as the open question.
const char* kBase =
    "[[Pricing]]\n>>what: flat monthly fee\n"
    "[[*Pick SQLite]]\n>>why: one file per space\n>>derived-from: [[Local First]]\n"
    "[[Local First]]\n>>what: data stays on the machine\n"
    "[[?Which sync]]\n>>what: how do spaces travel\n";
// The derived-from link stays inside this document, so both the card and its link target must gain
// the mount's prefix.
const char* kTeam =
    "[[Pricing]]\n>>what: usage based pricing\n>>derived-from: [[Market Study]]\n"
    "[[Market Study]]\n>>what: interviews with ten teams\n";

// The base source is built from text in memory, while the team source is a real pack file,
// exported first and then opened and mounted.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    export_pack({kTeam}, (dir_.path() / "team.zepholpack").string());
    ws_ = std::make_unique<Workspace>(index_from_contents({kBase}));
    ws_->mount(std::shared_ptr<ZepholPack>(
                   ZepholPack::open((dir_.path() / "team.zepholpack").string())),
               "team");
  }
  // Declared before ws_, because members are destroyed in reverse order: the workspace lets go of
  // its mounted pack before the directory object goes.
  TempDir dir_;
  std::unique_ptr<Workspace> ws_;
};

TEST_F(WorkspaceTest, FindConcatenatesBaseFirstAndTagsMountedCards) {
  RetrievalResult r = ws_->find("pricing", 5);
  // ASSERT rather than EXPECT, since the next lines index into the cards and would read past the
  // end.
  ASSERT_GE(r.cards.size(), 2u);
  EXPECT_EQ(r.cards[0].id, "pricing");
  EXPECT_EQ(r.cards[0].source, "vault");
  auto team = std::find_if(r.cards.begin(), r.cards.end(),
                           [](const Card& c) { return c.id == "team::pricing"; });
  ASSERT_NE(team, r.cards.end());
  EXPECT_EQ(team->source, "team");
  ASSERT_FALSE(team->stubs.empty());
  // The link target is prefixed like the card itself; a bare "market_study" would be looked up in
  // the base source, which has no such entry.
  EXPECT_EQ(team->stubs[0].target_id, "team::market_study");
  EXPECT_NE(team->to_text().find("·from team"), std::string::npos);
  EXPECT_EQ(r.meta["sources"], (ojson{"vault", "team"}));
  EXPECT_EQ(r.meta["op"], "find");
}

TEST_F(WorkspaceTest, RoutedOperationsFollowTheNamespace) {
  RetrievalResult why = ws_->recall_why("team::pricing");
  // The chain starts with the entry asked for, followed by what it derives from.
  EXPECT_EQ(ids(why), (Ids{"team::pricing", "team::market_study"}));
  // Only the team source is listed, unlike find above, which asks both.
  EXPECT_EQ(why.meta["sources"], ojson{"team"});
  // An unmounted namespace goes to the base source unchanged and finds nothing.
  EXPECT_TRUE(ws_->recall_why("team2::pricing").cards.empty());
  // Without a prefix the base source answers: "flat monthly fee", not the team's "usage based
  // pricing".
  EXPECT_EQ(ws_->recall_facts("pricing").cards.at(0).fields.find("what")->c_str(),
            std::string("flat monthly fee"));
  // Pricing derives from Market Study, yet expanding Market Study does not bring Pricing in.
  EXPECT_EQ(ids(ws_->expand("team::market_study")), Ids{"team::market_study"});

  // "::" separates namespace from entity id, as in "team::pricing", so a mount name holding it
  // could not be split clearly.
  EXPECT_THROW(ws_->mount(nullptr, "a::b"), Error);
  // Unmounting an unknown name is no error and leaves the other mounts alone.
  ws_->unmount("never-mounted");
  EXPECT_EQ(ws_->mounts(), Ids{"team"});
  ws_->unmount("team");
  // "market" occurs only in the team pack, so an empty result shows that the unmounted source is
  // no longer searched.
  EXPECT_EQ(ids(ws_->find("market", 5)), Ids{});
}

TEST(RouteRecall, QueriesGoToTheirOperation) {
  // Three separate documents: the shared one, an open problem, and a contradiction written on A's
  // side only. The conflict queries below expect A in one case and B in the other, so both ends
  // have to be shown.
  auto r = retriever_from_contents({kBase,
                                    "[[!Disk full]]\n>>what: the build machine is out of space\n"
                                    "[[*A]]\n>>contradicts: [[*B]]\n"});
  struct Case {
    // expect is a piece of the rendered text, not the whole of it.
    std::string query, expect;
  };
  // The order of the checks matters for the last case: it holds both "why" and "conflict", and the
  // conflict list must win.
  const std::vector<Case> cases = {
      {"Why did we pick SQLite?", "Local First"},     // why-chain of the best entry
      {"", "Disk full"},                              // open items
      {"open questions", "Which sync"},               // stuck word
      {"what is blocking us", "Disk full"},           // plain find ("blocking" is no word)
      {"이 모순은", "* A  (decision)"},                // conflicts
      {"why is there a conflict", "* B  (decision)"},  // conflicts before why
  };
  for (const auto& c : cases) {
    std::string text = route_recall(*r, c.query);
    EXPECT_NE(text.find(c.expect), std::string::npos) << c.query << "\n" << text;
  }
  // Each route has its own sentence for finding nothing, so on an empty retriever the exact text
  // shows which route a query took.
  auto empty = retriever_from_contents({});
  EXPECT_EQ(route_recall(*empty, ""), "_Nothing open right now._");
  EXPECT_EQ(route_recall(*empty, "pricing"), "_No matches._");
  EXPECT_EQ(route_recall(*empty, "why pricing"), "_No matching thought to trace._");
  EXPECT_EQ(route_recall(*empty, "conflicts"), "_No active contradictions._");
  // recall_text takes documents instead of a ready retriever.
  EXPECT_EQ(recall_text({kBase}, "pricing").find("Pricing") != std::string::npos, true);
}

// Each expected[i] is docs[i] after redaction with the tiers of all the documents in the case.
TEST(Redaction, TiersAndLines) {
  struct Case {
    std::string name;
    std::vector<std::string> docs;
    std::vector<std::string> expected;
  };
  // In the third case pin is masked (1) under A and secret (2) under B; the higher level wins for
  // the name, so both pin lines go. In the last case no tier is recorded, and with an empty map
  // the text comes back unchanged, marker lines included.
  const std::vector<Case> cases = {
      {"no marker: byte for byte",
       {"[[A]]\n>>pin: 1234\n  >>_vis: x\r\n"},
       {"[[A]]\n>>pin: 1234\n  >>_vis: x\r\n"}},
      {"masked keeps indentation, marker dropped",
       {"[[A]]\n>>_visibility_pin: Masked\n  >>pin: 1234\n>>pinx: keep"},
       {"[[A]]\n  >>pin: \u2022\u2022\u2022\n>>pinx: keep"}},
      {"masked by one entity, secret by another: dropped everywhere",
       {"[[A]]\n>>_visibility_pin: masked\n>>pin: 1\n[[B]]\n>>_visibility_pin: secret\n>>pin: 2\n"},
       {"[[A]]\n[[B]]\n"}},
      {"tiers marked in one document apply to all, indented markers count",
       {"[[A]]\n>>pin: 1234\n>>note: fine\n", "[[A]]\n    >>_visibility_pin: secret\n"},
       {"[[A]]\n>>note: fine\n", "[[A]]\n"}},
      {"open and unknown tiers are not recorded",
       {"[[A]]\n>>_visibility_pin: open\n>>_visibility_x: weird\n>>pin: 1\n"},
       {"[[A]]\n>>_visibility_pin: open\n>>_visibility_x: weird\n>>pin: 1\n"}},
  };
  for (const auto& c : cases) {
    // Collected from all documents before any is redacted; in the fourth case the marker stands in
    // the second document and the value in the first.
    auto tiers = collect_visibility_tiers(c.docs);
    for (size_t i = 0; i < c.docs.size(); ++i)
      EXPECT_EQ(redact_text(c.docs[i], tiers), c.expected[i]) << c.name;
  }
}

TEST(Export, SecretValueReachesNoByteOfThePack) {
  TempDir dir;
  fs::path path = dir.path() / "out.zepholpack";
  const std::string secret = "hunter2-swordfish";
  // The value, a harmless note and the marker sit in three documents, so redacting each one by
  // itself would let the value through.
  std::vector<std::string> texts = {
      "[[Vault Door]]\n>>code: " + secret + "\n>>what: the front door\n",
      "[[Vault Door]]\n>>note: about " + std::string("the door") + "\n",
      "_2025-03-02 09:15:00 UTC_\n[[Vault Door]]\n>>_visibility_code: secret\n",
  };
  ojson stats = export_pack(texts, path.string(), {{"name", "t"}});
  // Three documents under the same heading make one entity.
  EXPECT_EQ(stats["entities"], 1);
  std::string bytes = bytes_of(path);
  ASSERT_FALSE(bytes.empty());
  // The raw file is searched, not text read back through the pack functions, so a copy left in any
  // table or index would count.
  EXPECT_EQ(bytes.find(secret), std::string::npos);
  // The marker lines must go as well, since they would reveal that a field named code was hidden.
  EXPECT_EQ(bytes.find("_visibility_"), std::string::npos);
  PackContents c = read_pack_contents(path.string());
  ASSERT_EQ(c.sources.size(), 3u);
  EXPECT_EQ(c.sources[0].first, "shard_0");
  EXPECT_EQ(c.manifest["name"], "t");
  PackGraph g = pack_graph(path.string());
  EXPECT_FALSE(g.graph["entity_fields"]["vault_door"].contains("code"));
  // Fields without a tier survive redaction.
  EXPECT_EQ(g.graph["entity_fields"]["vault_door"]["what"], "the front door");
}

TEST(PersistentIndex, ReusedOnSameHeadRebuiltOnNewHead) {
  TempDir dir;
  std::string path = (dir.path() / "space.db").string();
  auto first = open_or_build_index(path, {kBase}, "aaaa");
  EXPECT_EQ(ids(first->find("pricing", 1)), Ids{"pricing"});
  // Renaming a new file into place changes the inode behind the path, so an equal number means the
  // file was not replaced.
  auto inode = [&] {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  };
  auto before = inode();
  // Same head: the file is opened, not rebuilt (even though the texts say otherwise).
  auto again = open_or_build_index(path, {"[[Other]]\n"}, "aaaa");
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(ids(again->find("pricing", 1)), Ids{"pricing"});
  // New head: rebuilt into a new file, renamed into place.
  auto rebuilt = open_or_build_index(path, {"[[Other]]\n"}, "bbbb");
  EXPECT_NE(inode(), before);
  // The index now answers from the new texts, and the next line checks that nothing of the old
  // ones was carried over.
  EXPECT_EQ(ids(rebuilt->find("other", 1)), Ids{"other"});
  EXPECT_TRUE(rebuilt->find("pricing", 1).cards.empty());
  // The retriever of the replaced file still answers from its own (unlinked) copy.
  EXPECT_EQ(ids(again->find("pricing", 1)), Ids{"pricing"});
  // No temporary files are left beside the index.
  size_t files = 0;
  // Each regular file adds one, so a leftover temporary or journal file would raise the count
  // above one.
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(PersistentIndex, DamagedFileIsRebuilt) {
  TempDir dir;
  std::string path = (dir.path() / "space.db").string();
  // The path exists but holds no database, and the call must replace it instead of failing.
  write_file_atomic(path, "this is not a database");
  auto r = open_or_build_index(path, {kBase}, "aaaa");
  EXPECT_EQ(ids(r->find("pricing", 1)), Ids{"pricing"});
}

// An index file written by the engine before it had its own sparse encoder (its bridge
// answered graph.find for a space holding kOldSpace): no postings, no "sparse_model".
const char* kOldSpace =
    "[[Apollo Launch]]\n>>type: decision\n"
    ">>what: Melanie was researching launch windows at the Café Central\n\n"
    "[[Pricing Policy]]\n>>type: decision\n>>what: 가격정책은 분기마다 다시 본다\n\n"
    "[[Budget Review]]\n>>type: event\n>>what: The team reviewed the quarterly budget\n";

// Works on a copy because a rebuild replaces the file, and the stored test data must stay as it
// is.
fs::path copy_of_old_index(const TempDir& dir) {
  fs::path path = dir.path() / "old.db";
  fs::copy_file(fs::path(ZEPHOL_SERVICE_TESTDATA) / "index_built_without_sparse.db", path);
  return path;
}

TEST(PersistentIndex, OldIndexStillOpensAndSearchesWithTheEncoderAtHand) {
  TempDir dir;
  const fs::path path = copy_of_old_index(dir);
  // Opened directly, since open_or_build_index may replace the file before its old form can be
  // tested.
  auto pack = std::shared_ptr<ZepholPack>(ZepholPack::open(path.string()));
  EXPECT_FALSE(pack->manifest_get("sparse_model"));
  EXPECT_FALSE(pack->has_sparse());
  // Without postings the encoder is not consulted: full text answers as before.
  Retriever r(pack->hydrate(), pack, {}, engine_sparse_encoder());
  EXPECT_EQ(ids(r.find("apollo", 5)), Ids{"apollo_launch"});
  EXPECT_EQ(ids(r.find("quarterly budget", 5)), Ids{"budget_review"});
}

TEST(PersistentIndex, OldIndexIsRebuiltOnceWithTheEncoderThenReused) {
  TempDir dir;
  const std::string path = copy_of_old_index(dir).string();
  // Taken from the old file, so that the head matches and only the sparse model can cause the
  // rebuild.
  std::string head = ZepholPack::open(path)->manifest_get("head_sha").value_or("");
  ASSERT_FALSE(head.empty());

  // Same head, but the recorded sparse model differs from the encoder at hand: rebuilt.
  auto rebuilt = open_or_build_index(path, {kOldSpace}, head, engine_sparse_encoder());
  EXPECT_EQ(rebuilt->pack()->manifest_get("sparse_model"), WordEncoder::kName);
  EXPECT_EQ(rebuilt->pack()->manifest_get("head_sha"), head);
  EXPECT_TRUE(rebuilt->pack()->has_sparse());
  // What full text alone missed: an inflection, an accent, a word under its particle.
  EXPECT_EQ(ids(rebuilt->find("research", 1)), Ids{"apollo_launch"});
  EXPECT_EQ(ids(rebuilt->find("Café", 1)), Ids{"apollo_launch"});
  EXPECT_EQ(ids(rebuilt->find("가격정책", 1)), Ids{"pricing_policy"});
  // A mark in this file's manifest: a reused file still has it, a rebuilt one starts without it.
  rebuilt->pack()->manifest_set("probe", "this build");

  // The next call finds the names equal and reuses the file.
  auto reused = open_or_build_index(path, {kOldSpace}, head, engine_sparse_encoder());
  EXPECT_EQ(reused->pack()->manifest_get("probe"), "this build");
  // The text says "researching", so this match on "researched" shows that the reused file still
  // searches by word form.
  EXPECT_EQ(ids(reused->find("researched", 1)), Ids{"apollo_launch"});

  // An engine without the encoder (an older binary on the same data root) rebuilds again.
  auto older = open_or_build_index(path, {kOldSpace}, head);
  // With no encoder passed, the recorded model name no longer matches, and both the mark and the
  // name are gone from the new file.
  EXPECT_FALSE(older->pack()->manifest_get("probe"));
  EXPECT_FALSE(older->pack()->manifest_get("sparse_model"));
}

TEST(ForeignPack, OpensReadOnlyAndNeverCreates) {
  TempDir dir;
  fs::path missing = dir.path() / "missing.zepholpack";
  EXPECT_THROW(read_pack_contents(missing.string()), Error);
  EXPECT_THROW(pack_graph(missing.string()), Error);
  // SQLite's default open creates a missing file, so a failed read must also be shown to leave
  // nothing behind.
  EXPECT_FALSE(fs::exists(missing));
  fs::path junk = dir.path() / "junk.zepholpack";
  // The file must have content, because SQLite accepts an empty file as an empty database.
  write_file_atomic(junk, std::string(4096, 'x'));
  // Caught by hand instead of with EXPECT_THROW because the message is checked too.
  try {
    pack_graph(junk.string());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zephol
