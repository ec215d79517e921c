/*
 * Answers find, anchors, expand and match from an in-memory graph index, with an optional pack for
 * searching. Each operation first collects entity ids, ranks or filters them, then has card()
 * build the compact form and make_result add the measurements. The index is not changed after
 * construction; the search text, the sparse postings and the containment map are built on first
 * use under once-flags and then shared by later calls. Ids that the index does not know yield no
 * card and are dropped at the end.
 */
#include "retrieval/retriever.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "retrieval/phases.h"
#include "store/rank_fusion.h"
#include "util/text.h"
#include "zmd/ontology.h"

namespace zephol {
namespace {

// Lower comes first in a card's stubs. Other labels, which include those of plain neighbor links,
// share 99 and so are ordered by reference count alone.
int role_priority(std::string_view rel) {
  if (rel == "derived-from") return 0;
  if (rel == "supports") return 1;
  if (rel == "closes") return 2;
  if (rel == "raises") return 3;
  if (rel == "supersedes") return 4;
  if (rel == "contradicts") return 5;
  return 99;
}

// With 3 decimals, 1.23456 becomes 1234.56, is rounded to 1235 and gives 1.235.
double round_to(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace

// Tuned on the tuning half of bench/recall: the engine's sparse list (stems, folded
// accents, Hangul bigrams, bm25) ranks better than full text on every question kind, so
// full text mostly breaks its ties and fills in below it; 12 is the smallest weight that
// reaches the best recall@5 there. The dense list, measured with the standard model:
// 1.0 (full text's weight) is the largest weight that keeps the tuning half's best
// recall@5 (0.977; 0.954 at the earlier 10.8, where near-synonyms pushed exact Korean
// matches down), and questions in another language than their answer, or sharing no
// word with it, which only the dense list connects, are found at every weight tried.
const HybridOptions kEntryFusion{60, 4, 1.0, 12.0, 1.0};

// Splits at runs of white space (ASCII and the Unicode space characters).
std::vector<std::string> split_whitespace(std::string_view s) {
  static constexpr std::string_view kWide[] = {
      "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
      "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
      "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  std::vector<std::string> out;
  std::string cur;
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t space = 0;
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) {
      // Besides the usual blanks this takes the control characters 0x1C to 0x1F as separators.
      space = 1;
    } else if (c >= 0xC2) {
      // The listed sequences start with 0xC2 or higher, and UTF-8 continuation bytes lie below
      // that, so the search runs only at a possible first byte.
      for (std::string_view w : kWide) {
        if (s.substr(i, w.size()) == w) {
          space = w.size();
          break;
        }
      }
    }
    if (space) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has an unspecified value; clear() makes it usable for the next word.
      cur.clear();
      i += space;
    } else {
      cur.push_back(s[i]);
      ++i;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

Retriever::Retriever(std::shared_ptr<const GraphIndex> ix, std::shared_ptr<ZepholPack> pack,
                     LayerFn layer_of, std::shared_ptr<const SparseEncoder> encoder,
                     std::shared_ptr<const DenseEncoder> dense_encoder)
    : ix_(std::move(ix)),
      pack_(std::move(pack)),
      layer_of_(std::move(layer_of)),
      encoder_(std::move(encoder)),
      dense_encoder_(std::move(dense_encoder)) {
  // An empty index stands in for a missing one, so the other methods can use ix_ without a null
  // check.
  if (!ix_) ix_ = std::make_shared<const GraphIndex>(ZMDDocument{});
}

double Retriever::now_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string Retriever::layer(std::string_view type) const {
  if (layer_of_) return layer_of_(type);
  return std::string(default_layer_of(type));
}

// Brings spellings of a role to one form, so "Derived_From " compares equal to "derived-from".
std::string Retriever::norm_role(std::string_view role) {
  std::string r = lower_unicode(trim(role));
  std::replace(r.begin(), r.end(), '_', '-');
  return r;
}

int64_t Retriever::refs(std::string_view id) const {
  const ZMDEntity* e = ix_->get(id);
  return e ? e->references : 0;
}

// Flags are worked out from the links and fields at each call. A contradiction marks both ends,
// whichever list holds the link, but "superseded" looks at the children only: the newer entity is
// the child, and it must not be marked itself.
std::vector<std::string> Retriever::flags(std::string_view id) const {
  std::vector<std::string> out;
  const ZMDEntity* e = ix_->get(id);
  if (!e) return out;
  const auto& parents = ix_->parents(id);
  const auto& children = ix_->children(id);
  if (e->type == "question") {
    bool closed = std::any_of(children.begin(), children.end(),
                              [](const RoleLink& l) { return l.role == "closes"; });
    // A question also counts as closed through its own fields, without any closing link.
    for (const char* key : {"closed", "resolved"}) {
      if (const std::string* v = e->fields.find(key); v && is_truthy(*v)) closed = true;
    }
    if (!closed) out.emplace_back("open");
  }
  auto has = [](const std::vector<RoleLink>& links, std::string_view role) {
    return std::any_of(links.begin(), links.end(),
                       [&](const RoleLink& l) { return l.role == role; });
  };
  if (has(parents, "contradicts") || has(children, "contradicts")) out.emplace_back("contradicted");
  if (has(children, "supersedes")) out.emplace_back("superseded");
  return out;
}

Stub Retriever::stub(std::string_view role, std::string_view target_id,
                     std::string_view direction) const {
  Stub s{std::string(role), std::string(target_id), "", "", std::string(direction)};
  if (const ZMDEntity* e = ix_->get(target_id)) {
    s.target_label = e->name;
    s.target_type = e->type;
  } else {
    s.target_label = std::string(target_id);
    s.target_type = "entity";
  }
  return s;
}

// Gathers parents, children and neighbors in that order, then sorts by role and by the target's
// reference count. A derived-from link to an entity with 1 reference thus comes before a supports
// link to one with 50.
std::vector<Stub> Retriever::ranked_stubs(std::string_view id, int limit) const {
  struct Candidate {
    // rel and target point at strings in the index's link lists rather than copying them, so those
    // lists must stay in place until the stubs are built.
    const std::string* rel;
    const std::string* target;
    const char* direction;
    int priority;
    int64_t refs;
  };
  std::vector<Candidate> cands;
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& rel, const std::string& target, const char* direction) {
    // A pair of label and target is taken once, and the first one added wins: a link present as
    // both parent and neighbor is shown as parent. The separator keeps "ab" + "c" apart from "a" +
    // "bc".
    std::string key = rel;
    key.push_back('\x1f');
    key += target;
    if (!seen.insert(std::move(key)).second) return;
    cands.push_back({&rel, &target, direction, role_priority(rel), refs(target)});
  };
  for (const RoleLink& l : ix_->parents(id)) add(l.role, l.other, "parent");
  for (const RoleLink& l : ix_->children(id)) add(l.role, l.other, "child");
  for (const NeighborLink& l : ix_->neighbors(id)) add(l.label, l.other, "neighbor");
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.refs > b.refs;
  });
  std::vector<Stub> out;
  // A negative limit gives no stubs; without the test the cast would turn it into a huge count.
  size_t n = limit < 0 ? 0 : std::min(cands.size(), static_cast<size_t>(limit));
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(stub(*cands[i].rel, *cands[i].target, cands[i].direction));
  return out;
}

std::optional<Card> Retriever::card(std::string_view id, bool full, int stub_limit) const {
  const ZMDEntity* e = ix_->get(id);
  if (!e) return std::nullopt;
  Card c;
  // The entity's own id is used from here on, not the text the caller passed, so stubs and flags
  // are looked up under the same form.
  c.id = e->id();
  c.label = e->name;
  c.type = e->type;
  c.layer = layer(e->type);
  c.fields = e->fields;
  c.stubs = ranked_stubs(c.id, full ? kFullStubs : stub_limit);
  c.flags = flags(c.id);
  c.phase = classify(e->type, e->fields);
  return c;
}

// Drops the empty cards, so "touched" can be smaller than the number of ids passed in. The latency
// is taken after the text forms have been measured and includes that work.
RetrievalResult Retriever::make_result(std::string_view op, std::vector<std::optional<Card>> cards,
                                       Clock::time_point start, int hops) const {
  RetrievalResult r;
  size_t chars = 0;
  for (auto& c : cards) {
    if (!c) continue;
    chars += utf8_length(c->to_text());
    r.cards.push_back(std::move(*c));
  }
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  r.meta["op"] = std::string(op);
  r.meta["latency_ms"] = round_to(ms, 3);
  r.meta["hops"] = hops;
  r.meta["touched"] = r.cards.size();
  // A rough estimate of four characters to a token, in whole numbers: 403 characters give 100.
  r.meta["tokens_est"] = chars / 4;
  return r;
}

std::vector<std::optional<Card>> Retriever::cards_of(const std::vector<std::string>& ids) const {
  std::vector<std::optional<Card>> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) out.push_back(card(id));
  return out;
}

