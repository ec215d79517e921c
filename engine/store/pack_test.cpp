/*
 * Drives a SQLite-backed pack from creation to search. Tests usually parse a small fixed graph,
 * materialize it into a database in a temporary directory, and check the outcome through the
 * pack's own queries or through a second raw connection to the same path. Small deterministic
 * encoders take the place of models, so expected ranks can be worked out by hand, and call
 * counters show whether a query consulted an encoder at all. Encoders are passed as raw pointers,
 * so each test declares them before the pack that uses them.
 */
#include "store/pack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "store/sqlite.h"
#include "support/testutil.h"
#include "util/error.h"
#include "zmd/parser.h"

namespace zephol {
namespace {

using testing::TempDir;

// Six entries are written out, and Stripe and Space Program appear only as arrow targets, which
// gives the 8 entities the stats test expects. The three arrows and the derived-from reference
// give its 4 edges. Changing a line here shifts those counts and the search expectations further
// down.
const char* kGraph =
    "[[*Pricing V2]]\n"
    ">>rationale: per-space price\n"
    ">>derived-from: [[*Per Seat Punitive]]\n"
    "[[*Per Seat Punitive]]\n"
    ">>why: seats punish growth\n"
    "[[?Which plan is cheaper]] →(supports) [[Pricing V2]]\n"
    "[[Apollo]]\n"
    ">>what: the launch programme\n"
    "[[Apollo Launch Review]]\n"
    ">>note: apollo apollo apollo review\n"
    "[[가격 정책]]\n"
    ">>설명: 좌석당 가격은 성장을 막는다\n"
    "[[Pricing V2]] →(uses) [[Stripe]]\n"
    "[[Apollo]] →(part of) [[Space Program]]\n";

std::vector<std::string> ids(const std::vector<PackHit>& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.id);
  return out;
}

// A pack already filled with kGraph. Members are destroyed in reverse order, so the pack goes
// before the directory that holds its file; keep dir declared first.
struct Filled {
  TempDir dir;
  std::string path;
  std::unique_ptr<ZepholPack> pack;
  explicit Filled(const MaterializeOptions& options = {}) {
    path = (dir.path() / "space.db").string();
    pack = ZepholPack::create(path);
    pack->materialize(parse_zmd(kGraph), options);
  }
};

// A dense encoder that places texts on fixed axes by keyword, counting its calls.
class AxisEncoder final : public DenseEncoder {
 public:
  const std::string& name() const override { return name_; }
  std::vector<std::vector<float>> encode(const std::vector<std::string>& texts) const override {
    std::vector<std::vector<float>> out;
    // A batch counts one call per text, because each text goes through encode_one.
    for (const auto& t : texts) out.push_back(encode_one(t));
    return out;
  }
  // Sets one axis per keyword group, so a text can lie on several: "seat pricing" gives {1, 0, 1,
  // 0}. Texts sharing no group have a product of 0, which makes dense hits predictable.
  std::vector<float> encode_one(const std::string& text) const override {
    ++calls;
    std::string lower = text;
    // The cast matters for Hangul, whose UTF-8 bytes are negative where char is signed; tolower is
    // undefined for such values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<float> v(4, 0.0f);
    if (lower.find("pric") != std::string::npos || text.find("가격") != std::string::npos) v[0] = 1;
    if (lower.find("apollo") != std::string::npos) v[1] = 1;
    if (lower.find("seat") != std::string::npos) v[2] = 1;
    // A text without any keyword gets the fourth axis, so no vector is ever all zeros.
    if (v == std::vector<float>(4, 0.0f)) v[3] = 1;
    return v;
  }
  mutable std::atomic<int> calls{0};

 private:
  std::string name_ = "axis-test";
};

class KeywordSparse final : public SparseEncoder {
 public:
  const std::string& name() const override { return name_; }
  // Adds "price" at 0.7 next to "cost" at 1.0, so a query can reach an entity that shares no word
  // with it. Other tokens stand for themselves.
  TermWeights encode(std::string_view text) const override {
    ++calls;
    TermWeights out;
    for (auto& t : tokenize(text)) {
      out.emplace_back(t, 1.0);
      if (t == "cost") out.emplace_back("price", 0.7);
    }
    return out;
  }
  // Mutable because encode is const, and atomic because the threading test calls one encoder from
  // four threads.
  mutable std::atomic<int> calls{0};

