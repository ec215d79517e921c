// The recall operators of Retriever: facts, why-chains, open items, conflicts, and the
// reasoning views built on moves and endeavors.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "retrieval/retriever.h"
#include "util/text.h"

namespace zephol {

// Has to stay outside the unnamed namespace below: declared in there it would name a separate
// function with no definition. Keep the signature in step with the definition.
std::vector<std::string> split_whitespace(std::string_view s);  // retriever.cpp

namespace {

// Spelled in lower case because status_of lower-cases and trims before the comparison.
constexpr std::string_view kDoneStates[] = {"done",     "closed",    "merged",
                                            "shipped",  "achieved",  "complete",
                                            "resolved", "completed", "delivered"};

// A missing status reads as an empty string, which is_done counts as not done.
std::string status_of(const ZMDEntity& e) {
  const std::string* v = e.fields.find("status");
  return v ? lower_unicode(trim(*v)) : std::string();
}

bool is_done(const std::string& status) {
  return std::find(std::begin(kDoneStates), std::end(kDoneStates), status) != std::end(kDoneStates);
}

bool truthy_field(const ZMDEntity& e, std::string_view key) {
  const std::string* v = e.fields.find(key);
  return v && is_truthy(*v);
}

bool has_flag(const std::vector<std::string>& flags, std::string_view flag) {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Starts from an explicit array so that an entity without flags gives [] and not null.
ojson flags_json(const std::vector<std::string>& flags) {
  ojson out = ojson::array();
  for (const auto& f : flags) out.push_back(f);
  return out;
}

}  // namespace

ojson PartRecord::to_dict() const {
  ojson o = ojson::object();
  o["id"] = id;
  o["label"] = label;
  o["type"] = type;
  o["status"] = status;
  o["done"] = done;
  o["open"] = open;
  o["favorite"] = favorite;
  return o;
}

// Keys appear in the order they are assigned. The part counts are copied from the record, not
// recounted from the list, so whoever fills parts must set them as well.
ojson EndeavorRecord::to_dict() const {
  ojson o = ojson::object();
  o["id"] = id;
  o["label"] = label;
  o["type"] = type;
  o["status"] = status;
  o["moves"] = moves;
  o["decisions"] = decisions;
  o["open"] = open;
  o["refs"] = refs;
  ojson list = ojson::array();
  for (const auto& p : parts) list.push_back(p.to_dict());
  o["parts"] = std::move(list);
  o["parts_done"] = parts_done;
  o["parts_total"] = parts_total;
  return o;
}

ojson CandidateRecord::to_dict() const {
  ojson o = ojson::object();
  o["id"] = id;
  o["label"] = label;
  o["type"] = type;
  o["role"] = role;
  o["score"] = score;
  return o;
}

ojson ReasoningEdge::to_dict() const {
  ojson o = ojson::object();
  o["source"] = source;
  o["target"] = target;
  o["role"] = role;
  return o;
}

ojson DagNode::to_dict() const {
  ojson o = ojson::object();
  o["id"] = id;
  o["label"] = label;
  o["type"] = type;
  o["layer"] = layer;
  o["flags"] = flags_json(flags);
  o["refs"] = refs;
  return o;
}

ojson ReasoningDag::to_dict() const {
  ojson o = ojson::object();
  ojson n = ojson::array();
  for (const auto& node : nodes) n.push_back(node.to_dict());
  ojson e = ojson::array();
  for (const auto& edge : edges) e.push_back(edge.to_dict());
  o["nodes"] = std::move(n);
  o["edges"] = std::move(e);
  o["meta"] = meta;
  return o;
}

ojson ReasoningNode::to_dict() const {
  ojson o = ojson::object();
  o["id"] = id;
  o["label"] = label;
  o["type"] = type;
  o["flags"] = flags_json(flags);
  return o;
}

// The endeavor key is present even when no entity was found, with null as its value, so a reader
// can tell that case from an endeavor that has no moves.
ojson ProjectReasoning::to_dict() const {
  ojson o = ojson::object();
  if (endeavor) {
    ojson e = ojson::object();
    e["id"] = endeavor->id;
    e["label"] = endeavor->label;
    e["type"] = endeavor->type;
    o["endeavor"] = std::move(e);
  } else {
    o["endeavor"] = nullptr;
  }
  ojson n = ojson::array();
  for (const auto& node : nodes) n.push_back(node.to_dict());
  ojson ed = ojson::array();
  for (const auto& edge : edges) ed.push_back(edge.to_dict());
  o["nodes"] = std::move(n);
  o["edges"] = std::move(ed);
  return o;
}

RetrievalResult Retriever::recall_facts(std::string_view id) const {
  const auto start = Clock::now();
  std::vector<std::optional<Card>> cards;
  cards.push_back(card(id));
  return make_result("recall_facts", std::move(cards), start);
}

// Puts the entity's own card first and then its ancestors in the order the index reports the hops,
// each parent once even if several paths lead to it. Hop depths count from 0, so new parents at
// depths 0 and 1 give a reached depth of 2. Without an entity for the id, no starting card is
// added.
RetrievalResult Retriever::recall_why(std::string_view id, int depth) const {
  const auto start = Clock::now();
  std::vector<std::optional<Card>> cards;
  std::unordered_set<std::string> visited;
  if (const ZMDEntity* e = ix_->get(id)) {
    cards.push_back(card(id));
    // Marks the start as visited under the entity's own id, so a chain that loops back to it adds
    // no second card.
    visited.insert(e->id());
  }
  int reached = 0;
  for (const WhyHop& hop : ix_->why(id, depth)) {
    // A repeated parent is skipped before the depth is updated, so reached covers only hops that
    // added a card.
    if (!visited.insert(hop.parent_id).second) continue;
    cards.push_back(card(hop.parent_id));
    reached = std::max(reached, hop.depth + 1);
  }
  return make_result("recall_why", std::move(cards), start, reached);
}

// Collects blockers whatever their flags, but questions only while they are flagged open. Heavier
// phase weight comes first, then more references, and full ties stay in index order because the
// sort is stable.
RetrievalResult Retriever::recall_open() const {
  const auto start = Clock::now();
  struct Item {
    // Points to the index's own string to avoid a copy, so those strings must stay put until the
    // ids are copied out after the sort.
    const std::string* id;
    double weight;
    int64_t refs;
  };
  // Read once, so that the items are weighed at the same instant and their order does not depend
  // on how long the loop takes.
  const double now = now_seconds();
  std::vector<Item> items;
  for (const std::string& id : ix_->entity_ids()) {
    const ZMDEntity* e = ix_->get(id);
    bool wanted = e->type == "blocker" || (e->type == "question" && has_flag(flags(id), "open"));
    if (wanted) items.push_back({&id, phase_weight(id, now), e->references});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.weight != b.weight) return a.weight > b.weight;
    return a.refs > b.refs;
  });
  std::vector<std::string> ids;
  for (const Item& it : items) ids.push_back(*it.id);
  return make_result("recall_open", cards_of(ids), start);
}