double Retriever::phase_weight(std::string_view id, double now) const {
  const ZMDEntity* e = ix_->get(id);
  // An unknown id keeps its rank unchanged, since 1.0 is neutral in the product that find() forms.
  if (!e) return 1.0;
  return weight(classify(e->type, e->fields), e->fields, e->field_ts, now);
}

// Joins the lower-cased name and field values of all entities into one text, in entity_ids()
// order, so that a position in starts or refs is also a position in the id list. call_once lets
// several threads ask at the same time while one builds.
const Retriever::Haystacks& Retriever::haystacks() const {
  std::call_once(haystacks_once_, [this] {
    Haystacks& h = haystacks_;
    h.starts.reserve(ix_->size() + 1);
    h.refs.reserve(ix_->size());
    std::string one;
    for (const std::string& id : ix_->entity_ids()) {
      const ZMDEntity* e = ix_->get(id);
      one = e->name;
      one.push_back(' ');
      bool first = true;
      for (const auto& [key, value] : e->fields) {
        if (!first) one.push_back(' ');
        one += value;
        first = false;
      }
      h.starts.push_back(h.text.size());
      h.text += lower_unicode(one);
      // A line feed separates two haystacks: no term holds one, so no match spans two.
      h.text.push_back('\n');
      h.refs.push_back(e->references);
    }
    // One extra entry marks the end of the text, so starts[i + 1] exists for the last entity too.
    // Haystacks of 5 and 7 bytes, line feeds included, give 0, 5, 12.
    h.starts.push_back(h.text.size());
  });
  return haystacks_;
}