 private:
  std::string name_ = "keyword-test";
};

TEST(ZepholPack, CreateWritesSchemaAndManifest) {
  TempDir dir;
  std::string path = (dir.path() / "p.zepholpack").string();
  auto pack = ZepholPack::create(path, {{"namespace", "team"}, {"name", "Team"}});
  EXPECT_EQ(pack->manifest_get("format_version"), "1");
  EXPECT_EQ(pack->manifest_get("engine_version"), "0.1.0");
  EXPECT_EQ(pack->manifest_get("namespace"), "team");  // caller entries override defaults
  EXPECT_EQ(pack->manifest_get("name"), "Team");
  EXPECT_EQ(pack->manifest_get("missing"), std::nullopt);
  std::string created = pack->manifest_get("created_at").value();
  EXPECT_EQ(created.back(), 'Z');
  pack->manifest_set("head_sha", "abc");
  pack->close();
  // A closed pack must throw on use, not return an empty value.
  EXPECT_THROW(pack->manifest_get("head_sha"), Error);

  auto db = sqlite::Database::open(path);
  // The list mixes tables with indexes; has_table looks a name up in the schema catalogue whatever
  // kind of object it is, so both can be checked the same way.
  for (const char* table : {"manifest", "zmd_source", "schema_types", "entities", "edges",
                            "sparse_postings", "embeddings", "commits", "entities_fts",
                            "idx_edges_src", "idx_edges_dst", "idx_edges_role",
                            "idx_sparse_term"}) {
    EXPECT_TRUE(db->has_table(table)) << table;
  }
  // A table of this name must not be left behind in a finished pack.
  EXPECT_FALSE(db->has_table("_fts_probe"));
  auto reopened = ZepholPack::open(path);
  // The value was set after creation, so reading it through a new connection shows that
  // manifest_set reached the file.
  EXPECT_EQ(reopened->manifest_get("head_sha"), "abc");
}

TEST(ZepholPack, MaterializeWritesRowsAndStats) {
  MaterializeOptions options;
  // Maps entity types to layers. The question type is left out on purpose of the null check below.
  options.layers = {{"decision", "knowing"}, {"entity", "subject"}};
  options.shards = {{"shard_0", kGraph}};
  options.commit_sha = "c0ffee";
  options.time = "2025-03-02T09:15:00Z";
  Filled f(options);
  // Comparing the serialized text pins the order of the keys as well as their values.
  EXPECT_EQ(dump_compact(f.pack->stats()),
            R"({"format_version":"1","entities":8,"edges":4,"knowing_edges":2,"fts":true})");
  EXPECT_EQ(f.pack->manifest_get("entity_count"), "8");
  EXPECT_EQ(f.pack->manifest_get("edge_count"), "4");
  // Without a sparse encoder the key is absent, which differs from being present and empty.
  EXPECT_EQ(f.pack->manifest_get("sparse_model"), std::nullopt);

  auto db = sqlite::Database::open(f.path);
  // Ids are derived from names: "Pricing V2" is stored under pricing_v2, while the label keeps the
  // original spelling.
  auto row = db->prepare(
      "SELECT label, type, sigil, layer, refs, fields_json, commit_sha, time FROM entities "
      "WHERE id = 'pricing_v2'");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.text(0), "Pricing V2");
  EXPECT_EQ(row.text(1), "decision");
  EXPECT_EQ(row.text(2), "*");
  EXPECT_EQ(row.text(3), "knowing");
  EXPECT_GT(row.int64(4), 0);
  // Fields keep their source order, and a reference inside a value stays as raw text with its
  // sigil.
  EXPECT_EQ(row.text(5), R"({"rationale":"per-space price","derived-from":"[[*Per Seat Punitive]]"})");
  EXPECT_EQ(row.text(6), "c0ffee");
  EXPECT_EQ(row.text(7), "2025-03-02T09:15:00Z");
  auto korean = db->prepare("SELECT fields_json, layer FROM entities WHERE id = '가격_정책'");
  ASSERT_TRUE(korean.step());
  EXPECT_EQ(korean.text(0), R"({"설명":"좌석당 가격은 성장을 막는다"})");  // not escaped
  EXPECT_EQ(korean.text(1), "subject");
  auto question = db->prepare("SELECT layer FROM entities WHERE id = 'which_plan_is_cheaper'");
  ASSERT_TRUE(question.step());
  EXPECT_TRUE(question.is_null(0));  // a type missing from the layer table stays null
  auto edge = db->prepare("SELECT src, dst, role, kind FROM edges WHERE role = 'part of'");
  ASSERT_TRUE(edge.step());
  EXPECT_EQ(edge.text(0), "Apollo");  // names, not ids
  EXPECT_EQ(edge.text(1), "Space Program");
  EXPECT_EQ(edge.text(3), "subject");
  auto shard = db->prepare("SELECT content, commit_sha FROM zmd_source WHERE shard_id = 'shard_0'");
  ASSERT_TRUE(shard.step());
  EXPECT_EQ(shard.text(0), kGraph);
}

