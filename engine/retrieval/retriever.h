// Retriever: the query layer over one merged graph. It sits on an immutable GraphIndex,
// optionally backed by a ZepholPack whose full-text and vector indexes serve entry search,
// and answers every operation with a RetrievalResult of Cards.
//
// Retrieval is navigation, not a dump: a card carries at most six ranked link stubs and
// the reader asks for the next hop where it lacks context. Exactly one operation is fuzzy,
// the entry search find(); every other operation is a deterministic walk of the index.
// Ids and display names are accepted alike wherever an entity is named.
//
// Ownership: the retriever shares the index, the pack and the encoders it was given.
// Thread-safety: every operation only reads; the lazily built containment map and term
// haystacks are built once under std::call_once. One retriever may serve several threads
// (the pack serialises its own connection). Pack failures (zephol::Error) reach the caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/graph_index.h"
#include "retrieval/cards.h"
#include "store/encoders.h"
#include "store/pack.h"
#include "util/json.h"

namespace zephol {

// Maps an entity type to "subject" or "knowing".
using LayerFn = std::function<std::string(std::string_view type)>;

// Constraints of Retriever::match; an absent or empty constraint is not applied.
struct MatchQuery {
  std::vector<std::string> type;         // wanted entity types (exact text)
  std::optional<std::string> layer;      // "subject" or "knowing"
  std::vector<std::string> flags;        // every one of these flags must be present
  std::vector<std::string> role;         // an authored relation with one of these roles...
  std::vector<std::string> target_type;  // ...pointing at an entity of one of these types
  std::optional<std::string> in_endeavor;  // member of this endeavor (id or label)
  int limit = 200;
};

// One contained part of an endeavor.
struct PartRecord {
  std::string id, label, type, status;
  bool done = false, open = false, favorite = false;
  ojson to_dict() const;
};

// One row of Retriever::reasoning_endeavors.
struct EndeavorRecord {
  std::string id, label, type, status;
  int64_t moves = 0, decisions = 0, open = 0, refs = 0;
  std::vector<PartRecord> parts;
  int64_t parts_done = 0, parts_total = 0;
  ojson to_dict() const;
};

// One row of Retriever::suggest_parents.
struct CandidateRecord {
  std::string id, label, type, role;
  double score = 0;  // rounded to 2 decimals
  ojson to_dict() const;
};

// An edge of a reasoning graph: from a thought (source) to what it derives from (target).
struct ReasoningEdge {
  std::string source, target, role;
  ojson to_dict() const;
  bool operator==(const ReasoningEdge&) const = default;
};

struct DagNode {
  std::string id, label, type, layer;
  std::vector<std::string> flags;
  int64_t refs = 0;
  ojson to_dict() const;
};

// The whole knowing layer as a graph; meta holds op, latency_ms, nodes, edges.
struct ReasoningDag {
  std::vector<DagNode> nodes;
  std::vector<ReasoningEdge> edges;
  ojson meta = ojson::object();
  ojson to_dict() const;
};

struct ReasoningNode {
  std::string id, label, type;
  std::vector<std::string> flags;
  ojson to_dict() const;
};

struct EndeavorRef {
  std::string id, label, type;
};

// The reasoning filed under one endeavor; `endeavor` is absent when the id names nothing.
struct ProjectReasoning {
  std::optional<EndeavorRef> endeavor;
  std::vector<ReasoningNode> nodes;  // order not significant (index order here)
  std::vector<ReasoningEdge> edges;
  ojson to_dict() const;
};

// The fusion of entry search's lists (full text, sparse, dense); see retriever.cpp.
extern const HybridOptions kEntryFusion;

class Retriever {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kDefaultStubs = 6;
  static constexpr int kFullStubs = 99;

  explicit Retriever(std::shared_ptr<const GraphIndex> ix,
                     std::shared_ptr<ZepholPack> pack = nullptr, LayerFn layer_of = {},
                     std::shared_ptr<const SparseEncoder> encoder = nullptr,
                     std::shared_ptr<const DenseEncoder> dense_encoder = nullptr);

  Retriever(const Retriever&) = delete;
  Retriever& operator=(const Retriever&) = delete;

  const GraphIndex& ix() const { return *ix_; }
  const std::shared_ptr<const GraphIndex>& index_ptr() const { return ix_; }
  const std::shared_ptr<ZepholPack>& pack() const { return pack_; }
  const std::shared_ptr<const SparseEncoder>& encoder() const { return encoder_; }
  const std::shared_ptr<const DenseEncoder>& dense_encoder() const { return dense_encoder_; }
  // Replaces the fusion weights of find(); only before the retriever is shared.
  void set_fusion(const HybridOptions& fusion) { fusion_ = fusion; }

  // ----- Entry search and navigation -----------------------------------------------------

