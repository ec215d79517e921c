/*
 * Gathers what one briefing needs into a BriefingContext. build_context reads the commit log
 * first, derives the touch index from it, and then collects decisions, which take their times from
 * that index. Decisions come from the retriever, filled out from legacy records that also stand in
 * when retrieval yields nothing. Errors are caught where a source is read, so the remaining parts
 * still get built. enrich_provenance uses the same touch index to give cards a commit.
 */
#include "mcp/recall_context.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/config.h"
#include "identity/owner_identity.h"
#include "legacy/context_rules.h"
#include "mcp/recall_text.h"
#include "util/text.h"
#include "zmd/models.h"

namespace zephol::mcp::briefing {

namespace {

constexpr int kLogLimit = 200;
constexpr int kLegacyDecisions = 12;
constexpr int kRetrievedDecisions = 8;

// Unparseable times sort as the oldest.
int64_t sort_time(const std::string& when) {
  return parse_time(when).value_or(std::numeric_limits<int64_t>::min());
}

// Needs ctx.touch to be filled already, since a card's time comes from there first and from a
// matching legacy record second. A missing rationale is borrowed from that legacy record too.
std::vector<Decision> collect_decisions(legacy::DAGContextRules& rules, const Retriever& retriever,
                                        const BriefingContext& ctx) {
  // Legacy records with a what and a why, indexed by the key of what (the newest wins).
  std::vector<legacy::DecisionRecord> legacy_order;
  std::unordered_map<std::string, size_t> legacy_by_key;
  try {
    for (legacy::DecisionRecord& d : rules.decision_chain(kLegacyDecisions)) {
      if (trim(d.what).empty() || trim(d.why).empty()) continue;
      std::string key = nkey(d.what);
      if (legacy_by_key.count(key)) continue;
      // Stores the position rather than a pointer, because legacy_order may reallocate as it
      // grows.
      legacy_by_key.emplace(key, legacy_order.size());
      legacy_order.push_back(std::move(d));
    }
  } catch (const std::exception&) {
    legacy_order.clear();
    legacy_by_key.clear();
  }
  auto legacy_of = [&](const std::string& text) -> const legacy::DecisionRecord* {
    auto it = legacy_by_key.find(nkey(text));
    return it == legacy_by_key.end() ? nullptr : &legacy_order[it->second];
  };

  std::vector<Decision> out;
  try {
    MatchQuery q;
    q.type = {"decision"};
    q.limit = kRetrievedDecisions;
    for (Card& card : retriever.match(q).cards) {
      Decision d;
      d.why = first_field(card, {"why", "rationale", "근거", "이유"});
      d.what = first_field(card, {"what"});
      if (d.what.empty()) d.what = clean_label(card.label);
      const legacy::DecisionRecord* rec = legacy_of(d.what);
      if (!rec) rec = legacy_of(card.label);
      if (d.why.empty() && rec) d.why = rec->why;
      // With neither a touch entry nor a legacy record, when stays empty and the decision sorts
      // last.
      if (const TouchEntry* t = ctx.touch_of(card.label)) {
        d.when = t->newest;
      } else if (rec) {
        d.when = rec->when;
      }
      d.id = card.id;
      d.card = std::move(card);
      out.push_back(std::move(d));
    }
  } catch (const std::exception&) {
    out.clear();
  }
  // Reached when nothing matched or retrieval threw. These records have no id and no card, and
  // they keep the chain's order without the sort below.
  if (out.empty()) {
    for (const legacy::DecisionRecord& rec : legacy_order)
      out.push_back(Decision{rec.what, rec.why, rec.when, "", std::nullopt});
    return out;
  }
  // Stable, so decisions with equal or unreadable times keep the order in which the retriever
  // returned them.
  std::stable_sort(out.begin(), out.end(), [](const Decision& a, const Decision& b) {
    return sort_time(a.when) > sort_time(b.when);
  });
  return out;
}

}  // namespace

const TouchEntry* BriefingContext::touch_of(const std::string& label) const {
  if (touch.empty()) return nullptr;
  std::string name = clean_label(label);
  if (name.empty()) return nullptr;
  // touch_index files its entries under the same name_keys, so a hit on one of them is enough; the
  // first key that hits decides.
  for (const std::string& key : name_keys(name)) {
    auto it = touch.find(key);
    if (it != touch.end()) return &it->second;
  }
  return nullptr;
}

std::map<std::string, TouchEntry> touch_index(const std::vector<CommitRecord>& log) {
  std::map<std::string, TouchEntry> touch;
  for (const CommitRecord& c : log) {
    std::optional<std::string> focus = subject_focus(c.subject);
    if (!focus) continue;
    for (const std::string& key : name_keys(*focus)) {
      auto [it, fresh] = touch.try_emplace(key);
      TouchEntry& e = it->second;
      // The log is newest first, so the first commit seen for a key fixes newest, sha and author,
      // and later ones raise n and push oldest back. Commits at 09:00, 08:00 and 07:00 give newest
      // 09:00, oldest 07:00 and n 3.
      if (fresh) {
        e = TouchEntry{c.time, c.time, 1, c.sha.substr(0, 8), c.author_name};
      } else {
        ++e.n;
        e.oldest = c.time;
      }
    }
  }
  return touch;
}

BriefingContext build_context(const MemoryRepository& repo, const Retriever& retriever,
                              const std::string& space_id) {
  BriefingContext ctx;
  // One log walk serves both the history and the legacy decision chain.
  legacy::DAGContextRules rules(repo);
  try {
    auto commits = rules.commits(kLogLimit);
    ctx.log.assign(commits.begin(), commits.end());
  } catch (const std::exception&) {
    ctx.log.clear();
  }
  if (!ctx.log.empty()) {
    ctx.newest = ctx.log.front().time;
    ctx.oldest = ctx.log.back().time;
  }
  ctx.touch = touch_index(ctx.log);
  ctx.decisions = collect_decisions(rules, retriever, ctx);

  try {
    const GraphIndex& ix = retriever.ix();
    int with_parent = 0;
    for (const std::string& id : ix.entity_ids()) {
      const ZMDEntity* e = ix.get(id);
      if (!e || !table_contains(KNOWING_TYPES, lower_unicode(e->type))) continue;
      ++ctx.n_knowing;
      if (!ix.parents(id).empty()) ++with_parent;
    }
    // Without knowing entities density stays empty rather than 0. With 1 of 8 having a parent,
    // 12.5 rounds to 12; with 3 of 8, 37.5 rounds to 38.
    if (ctx.n_knowing > 0)
      ctx.density = round_half_even(100.0 * with_parent / ctx.n_knowing);
  } catch (const std::exception&) {
    ctx.n_knowing = 0;
    ctx.density.reset();
  }

  ctx.remote = remote_state(space_id);
  return ctx;
}

std::optional<bool> remote_state(const std::string& space_id) {
  try {
    return !get_remote(space_id).empty();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void enrich_provenance(std::vector<Card>& cards, const BriefingContext& ctx) {
  for (Card& card : cards) {
    if (card.provenance) continue;
    if (const TouchEntry* t = ctx.touch_of(card.label))
      card.provenance = Provenance{t->sha, t->author, t->newest};
  }
}

}  // namespace zephol::mcp::briefing