// Compares a graph read back from the database with one built straight from the parser, entity by
// entity and in both edge directions, so a loss in either writing or reading shows up.
TEST(ZepholPack, HydrateRoundTripsToAnEqualIndex) {
  Filled f;
  GraphIndex original(parse_zmd(kGraph));
  auto hydrated = f.pack->hydrate();
  // Fatal on mismatch, since the loop below looks up the original's ids in the hydrated graph.
  ASSERT_EQ(hydrated->entity_ids(), original.entity_ids());
  for (const std::string& id : original.entity_ids()) {
    const ZMDEntity* a = original.get(id);
    const ZMDEntity* b = hydrated->get(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->name, a->name);
    EXPECT_EQ(b->type, a->type);
    EXPECT_EQ(b->sigil, a->sigil);
    EXPECT_EQ(b->references, a->references);
    EXPECT_EQ(b->fields, a->fields);
    EXPECT_TRUE(b->field_ts.empty());
    EXPECT_EQ(hydrated->parents(id), original.parents(id)) << id;
    EXPECT_EQ(hydrated->children(id), original.children(id)) << id;
    EXPECT_EQ(hydrated->neighbors(id), original.neighbors(id)) << id;
  }
}

// The document is built by hand to keep the parser out: only the storage of field values as JSON
// is tested, with quotes, backslashes, control characters, an empty string and text that itself
// looks like JSON.
TEST(ZepholPack, FieldValuesRoundTripWhateverTheyHold) {
  TempDir dir;
  auto pack = ZepholPack::create((dir.path() / "p.db").string());
  ZMDDocument doc;
  ZMDEntity e;
  e.name = "Quoting";
  const std::vector<std::pair<std::string, std::string>> values = {
      {"quote", "say \"hi\""},  {"slash", "a\\b"},       {"newline", "one\ntwo"},
      {"korean", "가격 정책"},   {"tab", "a\tb"},         {"braces", "{\"x\": [1]}"},
      {"empty", ""},             {"colon", "k: v, w"},
  };
  for (const auto& [k, v] : values) e.fields.insert_or_assign(k, v);
  doc.entities.insert_or_assign(e.name, e);
  pack->materialize(doc);
  ZMDDocument back = pack->to_document();
  // Fatal, because at() below would throw if the entity were missing.
  ASSERT_EQ(back.entities.size(), 1u);
  EXPECT_EQ(back.entities.at("Quoting").fields, e.fields);
}

TEST(ZepholPack, FullTextSearch) {
  Filled f;
  struct Case {
    std::string query;
    std::vector<std::string> first;
  };
  // An empty expectation means the query must find nothing; otherwise only the top hit is fixed,
  // leaving lower ranks free.
  const std::vector<Case> cases = {
      {"Pricing v2!", {"pricing_v2"}},
      {"seats growth", {"per_seat_punitive"}},
      {"좌석", {}},  // whole Hangul runs are tokens: no prefix match
      {"가격 정책", {"가격_정책"}},
      {"좌석당", {"가격_정책"}},
      {"?!-- ::", {}},
      {"NEAR(\"pricing\" OR", {"pricing_v2"}},  // operators and quotes are plain words here
      {"AND OR NOT", {}},
  };
  for (const Case& c : cases) {
    std::vector<PackHit> hits = f.pack->find(c.query, 5);
    if (c.first.empty()) {
      EXPECT_TRUE(hits.empty()) << c.query;
    } else {
      ASSERT_FALSE(hits.empty()) << c.query;
      EXPECT_EQ(hits[0].id, c.first[0]) << c.query;
    }
  }
  EXPECT_EQ(f.pack->find("Pricing V2", 5)[0].label, "Pricing V2");
  // At least two entities contain the word, so a limit of 1 really cuts the list, and a limit of 0
  // is valid and gives nothing.
  EXPECT_EQ(f.pack->find("apollo", 1).size(), 1u);
  EXPECT_TRUE(f.pack->find("apollo", 0).empty());
}

