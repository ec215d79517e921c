// Entity-name matching shared by the resolve tool and the commit gates: exact ids,
// names and aliases, their Hangul romanisations, similar keys (Ratcliff/Obershelp ratio)
// and containment.
#pragma once

#include <optional>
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
  // "[exact]   X", "[similar] A, B" or "[new]     name".
  std::string resolve_line(const std::string& name) const;

 private:
  std::string display(const std::string& id) const;
  const GraphIndex& ix_;
  std::vector<std::pair<std::string, std::string>> keys_;  // key → id, first id wins, in order
};

}  // namespace zephol::mcp