// An absent id and an empty one both mean a scan of the whole index; otherwise only the given id
// is tested, so the result holds one entity at most.
RetrievalResult Retriever::recall_conflicts(std::optional<std::string_view> id) const {
  const auto start = Clock::now();
  std::vector<std::string> scope;
  if (id && !id->empty()) {
    scope.emplace_back(*id);
  } else {
    scope = ix_->entity_ids();
  }
  std::vector<std::string> ids;
  for (const std::string& s : scope) {
    if (has_flag(flags(s), "contradicted")) ids.push_back(s);
  }
  return make_result("recall_conflicts", cards_of(ids), start);
}

// Concepts are left out although other types of the same layer count. An unknown id is simply not
// a move, so callers need no separate lookup.
bool Retriever::is_move(std::string_view id) const {
  const ZMDEntity* e = ix_->get(id);
  return e && e->type != "concept" && layer(e->type) == LAYER_KNOWING;
}

// Gathers the moves connected to an endeavor. The first step takes neighbors, parents and
// children; later steps follow only parents and children, so a plain neighbor link counts only
// when it touches the endeavor itself. Something that is not a move is neither kept nor walked
// through. The result is an unordered set, so callers that need a fixed order must impose it.
std::unordered_set<std::string> Retriever::endeavor_moves(std::string_view endeavor_id) const {
  std::unordered_set<std::string> moves;
  std::vector<std::string> stack;
  auto seed = [&](const std::string& other) {
    // A move is pushed only when it is new to the set, which ends the walk even if the links form
    // a cycle.
    if (is_move(other) && moves.insert(other).second) stack.push_back(other);
  };
  for (const NeighborLink& l : ix_->neighbors(endeavor_id)) seed(l.other);
  for (const RoleLink& l : ix_->parents(endeavor_id)) seed(l.other);
  for (const RoleLink& l : ix_->children(endeavor_id)) seed(l.other);
  while (!stack.empty()) {
    // Takes the string out before the pop, since seed() pushes onto the same vector and could move
    // its elements while cur is in use.
    std::string cur = std::move(stack.back());
    stack.pop_back();
    for (const RoleLink& l : ix_->parents(cur)) seed(l.other);
    for (const RoleLink& l : ix_->children(cur)) seed(l.other);
  }
  // The walk can come back to its starting point when the endeavor is itself a move; it must not
  // count as one of its own.
  moves.erase(entity_id(endeavor_id));
  return moves;
}