// "A B" and "a_b" both turn into the id a_b. One entity row survives, but the full-text table
// holds a row for each, so find has to fold two matches for "alpha" into one hit.
TEST(ZepholPack, SameIdTwiceLeavesOneEntityRowAndListsItOnce) {
  TempDir dir;
  auto pack = ZepholPack::create((dir.path() / "p.db").string());
  ZMDDocument doc;
  ZMDEntity a;
  a.name = "A B";
  a.fields.insert_or_assign("x", "alpha");
  ZMDEntity b;
  b.name = "a_b";
  b.fields.insert_or_assign("x", "alpha beta");
  doc.entities.insert_or_assign(a.name, a);
  doc.entities.insert_or_assign(b.name, b);
  pack->materialize(doc);
  EXPECT_EQ(pack->stats()["entities"], 1);
  auto db = sqlite::Database::open((dir.path() / "p.db").string());
  auto fts = db->prepare("SELECT count(*) FROM entities_fts");
  fts.step();
  EXPECT_EQ(fts.int64(0), 2);
  EXPECT_EQ(ids(pack->find("alpha", 5)), std::vector<std::string>{"a_b"});
  EXPECT_EQ(pack->to_document().entities.begin()->second.name, "a_b");
}

TEST(ZepholPack, HybridPutsExactAndPhraseHitsFirst) {
  AxisEncoder dense;
  MaterializeOptions options;
  options.dense = &dense;
  Filled f(options);
  EXPECT_TRUE(f.pack->has_dense());
  EXPECT_EQ(f.pack->manifest_get("dense_model"), "axis-test");
  // "Apollo Launch Review" outranks "Apollo" by bm25 (its note repeats the word); the
  // entity that is exactly the query still comes first.
  EXPECT_EQ(f.pack->find("apollo", 5)[0].id, "apollo_launch_review");
  // The limit of 2 also shows that the exact hit takes one of the places, not an extra one, and
  // that the review is not listed twice.
  EXPECT_EQ(ids(f.pack->find_hybrid("apollo", nullptr, 2, &dense)),
            (std::vector<std::string>{"apollo", "apollo_launch_review"}));
  // A phrase hit comes before fused results.
  EXPECT_EQ(f.pack->find_hybrid("launch review", nullptr, 5, &dense)[0].id,
            "apollo_launch_review");
  EXPECT_EQ(f.pack->phrase_hits("Apollo Launch Review", 5),
            (std::vector<std::string>{"apollo_launch_review"}));
  // Semantic-only hits: full text finds nothing, the dense list finds both.
  std::vector<std::string> korean = ids(f.pack->find_hybrid("가격정책은 어떤가", nullptr, 5, &dense));
  ASSERT_FALSE(korean.empty());
  // The query's words equal no stored token, but it contains 가격, which puts it on the first axis.
  // Pricing V2 lies on that axis too, through "pric".
  EXPECT_EQ(korean[0], "가격_정책");
  EXPECT_NE(std::find(korean.begin(), korean.end(), "pricing_v2"), korean.end());
}