  // Entry search: up to k cards, from the pack's search (hybrid when an encoder and its
  // postings or embeddings are present, else full text) or, without a pack or its hits,
  // the in-memory term match (fused with the sparse encoder's ranking when there is no
  // pack), re-ranked by phase weight. Draws max(3k, 12) candidates.
  RetrievalResult find(std::string_view query, int k = 5) const;
  // Every entity that satisfies all constraints, most referenced first.
  RetrievalResult match(const MatchQuery& query) const;
  // The knowing layer's entry points: open first, then richest, then most referenced.
  RetrievalResult anchors(int limit = 300) const;
  // One full card: every field and up to 99 stubs.
  RetrievalResult expand(std::string_view id) const;

  // ----- Recall operators ----------------------------------------------------------------

  RetrievalResult recall_facts(std::string_view id) const;
  // The anchor's card, then every upstream entity once, nearest generations first;
  // meta.hops is the depth reached.
  RetrievalResult recall_why(std::string_view id, int depth = 6) const;
  // Open questions and all blockers, by phase weight then references.
  RetrievalResult recall_open() const;
  // Entities flagged "contradicted": the one given, or all when none (or "") is given.
  RetrievalResult recall_conflicts(std::optional<std::string_view> id = std::nullopt) const;
  ReasoningDag reasoning_dag() const;
  std::vector<EndeavorRecord> reasoning_endeavors() const;
  ProjectReasoning project_reasoning(std::string_view endeavor_id) const;
  // Moves filed under no top-level endeavor (each once, in index order).
  std::vector<std::string> unfiled_moves() const;
  // Ranked candidate parents for a new thought; proposes only, never writes.
  std::vector<CandidateRecord> suggest_parents(
      std::string_view text, int k = 4, std::optional<std::string_view> exclude_id = std::nullopt,
      std::optional<std::string_view> new_type = std::nullopt) const;

  // ----- Building blocks shared with other modules -----------------------------------------

  // Relational flags, in the order open, contradicted, superseded.
  std::vector<std::string> flags(std::string_view id) const;
  Stub stub(std::string_view role, std::string_view target_id, std::string_view direction) const;
  std::vector<Stub> ranked_stubs(std::string_view id, int limit = kDefaultStubs) const;
  std::optional<Card> card(std::string_view id, bool full = false,
                           int stub_limit = kDefaultStubs) const;
  RetrievalResult make_result(std::string_view op, std::vector<std::optional<Card>> cards,
                              Clock::time_point start, int hops = 1) const;
  // 1.0 for a non-entity, else the phase weight at `now` (Unix seconds).
  double phase_weight(std::string_view id, double now) const;
  const std::vector<std::string>& all_entity_ids() const { return ix_->entity_ids(); }
  int64_t refs(std::string_view id) const;
  // The relations written by this entity, with their direction kept.
  std::vector<RoleLink> outgoing(std::string_view id) const;
  // child id → container id, built once.
  const std::unordered_map<std::string, std::string>& containment() const;
  // Container ids, nearest first; a containment cycle ends the walk.
  std::vector<std::string> containers(std::string_view id) const;
  bool in_endeavor(std::string_view id, std::string_view endeavor_id) const;
  std::string layer(std::string_view type) const;
  bool is_move(std::string_view id) const;
  std::unordered_set<std::string> endeavor_moves(std::string_view endeavor_id) const;
  std::vector<std::string> top_endeavor_ids() const;
  std::vector<PartRecord> parts_of(std::string_view endeavor_id) const;

  // Trimmed, lower-cased, "_" as "-".
  static std::string norm_role(std::string_view role);
  // The current wall-clock time in Unix seconds.
  static double now_seconds();

 private:
  std::vector<std::string> inmem_find(std::string_view query, size_t n) const;
  // Without a pack: the encoder's ranking over the index, built on first use.
  std::vector<std::string> inmem_sparse_find(std::string_view query, size_t n) const;
  // Every entity's lower-cased name and field values, in index order, in one buffer.
  struct Haystacks {
    std::string text;             // each haystack followed by a line feed
    std::vector<size_t> starts;   // where each entity's haystack begins, plus the end
    std::vector<int64_t> refs;    // each entity's references
    // The haystack of the entity at index position i.
    std::string_view operator[](size_t i) const {
      return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i] - 1);
    }
  };
  const Haystacks& haystacks() const;
  std::vector<std::optional<Card>> cards_of(const std::vector<std::string>& ids) const;

  std::shared_ptr<const GraphIndex> ix_;
  std::shared_ptr<ZepholPack> pack_;
  LayerFn layer_of_;
  std::shared_ptr<const SparseEncoder> encoder_;
  std::shared_ptr<const DenseEncoder> dense_encoder_;

  mutable std::once_flag containment_once_;
  mutable std::unordered_map<std::string, std::string> containment_;
  mutable std::once_flag haystacks_once_;
  mutable Haystacks haystacks_;
  HybridOptions fusion_ = kEntryFusion;
  mutable std::once_flag sparse_once_;
  mutable SparseIndex sparse_;  // documents numbered in entity_ids() order
};

// Which recall view a free-text recall query asks for, by its keywords (English and
// Korean): conflicts, open items, a why-chain, or a general search. Empty asks for open items.
enum class RecallRoute { kOpen, kConflicts, kWhy, kGeneral };
RecallRoute recall_route(std::string_view query);

}  // namespace zephol