// Every project is listed, but a goal only if no project's walk reaches it. With project P
// reaching goal G and goal H on its own, the answer is P, H. Projects come first, and both groups
// keep index order.
std::vector<std::string> Retriever::top_endeavor_ids() const {
  std::vector<std::string> projects, goals;
  for (const std::string& id : ix_->entity_ids()) {
    const std::string& type = ix_->get(id)->type;
    if (type == "project") projects.push_back(id);
    if (type == "goal") goals.push_back(id);
  }
  std::unordered_set<std::string> held;
  for (const std::string& p : projects) {
    for (const std::string& m : endeavor_moves(p)) held.insert(m);
  }
  std::vector<std::string> out = projects;
  for (const std::string& g : goals) {
    if (!held.count(g)) out.push_back(g);
  }
  return out;
}

// Lists the direct contents only: a part held by another part belongs to that one. Each call goes
// through the whole containment map, so the cost grows with the map and not with the number of
// parts.
std::vector<PartRecord> Retriever::parts_of(std::string_view endeavor_id) const {
  const std::string target = entity_id(endeavor_id);
  std::vector<PartRecord> parts;
  for (const auto& [child, container] : containment()) {
    if (container != target) continue;
    const ZMDEntity* e = ix_->get(child);
    if (!e || truthy_field(*e, "deleted")) continue;
    PartRecord p;
    p.id = child;
    p.label = e->name;
    p.type = e->type;
    p.status = status_of(*e);
    p.done = is_done(p.status);
    p.open = has_flag(flags(child), "open");
    const std::string* fav = e->fields.find("favorite");
    p.favorite = fav && is_truthy(*fav);
    parts.push_back(std::move(p));
  }
  // The containment map has no order of its own: the id breaks the remaining ties.
  std::sort(parts.begin(), parts.end(), [](const PartRecord& a, const PartRecord& b) {
    // Unfinished parts come first, then type and label order them.
    if (a.done != b.done) return !a.done;
    if (a.type != b.type) return a.type < b.type;
    if (a.label != b.label) return a.label < b.label;
    return a.id < b.id;
  });
  return parts;
}