TEST(ZepholPack, ShortQueriesNeverUseTheSemanticLists) {
  AxisEncoder dense;
  KeywordSparse sparse;
  MaterializeOptions options;
  options.dense = &dense;
  options.sparse = &sparse;
  Filled f(options);
  // Materializing already ran both encoders over the entities, so the counters restart here to
  // count queries alone.
  dense.calls = 0;
  sparse.calls = 0;
  // Length is counted in characters, not bytes: 가격 takes six bytes in UTF-8 but is two characters,
  // so it stays a short query. In "go 가" no single token is long enough, although the whole string
  // is.
  for (const char* query : {"v2", "가격", "!!", "go 가"}) {  // no token of 3 characters
    // Passing encoders must give the same hits as passing none, not merely leave the counters at
    // 0.
    EXPECT_EQ(f.pack->find_hybrid(query, &sparse, 5, &dense),
              f.pack->find_hybrid(query, nullptr, 5, nullptr))
        << query;
  }
  EXPECT_EQ(dense.calls, 0);
  EXPECT_EQ(sparse.calls, 0);
  // Three characters make the query semantic.
  EXPECT_FALSE(f.pack->find_hybrid("가격정", &sparse, 5, &dense).empty());
  // One query costs exactly one dense encoding.
  EXPECT_EQ(dense.calls, 1);
}

// Every token weighted 1.0: many entities score alike.
class FlatSparse final : public SparseEncoder {
 public:
  const std::string& name() const override { return name_; }
  TermWeights encode(std::string_view text) const override {
    TermWeights out;
    for (std::string& t : tokenize(text)) out.emplace_back(std::move(t), 1.0);
    return out;
  }

 private:
  std::string name_ = "flat";
};

// The two ways of scoring must agree on order, ties included. Uniform weights make ties common,
// and the second materialize gives Apollo repeated postings, so both sides have to sum duplicates
// alike.
TEST(ZepholPack, SparseScoresInMemoryInTheOrderOfTheSqlScoring) {
  TempDir dir;
  const std::string path = (dir.path() / "space.db").string();
  {
    // This scope destroys the writing pack before the two readers open the same path.
    FlatSparse flat;
    MaterializeOptions options;
    options.sparse = &flat;
    auto pack = ZepholPack::create(path);
    pack->materialize(parse_zmd(kGraph), options);
    // A refill adds a second posting per term and entity: both count.
    pack->materialize(parse_zmd("[[Apollo]]\n>>what: apollo again\n"), options);
  }
  auto in_memory = ZepholPack::open(path);  // own index: postings held in memory
  auto sql = ZepholPack::open_untrusted(path);  // someone else's: scored by SQLite
  const std::vector<TermWeights> queries = {
      {{"apollo", 1.0}},
      {{"pricing", 1.0}, {"apollo", 0.5}},
      {{"review", 2.0}, {"apollo", 1.0}, {"v2", 1.0}},
      {{"가격", 1.0}, {"정책", 1.0}},
      {{"absent", 1.0}}};
  for (const TermWeights& q : queries) {
    EXPECT_EQ(in_memory->find_sparse(q, 10), sql->find_sparse(q, 10)) << q[0].first;
    // A limit of 2 can fall in the middle of a tie, where both sides must drop the same entities.
    EXPECT_EQ(in_memory->find_sparse(q, 2), sql->find_sparse(q, 2)) << q[0].first;
  }
}

TEST(ZepholPack, SparseAndDenseSearch) {
  AxisEncoder dense;
  KeywordSparse sparse;
  MaterializeOptions options;
  options.dense = &dense;
  options.sparse = &sparse;
  Filled f(options);
  EXPECT_TRUE(f.pack->has_sparse());
  EXPECT_EQ(f.pack->manifest_get("sparse_model"), "keyword-test");
  // This is the expansion of "cost" written out by hand. No entity contains "cost", so the hit
  // comes from "price" in the rationale of Pricing V2.
  EXPECT_EQ(f.pack->find_sparse({{"cost", 1.0}, {"price", 0.7}}, 5)[0].id, "pricing_v2");
  EXPECT_TRUE(f.pack->find_sparse({}, 5).empty());
  // The query "cost" expands to "price": the sparse list reaches Pricing V2.
  EXPECT_EQ(ids(f.pack->find_hybrid("cost", &sparse, 1, nullptr)),
            std::vector<std::string>{"pricing_v2"});
  // Stored vectors have 4 numbers. A query of another length, or an empty one, gives no hits and
  // no error.
  EXPECT_TRUE(f.pack->find_dense({0, 0, 0, 0, 0}, 5).empty());
  EXPECT_TRUE(f.pack->find_dense({}, 5).empty());
  std::vector<PackHit> seat = f.pack->find_dense({0, 0, 1, 0}, 5);
  ASSERT_FALSE(seat.empty());
  EXPECT_EQ(seat[0], (PackHit{"per_seat_punitive", "Per Seat Punitive"}));
  // Orthogonal to every stored vector but one axis nobody uses.
  TempDir dir;
  auto pack = ZepholPack::create((dir.path() / "q.db").string());
  ZMDDocument doc;
  ZMDEntity e;
  e.name = "Apollo";
  doc.entities.insert_or_assign(e.name, e);
  pack->materialize(doc, options);
  // The one stored vector lies on the second axis and the query on the third, so the score is 0,
  // and a score of 0 is not a hit.
  EXPECT_TRUE(pack->find_dense({0, 0, 1, 0}, 5).empty());
}

