// The passes that make edges and types from the body: arrow edges, loose edges, inline
// and declared types, state changes.
#include <string>
#include <unordered_set>

#include "zmd/parser_passes.h"
#include "zmd/regex.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

namespace {
constexpr std::string_view kRightArrow = "\xE2\x86\x92";  // U+2192
constexpr std::string_view kLeftArrow = "\xE2\x86\x90";   // U+2190

// lower(a) "\n" lower(b): the key of an edge's two ends.
std::string pair_key(std::string_view a, std::string_view b) {
  // The line feed keeps the two names apart: "a" with "bc" and "ab" with "c" give different keys.
  // The order of the ends counts, so a to b is not b to a.
  std::string key;
  key.reserve(a.size() + b.size() + 1);
  append_lower(a, key);
  key.push_back('\n');
  append_lower(b, key);
  return key;
}
}  // namespace

// Runs once per direction, forward first. Both ends are registered and the edge takes their entity
// keys: if "Foo" was registered first, an arrow written with "foo" still yields "Foo".
void Parser::arrow_edges(bool backward) {
  for (const ArrowMatch& m : find_arrows(body_, backward)) {
    const RefMatch& src = backward ? m.second : m.first;
    const RefMatch& dst = backward ? m.first : m.second;
    // Both names are tested before either is registered, so a skipped arrow adds no reference and
    // entry() below is not given npos.
    if (normalize_name(src.name).empty() || normalize_name(dst.name).empty()) continue;
    size_t s = register_name(src.name, src.sigil);
    size_t t = register_name(dst.name, dst.sigil);
    ZMDEdge edge;
    edge.source = doc_.entities.entry(s).first;
    edge.target = doc_.entities.entry(t).first;
    edge.label = std::string(trim_view(m.label));
    if (backward) edge.direction = "backward";
    doc_.edges.push_back(std::move(edge));
  }
}

// Links a line that starts with → to the first reference of the nearest earlier line that has a
// reference and no arrow. The lines "[[A]]", "→ [[B]]" and "→ [[C]]" give A to B and A to C,
// because arrow lines and blank lines leave the source in place.
void Parser::loose_edges() {
  if (find_text(body_, kRightArrow) == std::string_view::npos) return;
  // The pairs of the edges made so far, built when the first loose edge is tried.
  std::unordered_set<std::string> pairs;
  bool pairs_built = false;
  bool have_last = false;
  std::string_view last_name, last_sigil;
  for (const Line& line : lines_) {
    const std::string_view t = line.text;
    const bool starts_arrow = t.substr(0, kRightArrow.size()) == kRightArrow;
    if (line.has_ref() && !starts_arrow && t.find(kRightArrow) == std::string_view::npos &&
        t.find(kLeftArrow) == std::string_view::npos) {
      const RefMatch& r = first_ref(line);
      last_name = trim_view(r.name);
      last_sigil = r.sigil;
      have_last = true;
      continue;
    }
    if (!have_last || !starts_arrow) continue;
    // →(?:\((.+?)\))?\s*.*?\[\[([!?*>@~]?)(.+?)\]\]
    RefScanner scanner(t);
    RefMatch target;
    std::string_view label;
    bool found = false;
    const size_t after = kRightArrow.size();
    if (t.size() > after + 1 && t[after] == '(') {
      // Starting at after + 2 demands a label of at least one byte. In "→(why) [[B]]" the arrow
      // takes 3 bytes, close is 7 and the label is the 3 bytes from offset 4.
      size_t close = t.find(')', after + 2);
      if (close != std::string_view::npos) {
        size_t pos = close + 1;
        if (scanner.next(pos, target)) {
          label = t.substr(after + 1, close - after - 1);
          found = true;
        }
      }
    }
    // With no reference behind the label, the search restarts right after the arrow and the label
    // stays empty: "→([[B]])" links to B.
    if (!found) {
      RefScanner plain(t);
      size_t pos = after;
      found = plain.next(pos, target);
    }
    if (!found) continue;
    const std::string_view target_name = trim_view(target.name);
    std::string pair = pair_key(last_name, target_name);
    const size_t split = pair.find('\n');
    // Equal halves mean a name linked to itself, ignoring case.
    if (std::string_view(pair).substr(0, split) == std::string_view(pair).substr(split + 1)) {
      continue;
    }
    if (!pairs_built) {
      for (const ZMDEdge& e : doc_.edges) pairs.insert(pair_key(e.source, e.target));
      pairs_built = true;
    }
    // A pair that is already linked keeps its first edge and label, and its ends gain no reference
    // here.
    if (pairs.count(pair)) continue;
    ZMDEdge edge;
    edge.source = std::string(last_name);
    edge.target = std::string(target_name);
    edge.label = std::string(trim_view(label));
    doc_.edges.push_back(std::move(edge));
    pairs.insert(std::move(pair));
    register_name(last_name, last_sigil);
    register_name(target.name, target.sigil);
  }
}

void Parser::inline_types() {
  for (const RefMatch& r : refs_) {
    if (r.name.find('#') == std::string_view::npos) continue;
    auto it = find_inline_type(r.name);
    if (!it) continue;
    std::string_view name = normalize_name(r.name);
    if (name.empty()) continue;
    // The map is searched by the first registered spelling, so the name passes through canonical()
    // first.
    size_t pos = find_entity(canonical(name));
    if (pos == npos) continue;
    doc_.entities.entry(pos).second.type = lower(it->word);
  }
  // This loop comes second so that a declared, non-blank type replaces one taken from a sigil or a
  // name.
  for (auto& [key, e] : doc_.entities) {
    const std::string* declared = e.fields.find("type");
    if (!declared) continue;
    std::string_view t = trim_view(*declared);
    if (!t.empty()) e.type = lower(t);
  }
}

void Parser::state_changes() {
  // The pattern needs "]]:" and "--" after it; most bodies have neither.
  const size_t colon = find_text(body_, "]]:");
  if (colon == std::string_view::npos || find_text(body_, "--", colon) == std::string_view::npos)
    return;
  // "[[Door]]: open -- closed" gives Door, open and closed. The whitespace classes include the
  // line feed, so the parts may stand on neighbouring lines, while each state stays on one.
  static const Regex re(
      "(*LF)\\[\\[([!?*>@~]?)(.+?)\\]\\]:[\\t-\\r\\x{1c}-\\x{20}\\x{85}\\p{Z}]*(.+?)"
      "[\\t-\\r\\x{1c}-\\x{20}\\x{85}\\p{Z}]*--[\\t-\\r\\x{1c}-\\x{20}\\x{85}\\p{Z}]*(.+?)$",
      kMultiline);
  std::vector<Span> g;
  size_t pos = 0;
  while (pos <= body_.size() && re.search(body_, pos, g)) {
    ZMDStateChange sc;
    sc.entity = std::string(trim_view(g[2].of(body_)));
    sc.from_state = std::string(trim_view(g[3].of(body_)));
    sc.to_state = std::string(trim_view(g[4].of(body_)));
    doc_.state_changes.push_back(std::move(sc));
    register_name(g[2].of(body_), g[1].of(body_));
    pos = g[0].end > g[0].begin ? g[0].end : g[0].end + 1;
  }
}

}  // namespace zephol::zmdscan