std::vector<EndeavorRecord> Retriever::reasoning_endeavors() const {
  std::vector<EndeavorRecord> out;
  for (const std::string& id : top_endeavor_ids()) {
    const ZMDEntity* e = ix_->get(id);
    if (!e || truthy_field(*e, "deleted")) continue;
    EndeavorRecord r;
    r.id = id;
    r.label = e->name;
    r.type = e->type;
    r.status = status_of(*e);
    // The set's order varies, which is harmless here because the loop only adds up counts. One
    // move can raise several of them: an open decision adds to moves, decisions and open.
    for (const std::string& m : endeavor_moves(id)) {
      ++r.moves;
      const ZMDEntity* me = ix_->get(m);
      if (me && me->type == "decision") ++r.decisions;
      if (has_flag(flags(m), "open")) ++r.open;
    }
    r.refs = e->references;
    r.parts = parts_of(id);
    r.parts_total = static_cast<int64_t>(r.parts.size());
    r.parts_done = std::count_if(r.parts.begin(), r.parts.end(),
                                 [](const PartRecord& p) { return p.done; });
    out.push_back(std::move(r));
  }
  // More moves rank first, then more parts, then more references; the label settles what is left,
  // and full ties keep the order of top_endeavor_ids.
  std::stable_sort(out.begin(), out.end(), [](const EndeavorRecord& a, const EndeavorRecord& b) {
    if (a.moves != b.moves) return a.moves > b.moves;
    if (a.parts_total != b.parts_total) return a.parts_total > b.parts_total;
    if (a.refs != b.refs) return a.refs > b.refs;
    return a.label < b.label;
  });
  return out;
}

// Returns the endeavor's moves and the parent links among them. Each edge runs from a move to its
// parent and is kept only if both ends are in the set, so links to the endeavor itself do not
// appear as edges.
ProjectReasoning Retriever::project_reasoning(std::string_view endeavor_id) const {
  ProjectReasoning out;
  if (const ZMDEntity* e = ix_->get(endeavor_id)) out.endeavor = EndeavorRef{e->id(), e->name, e->type};
  std::unordered_set<std::string> moves = endeavor_moves(endeavor_id);
  // Index order keeps the answer stable from call to call.
  for (const std::string& id : ix_->entity_ids()) {
    if (!moves.count(id)) continue;
    const ZMDEntity* e = ix_->get(id);
    out.nodes.push_back({id, e->name, e->type, flags(id)});
    for (const RoleLink& l : ix_->parents(id)) {
      if (moves.count(l.other)) out.edges.push_back({id, l.other, l.role});
    }
  }
  return out;
}

// The top endeavors are filed along with their moves, because one whose type counts as a move
// would otherwise be reported as unfiled.
std::vector<std::string> Retriever::unfiled_moves() const {
  std::unordered_set<std::string> filed;
  for (const std::string& top : top_endeavor_ids()) {
    filed.insert(top);
    for (const std::string& m : endeavor_moves(top)) filed.insert(m);
  }
  std::vector<std::string> out;
  for (const std::string& id : ix_->entity_ids()) {
    if (is_move(id) && !filed.count(id)) out.push_back(id);
  }
  return out;
}

// Starts from every entity in the knowing layer, concepts included, unlike is_move. Their parents
// are added as nodes whatever their layer, but are not followed further unless they are in that
// layer themselves.
ReasoningDag Retriever::reasoning_dag() const {
  const auto start = Clock::now();
  ReasoningDag dag;
  std::vector<std::string> node_order;
  std::unordered_set<std::string> nodes;
  std::unordered_set<std::string> seen;
  auto add_node = [&](const std::string& id) {
    // The set answers whether a node is known, while the vector keeps first-seen order so that the
    // output does not follow hash order.
    if (nodes.insert(id).second) node_order.push_back(id);
  };
  for (const std::string& id : ix_->entity_ids()) {
    const ZMDEntity* e = ix_->get(id);
    if (layer(e->type) != LAYER_KNOWING) continue;
    add_node(id);
    for (const RoleLink& l : ix_->parents(id)) {
      if (l.other == id) continue;
      // The separator keeps the joined parts distinct: without it "ab" with "c" and "a" with "bc"
      // would make the same key. The role belongs to the key, so two links between the same pair
      // with different roles are both kept.
      if (!seen.insert(id + '\x1f' + l.other + '\x1f' + l.role).second) continue;
      dag.edges.push_back({id, l.other, l.role});
      add_node(l.other);
    }
  }
  for (const std::string& id : node_order) {
    const ZMDEntity* e = ix_->get(id);
    if (!e) continue;
    dag.nodes.push_back({id, e->name, e->type, layer(e->type), flags(id), e->references});
  }
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  dag.meta["op"] = "reasoning_dag";
  // Rounded to three decimals of a millisecond, that is, to whole microseconds.
  dag.meta["latency_ms"] = std::round(ms * 1000.0) / 1000.0;
  dag.meta["nodes"] = dag.nodes.size();
  dag.meta["edges"] = dag.edges.size();
  return dag;
}