TEST(ZepholPack, PackWithoutFullTextTableIsSearchedWithoutFailing) {
  Filled f;
  f.pack->close();
  {
    auto db = sqlite::Database::open(f.path);
    db->exec("DROP TABLE entities_fts");
  }
  auto pack = ZepholPack::open(f.path);
  EXPECT_FALSE(pack->has_fts());
  EXPECT_EQ(pack->stats()["fts"], false);
  EXPECT_TRUE(pack->find("pricing", 5).empty());
  // A query equal to an entity's name is still found, since that lookup does not need the
  // full-text table.
  EXPECT_EQ(ids(pack->find_hybrid("Pricing V2", nullptr, 5)),
            std::vector<std::string>{"pricing_v2"});
  // "pricing" is only part of a name, so without full text or encoders nothing can match it.
  EXPECT_TRUE(pack->find_hybrid("pricing", nullptr, 5).empty());
  EXPECT_FALSE(pack->has_sparse());
  // A refill writes no full-text rows and does not fail either.
  pack->materialize(parse_zmd("[[New One]]\n>>x: y\n"));
  // The 8 entities already there plus the new one: materializing again adds to a pack and does not
  // clear it.
  EXPECT_EQ(pack->stats()["entities"], 9);
}

TEST(ZepholPack, OpeningFailures) {
  TempDir dir;
  std::filesystem::path junk = dir.path() / "junk.db";
  // The stream is a temporary, so the text is flushed and the file closed before the pack opens
  // it.
  std::ofstream(junk) << "this is not a database, not at all, definitely not sqlite";
  try {
    ZepholPack::open(junk.string());
    FAIL() << "a non-database must not open";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
  }
  // A database without the pack's tables opens; the first query fails with SQLite's message.
  auto empty = ZepholPack::open((dir.path() / "empty.db").string());
  // Opening does not check for the pack's tables, so a new empty file is accepted and the lack
  // shows only here.
  EXPECT_THROW(empty->stats(), Error);
  EXPECT_TRUE(empty->find("x", 5).empty());  // no full-text table: nothing to search
  EXPECT_FALSE(empty->has_sparse());
}

TEST(ZepholPack, ServesQueriesFromSeveralThreads) {
  KeywordSparse sparse;
  MaterializeOptions options;
  options.sparse = &sparse;
  Filled f(options);
  // Reference values are read before any thread starts, so each thread compares with a result
  // obtained without contention.
  const ojson entities = f.pack->stats()["entities"];
  const size_t size = f.pack->hydrate()->size();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The loop variable t is copied because it changes while threads run; the rest is captured by
    // reference and outlives them through the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        try {
          // The offset t staggers the threads: at i = 0 they run find, find_hybrid, stats and
          // hydrate respectively, so different operations tend to overlap.
          switch ((i + t) % 4) {
            case 0:
              if (f.pack->find("pricing", 5).empty()) ++failures;
              break;
            case 1:
              if (f.pack->find_hybrid("apollo review", &sparse, 5).empty()) ++failures;
              break;
            case 2:
              if (f.pack->stats()["entities"] != entities) ++failures;
              break;
            default:
              if (f.pack->hydrate()->size() != size) ++failures;
          }
        } catch (const std::exception&) {
          // An exception leaving a thread's function would end the whole process, so it is counted
          // as a failure instead.
          ++failures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace zephol