// Needs encoder_ to be set, which find() checks first. Postings are numbered by entity position,
// so a ranked number leads straight back to its id. The nested call to haystacks() uses a
// different once-flag and cannot wait on itself.
std::vector<std::string> Retriever::inmem_sparse_find(std::string_view query, size_t n) const {
  std::call_once(sparse_once_, [this] {
    const Haystacks& hay = haystacks();
    std::vector<std::string> texts;
    texts.reserve(ix_->size());
    for (size_t i = 0; i < ix_->size(); ++i) texts.emplace_back(hay[i]);
    std::vector<TermWeights> postings = encoder_->encode_corpus(texts);
    for (size_t i = 0; i < postings.size(); ++i) sparse_.add(static_cast<uint32_t>(i), postings[i]);
  });
  std::vector<std::string> out;
  const auto& ids = ix_->entity_ids();
  for (uint32_t doc : sparse_.rank(encoder_->encode(query), n)) out.push_back(ids[doc]);
  return out;
}

// Scores entities by the query terms they contain, as substrings: "art" also matches "start". For
// the query "a b a", an entity with both terms scores 3, because a counts twice. Query and
// haystack are lower-cased by the same function, which the byte comparison relies on.
std::vector<std::string> Retriever::inmem_find(std::string_view query, size_t n) const {
  std::vector<std::string> terms = split_whitespace(lower_unicode(query));
  if (terms.empty()) return {};
  const auto& ids = ix_->entity_ids();
  const Haystacks& hay = haystacks();
  // A repeated term counts each time it is given.
  std::sort(terms.begin(), terms.end());
  std::vector<int> score(ids.size(), 0);
  const char* base = hay.text.data();
  const size_t size = hay.text.size();
  for (size_t t = 0; t < terms.size();) {
    const std::string& term = terms[t];
    int times = 0;
    while (t < terms.size() && terms[t] == term) ++times, ++t;
    size_t pos = 0;
    while (pos < size) {
      const void* hit = memmem(base + pos, size - pos, term.data(), term.size());
      if (!hit) break;
      size_t at = static_cast<size_t>(static_cast<const char*>(hit) - base);
      // Finds the last start that is not beyond the hit. With starts 0, 5, 12 a hit at 6 gives
      // index 2 from upper_bound, hence entity 1, and the search goes on at 12.
      size_t entity = static_cast<size_t>(
          std::upper_bound(hay.starts.begin(), hay.starts.end(), at) - hay.starts.begin() - 1);
      score[entity] += times;
      pos = hay.starts[entity + 1];  // one count per entity: go on at the next one
    }
  }
  struct Scored {
    size_t pos;
    int score;
    int64_t refs;
  };
  std::vector<Scored> scored;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (score[i] > 0) scored.push_back({i, score[i], hay.refs[i]});
  }
  // Highest score, then most references, then index order: a total order, so the first
  // n are the same as a full stable sort would give.
  auto before = [](const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.refs != b.refs) return a.refs > b.refs;
    return a.pos < b.pos;
  };
  const size_t keep = std::min(n, scored.size());
  std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end(), before);
  std::vector<std::string> out;
  out.reserve(keep);
  for (size_t i = 0; i < keep; ++i) out.push_back(ids[scored[i].pos]);
  return out;
}