// Scores moves by how many distinct words of the text occur in their haystack, at 3 points each,
// plus 0.2 for each reference up to five. Two words and 7 references give 6 + 1 = 7. References
// add at most 1 point, so they never outweigh one more matching word. A move with no matching word
// is left out, however often it is referenced.
std::vector<CandidateRecord> Retriever::suggest_parents(std::string_view text, int k,
                                                        std::optional<std::string_view> exclude_id,
                                                        std::optional<std::string_view> new_type) const {
  std::vector<std::string> words;
  for (std::string& w : split_whitespace(lower_unicode(text))) {
    // The length is in characters, so a single Hangul syllable is dropped like a single letter
    // despite its three bytes. Repeated words are kept once so that they do not score twice.
    if (utf8_length(w) > 1 && std::find(words.begin(), words.end(), w) == words.end()) {
      words.push_back(std::move(w));
    }
  }
  const bool deciding = new_type && lower_unicode(*new_type) == "decision";
  const auto& ids = ix_->entity_ids();
  // Matched to ids by position: hay[i] must describe ids[i], so both have to come from the same
  // state of the index.
  const auto& hay = haystacks();
  std::vector<CandidateRecord> out;
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::string& id = ids[i];
    if (exclude_id && id == *exclude_id) continue;
    if (!is_move(id)) continue;
    int overlap = 0;
    for (const std::string& w : words) {
      if (hay[i].find(w) != std::string::npos) ++overlap;
    }
    if (overlap == 0) continue;
    const ZMDEntity* e = ix_->get(id);
    CandidateRecord c;
    c.id = id;
    c.label = e->name;
    c.type = e->type;
    c.score = 3.0 * overlap + 0.2 * static_cast<double>(std::min<int64_t>(e->references, 5));
    // The "closes" role needs both sides: the new entity is a decision and the candidate is a
    // question still flagged open.
    c.role = (deciding && e->type == "question" && has_flag(flags(id), "open")) ? "closes"
                                                                                 : "derived-from";
    out.push_back(std::move(c));
  }
  std::stable_sort(out.begin(), out.end(), [](const CandidateRecord& a, const CandidateRecord& b) {
    return a.score > b.score;
  });
  // A negative k means no limit, while 0 gives an empty list. Cutting after the sort keeps the
  // best, with ties in index order.
  if (k >= 0 && static_cast<int>(out.size()) > k) out.resize(k);
  for (auto& c : out) c.score = std::round(c.score * 100.0) / 100.0;
  return out;
}

// Searches for substrings, so "reopened" counts as "open". The order of the tests settles mixed
// queries: "why is this blocked" goes to the open items because that check comes before the one
// for "why". A blank query also goes there, and one with no listed word is general.
RecallRoute recall_route(std::string_view query) {
  const std::string q = lower_unicode(trim(query));
  auto holds_any = [&q](std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
      if (q.find(w) != std::string::npos) return true;
    return false;
  };
  if (q.empty()) return RecallRoute::kOpen;
  if (holds_any({"conflict", "contradict", "모순", "충돌", "상충"})) return RecallRoute::kConflicts;
  if (holds_any({"stuck", "blocker", "blocked", "open", "막힌", "막혔", "이슈", "todo"}))
    return RecallRoute::kOpen;
  if (holds_any({"why", "왜", "reason", "rationale", "근거", "이유"})) return RecallRoute::kWhy;
  return RecallRoute::kGeneral;
}

}  // namespace zephol
