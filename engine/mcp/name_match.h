// Entity-name matching shared by the resolve tool and the commit gates: exact ids,
// names and aliases, their Hangul romanisations, similar keys (Ratcliff/Obershelp ratio)
// and containment.
//
// A matcher only reads the graph index it was built over: concurrent calls are safe while
// that index lives and does not change.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>
#include <string>
#include <vector>

#include "index/graph_index.h"

namespace zephol::mcp {

// Twice the matched characters over the total length (code points), as gestalt pattern
// matching defines it; 1.0 for two empty texts.
double similarity_ratio(const std::string& a, const std::string& b);

// The keys an entity is known by: its id, its normalised name and aliases, and the
// romanisation of each of these where it differs; no empty keys.
std::vector<std::string> entity_keys(const std::string& id, const ZMDEntity* entity);

// How a proposed name resolves: "exact" (names holds the canonical name), "similar" (the
// close names) or "new" (the name itself, trimmed).
struct Resolution {
  std::string match;
  std::vector<std::string> names;
};

// "[exact]   X", "[similar] A, B" or "[new]     name".
std::string resolution_line(const Resolution& r);

struct NameMatch {
  bool exact = false;
  std::vector<std::string> candidates;  // display names, at most five
};

class NameMatcher {
 public:
  explicit NameMatcher(const GraphIndex& ix);
  NameMatch match(const std::string& name) const;
  // The display name of an entity whose key equals the name (or its romanisation) but
  // whose id differs from the normalised name; nullopt when none.
  std::optional<std::string> alias_exact(const std::string& name) const;
  Resolution resolve(const std::string& name) const;

 private:
  std::string display(const std::string& id) const;
  const std::string* lookup(const std::string& key) const;
  struct Key {
    std::string text;
    const std::string* id;  // into the index's id list
    size_t length;          // code points
    bool is_id;             // some entity's id is this text
    bool repeated;          // an earlier entity holds this key: the first id wins
  };
  const GraphIndex& ix_;
  std::vector<Key> keys_;                                 // in index order
  std::unordered_map<std::string_view, size_t> key_pos_;  // key → its first position
  bool empty_id_ = false;                                 // some entity's id is empty
};

}  // namespace zephol::mcp