// Takes candidates from the pack when there is one and falls back to the in-memory term search
// when that yields nothing. The final order combines rank with phase weight, so it can differ from
// the order of the search itself.
RetrievalResult Retriever::find(std::string_view query, int k) const {
  const auto start = Clock::now();
  // More candidates than asked for are fetched because the phase weight may lift a lower one into
  // the first k: k = 5 fetches 15, k = 3 fetches 12.
  const int pool = std::max(3 * k, 12);
  std::vector<std::string> ids;
  if (pack_) {
    // An encoder is used only if the pack holds the matching kind of data; with neither kind the
    // plain text search runs.
    const bool sparse = encoder_ && pack_->has_sparse();
    const bool dense = dense_encoder_ && pack_->has_dense();
    std::vector<PackHit> hits =
        (sparse || dense)
            ? pack_->find_hybrid(query, sparse ? encoder_.get() : nullptr, pool,
                                 dense ? dense_encoder_.get() : nullptr, fusion_)
            : pack_->find(query, pool);
    for (PackHit& h : hits) ids.push_back(std::move(h.id));
  }
  if (ids.empty()) {
    ids = inmem_find(query, static_cast<size_t>(pool));
    // With a pack present the term matches are left as they are; this fusion serves spaces held
    // only in memory.
    if (encoder_ && !pack_ && is_semantic_query(query)) {
      // The term match and the encoder's ranking, fused as the pack fuses its lists.
      const std::vector<std::string> sparse_ids =
          inmem_sparse_find(query, static_cast<size_t>(pool) * fusion_.pool);
      std::vector<std::string> fused = fuse_ranks(
          {{&ids, fusion_.w_fts}, {&sparse_ids, fusion_.w_sparse}}, fusion_.rrf_k);
      if (fused.size() > static_cast<size_t>(pool)) fused.resize(static_cast<size_t>(pool));
      ids = std::move(fused);
    }
  }

  const double now = now_seconds();
  std::vector<std::pair<double, size_t>> scored;
  scored.reserve(ids.size());
  for (size_t r = 0; r < ids.size(); ++r) {
    // The second hit with weight 1.6 scores 0.5 * 1.6 = 0.8 and passes a first hit with weight
    // 0.7. Equal scores keep search order through the stable sort.
    scored.emplace_back(1.0 / static_cast<double>(r + 1) * phase_weight(ids[r], now), r);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> top;
  for (size_t i = 0; i < scored.size() && static_cast<int>(i) < k; ++i) {
    top.push_back(ids[scored[i].second]);
  }
  return make_result("find", cards_of(top), start);
}

// Picks starting points from the knowing layer: open questions first, then entities with the most
// parent and child links, then the most referenced. Remaining ties keep index order.
RetrievalResult Retriever::anchors(int limit) const {
  const auto start = Clock::now();
  struct Anchor {
    const std::string* id;
    bool open;
    size_t richness;
    int64_t refs;
  };
  std::vector<Anchor> list;
  for (const std::string& id : ix_->entity_ids()) {
    const ZMDEntity* e = ix_->get(id);
    if (layer(e->type) != LAYER_KNOWING) continue;
    auto f = flags(id);
    bool open = std::find(f.begin(), f.end(), "open") != f.end();
    list.push_back({&id, open, ix_->parents(id).size() + ix_->children(id).size(), e->references});
  }
  std::stable_sort(list.begin(), list.end(), [](const Anchor& a, const Anchor& b) {
    if (a.open != b.open) return a.open;
    if (a.richness != b.richness) return a.richness > b.richness;
    return a.refs > b.refs;
  });
  std::vector<std::string> ids;
  for (size_t i = 0; i < list.size() && static_cast<int>(i) < limit; ++i) ids.push_back(*list[i].id);
  return make_result("anchors", cards_of(ids), start);
}

RetrievalResult Retriever::expand(std::string_view id) const {
  const auto start = Clock::now();
  std::vector<std::optional<Card>> cards;
  // An unknown id gives an empty entry here, which make_result drops, so the answer then has no
  // cards and "touched" is 0.
  cards.push_back(card(id, /*full=*/true));
  return make_result("expand", std::move(cards), start);
}

// Collects the links that start at this entity. Which list holds them depends on the role: the one
// that closes or supersedes something is its child, so the target is found among the parents,
// while the target of supports or raises is found among the children. contradicts is read from
// both lists.
std::vector<RoleLink> Retriever::outgoing(std::string_view id) const {
  std::vector<RoleLink> out;
  for (const RoleLink& l : ix_->parents(id)) {
    if (l.role == "closes" || l.role == "supersedes" || l.role == "derived-from" ||
        l.role == "contradicts") {
      out.push_back(l);
    }
  }
  for (const RoleLink& l : ix_->children(id)) {
    if (l.role == "supports" || l.role == "raises" || l.role == "contradicts") out.push_back(l);
  }
  for (const NeighborLink& l : ix_->neighbors(id)) {
    if (l.direction == "out") out.push_back({l.label, l.other});
  }
  return out;
}

const std::unordered_map<std::string, std::string>& Retriever::containment() const {
  std::call_once(containment_once_, [this] { containment_ = containment_map(ix_->document()); });
  return containment_;
}

// Walks from an entity to its container, then to that one's container, nearest first: A in B in C
// gives B, C. The visited set ends the walk if the chain leads back, as when C lies in A.
std::vector<std::string> Retriever::containers(std::string_view id) const {
  const auto& map = containment();
  std::vector<std::string> out;
  std::string cur = entity_id(id);
  std::unordered_set<std::string> visited{cur};
  for (;;) {
    auto it = map.find(cur);
    if (it == map.end() || !visited.insert(it->second).second) break;
    out.push_back(it->second);
    cur = it->second;
  }
  return out;
}

// Membership holds at any depth of containment, or through one direct outgoing link of whatever
// label.
bool Retriever::in_endeavor(std::string_view id, std::string_view endeavor_id) const {
  for (const std::string& c : containers(id)) {
    if (c == endeavor_id) return true;
  }
  for (const RoleLink& l : outgoing(id)) {
    if (l.other == endeavor_id) return true;
  }
  return false;
}

// An entity must pass every filter that is given, and an empty filter lets all through. Within
// type or role one match is enough, whereas all requested flags must be present. target_type has
// an effect only together with role. A limit of zero or less returns no cards.
RetrievalResult Retriever::match(const MatchQuery& q) const {
  const auto start = Clock::now();
  std::unordered_set<std::string> types(q.type.begin(), q.type.end());
  std::unordered_set<std::string> target_types(q.target_type.begin(), q.target_type.end());
  std::unordered_set<std::string> roles;
  for (const std::string& r : q.role) roles.insert(norm_role(r));
  std::optional<std::string> endeavor;
  if (q.in_endeavor && !q.in_endeavor->empty()) {
    const ZMDEntity* e = ix_->get(*q.in_endeavor);
    // Resolves the endeavor to its entity's id, since the comparisons below are exact; a text the
    // index does not know is used as given.
    endeavor = e ? e->id() : *q.in_endeavor;
  }
  const bool want_layer = q.layer && !q.layer->empty();

  struct Hit {
    const std::string* id;
    int64_t refs;
  };
  std::vector<Hit> hits;
  for (const std::string& id : ix_->entity_ids()) {
    const ZMDEntity* e = ix_->get(id);
    if (!types.empty() && !types.count(e->type)) continue;
    if (want_layer && layer(e->type) != *q.layer) continue;
    if (!q.flags.empty()) {
      auto f = flags(id);
      bool all = std::all_of(q.flags.begin(), q.flags.end(), [&](const std::string& want) {
        return std::find(f.begin(), f.end(), want) != f.end();
      });
      if (!all) continue;
    }
    if (!roles.empty()) {
      bool any = false;
      for (const RoleLink& l : outgoing(id)) {
        if (!roles.count(norm_role(l.role))) continue;
        // Role and target type must hold for the same link. A link whose target is not in the
        // index cannot satisfy a target type.
        if (!target_types.empty()) {
          const ZMDEntity* t = ix_->get(l.other);
          if (!t || !target_types.count(t->type)) continue;
        }
        any = true;
        break;
      }
      if (!any) continue;
    }
    // The endeavor itself is left out of its own members. This test comes last because it walks
    // containers and links for each remaining entity.
    if (endeavor && (id == *endeavor || !in_endeavor(id, *endeavor))) continue;
    hits.push_back({&id, e->references});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.refs > b.refs; });
  std::vector<std::string> ids;
  for (size_t i = 0; i < hits.size() && static_cast<int>(i) < q.limit; ++i) ids.push_back(*hits[i].id);
  return make_result("match", cards_of(ids), start);
}

}  // namespace zephol
