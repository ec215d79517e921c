/*
 * Turns ZMD text into a document record with regular expressions, in passes that run one after
 * another over the same text. Code fences are cut first and a trailing block of marks is split
 * off; the remaining body is read both whole and as trimmed lines. The early passes register
 * entities through one shared builder, which merges spellings that differ only in case. Later
 * passes look those entities up to attach fields and aliases, so they depend on the registration
 * being complete. Folding aliases comes after the last registration, since it removes entities.
 */
#include "legacy/reader.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "legacy/regex.h"
#include "util/text.h"

namespace zephol::legacy {

namespace {

// Group 1 is the optional sigil and group 2 the name. The dot does not match a newline, so a
// reference has to close on the line where it opens.
const Regex& ref_re() {
  static const Regex r(R"(\[\[([!?*>@~]?)(.+?)\]\])");
  return r;
}
// Groups 1 and 2 are the left sigil and name, 3 the label, 4 and 5 the right sigil and name. The
// white space around the arrow may include line breaks, so "[[A]]" followed by a line "→ [[B]]"
// matches here as well.
const Regex& forward_re() {
  static const Regex r(
      R"(\[\[([!?*>@~]?)(.+?)\]\]\s*(?:→|-+>)(?:\((.+?)\))?\s*\[\[([!?*>@~]?)(.+?)\]\])");
  return r;
}
const Regex& backward_re() {
  static const Regex r(
      R"(\[\[([!?*>@~]?)(.+?)\]\]\s*(?:←|<-+)(?:\((.+?)\))?\s*\[\[([!?*>@~]?)(.+?)\]\])");
  return r;
}
const Regex& loose_re() {
  static const Regex r(R"(→(?:\((.+?)\))?\s*.*?\[\[([!?*>@~]?)(.+?)\]\])");
  return r;
}
// A value runs over several lines until the next line starting with ">>", a blank line or the end
// of the text. The field itself must start at the very beginning of a line.
const Regex& doc_field_re() {
  static const Regex r(R"(^>>(\S+?):\s*(.+?)(?=\n>>|\n\n|\z))", kMultiline | kDotAll);
  return r;
}
const Regex& line_field_re() {
  static const Regex r(R"(^>>(\S+?):\s*(.+))");
  return r;
}
const Regex& state_re() {
  static const Regex r(R"(\[\[([!?*>@~]?)(.+?)\]\]:\s*(.+?)\s*--\s*(.+?)$)", kMultiline);
  return r;
}
const Regex& lead_re() {
  static const Regex r(R"(^[^\w가-힣]+\s*)");
  return r;
}
// The lazy match ends at the nearest closing fence, so two fenced blocks do not swallow the text
// between them; a fence that is never closed stays as text.
const Regex& fence_re() {
  static const Regex r("```.*?```", kDotAll);
  return r;
}
const Regex& agent_re() {
  static const Regex r(R"(@(\w+))");
  return r;
}
const Regex& confidence_re() {
  static const Regex r(R"(!(\d+\.?\d*))");
  return r;
}
const Regex& tag_re() {
  static const Regex r(R"(#(\w+))");
  return r;
}
const Regex& right_label_re() {
  static const Regex r(R"(→\(.+?\))");
  return r;
}
const Regex& left_label_re() {
  static const Regex r(R"(←\(.+?\))");
  return r;
}
const Regex& blank_run_re() {
  static const Regex r(R"(\n{3,})");
  return r;
}

// Replaces every match of `re` in `s` by replace(match).
template <class F>
std::string substitute(const Regex& re, std::string_view s, F replace) {
  std::string out;
  size_t last = 0;
  // The offsets refer to the unchanged input, and the text between matches is copied over as it
  // is. This relies on the matches coming in order without overlapping.
  for (const Match& m : re.find_all(s)) {
    out.append(s.substr(last, m.begin() - last));
    out += replace(m);
    last = m.end();
  }
  out.append(s.substr(last));
  return out;
}

std::optional<double> to_real(std::string_view s) {
  std::string t(s);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // A number counts only if the whole string was consumed; "0.7x" gives no value instead of 0.7.
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

// Name normalisation of this reader: trim, drop a leading run of non-word characters
// with the white space after it, trim. No inline-type removal.
std::string normalise(std::string_view raw) {
  std::string name = trim(raw);
  Match m;
  // For "-- DB down" the leading run is "-- ", which leaves "DB down". A name made only of such
  // characters becomes empty, and callers treat that as no name.
  if (lead_re().search(name, &m)) name = name.substr(m.end());
  return trim(name);
}

std::string underscored(std::string s) { return replace_all(std::move(s), " ", "_"); }

// Registers entities under the first spelling seen and counts how often each is added. Later
// spellings that differ only in case resolve to that first one.
class Builder {
 public:
  explicit Builder(ZMDDocument* doc) : doc_(doc) {}

  // Registers a name with its sigil; returns the canonical name, or "" when the name
  // normalises to nothing.
  std::string add(std::string_view raw, std::string_view sigil) {
    std::string name = normalise(raw);
    if (name.empty()) return "";
    std::string key = lower_unicode(name);
    auto it = canonical_.find(key);
    if (it != canonical_.end()) {
      ZMDEntity* e = doc_->entities.find(it->second);
      if (e) {
        e->references += 1;
        // The first sigil found wins: "[[flow]]" followed by "[[~Flow]]" gains the type of "~",
        // but a later, different sigil changes nothing.
        if (!sigil.empty() && e->sigil.empty()) {
          e->sigil = std::string(sigil);
          e->type = std::string(sigil_type(sigil));
        }
        return it->second;
      }
    }
    ZMDEntity e;
    e.name = name;
    e.type = std::string(sigil_type(sigil));
    e.sigil = std::string(sigil);
    e.references = 1;
    doc_->entities.insert_or_assign(name, std::move(e));
    canonical_.emplace(key, name);
    return name;
  }

 private:
  ZMDDocument* doc_;
  std::unordered_map<std::string, std::string> canonical_;  // lower-cased → first spelling
};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

void arrow_edges(std::string_view body, Builder& b, ZMDDocument& doc) {
  for (const Match& m : forward_re().find_all(body)) {
    // Both ends are checked before either is added; otherwise a dropped edge would still leave one
    // of its names registered.
    if (normalise(m.view(body, 2)).empty() || normalise(m.view(body, 5)).empty()) continue;
    std::string source = b.add(m.view(body, 2), m.view(body, 1));
    std::string target = b.add(m.view(body, 5), m.view(body, 4));
    doc.edges.push_back({source, target, trim(m.view(body, 3)), "forward"});
  }
  for (const Match& m : backward_re().find_all(body)) {
    if (normalise(m.view(body, 2)).empty() || normalise(m.view(body, 5)).empty()) continue;
    // The arrow points left, so the right-hand reference is the source: "[[Goal]] <-(blocks)
    // [[!Outage]]" gives an edge from Outage to Goal.
    std::string source = b.add(m.view(body, 5), m.view(body, 4));
    std::string target = b.add(m.view(body, 2), m.view(body, 1));
    doc.edges.push_back({source, target, trim(m.view(body, 3)), "backward"});
  }
}

// Handles lines that begin with "→" and have no source of their own: they hang on the first
// reference of the latest line without "→" or "←". That source stays in force, so several such
// lines in a row share it.
void loose_edges(const std::vector<std::string>& lines, Builder& b, ZMDDocument& doc) {
  std::set<std::pair<std::string, std::string>> pairs;
  for (const ZMDEdge& e : doc.edges) pairs.emplace(lower_unicode(e.source), lower_unicode(e.target));
  std::optional<std::pair<std::string, std::string>> last;  // raw trimmed name, sigil
  for (const std::string& line : lines) {
    bool has_arrow = line.find("→") != std::string::npos || line.find("←") != std::string::npos;
    Match m;
    if (!has_arrow && ref_re().search(line, &m)) {
      last = {trim(m.view(line, 2)), m.str(line, 1)};
    } else if (starts_with(line, "→") && last && loose_re().search(line, &m)) {
      std::string target = trim(m.view(line, 3));
      std::pair<std::string, std::string> pair{lower_unicode(last->first), lower_unicode(target)};
      // An arrow at the start of a line may already have been matched across the line break by the
      // forward pattern; the pair test keeps it from being recorded twice. Links from a name to
      // itself are dropped too.
      if (pairs.count(pair) || pair.first == pair.second) continue;
      doc.edges.push_back({last->first, target, trim(m.view(line, 1)), "forward"});
      pairs.insert(pair);
      b.add(last->first, last->second);
      b.add(target, m.view(line, 2));
    }
  }
}

void document_fields(std::string_view body, ZMDDocument& doc) {
  for (const Match& m : doc_field_re().find_all(body)) {
    std::vector<std::string> lines = split(trim(m.view(body, 2)), '\n');
    std::vector<std::string> kept;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == 0) {
        kept.push_back(lines[0]);
        continue;
      }
      // Continuation lines lose their indentation and empty ones disappear, so "first\n  second"
      // is stored as "first\nsecond".
      std::string t = trim(lines[i]);
      if (!t.empty()) kept.push_back(t);
    }
    doc.fields.insert_or_assign(m.str(body, 1), join(kept, "\n"));
  }
}

// Every line with a reference names the owner; a field line goes to the entity keyed
// exactly by that raw name.
void legacy_owner_fields(const std::vector<std::string>& lines, ZMDDocument& doc) {
  std::string owner;
  for (const std::string& line : lines) {
    Match m;
    // The owner is updated before the field is stored, so a field line holding a reference stores
    // its value on the entity it refers to. The lookup uses the exact raw name: after "[[- C]]"
    // the owner is "- C", while the entity is registered as "C", and the field is not attached.
    if (ref_re().search(line, &m)) owner = trim(m.view(line, 2));
    if (owner.empty() || !line_field_re().search(line, &m)) continue;
    if (ZMDEntity* e = doc.entities.find(owner))
      e->fields.insert_or_assign(m.str(line, 1), trim(m.view(line, 2)));
  }
}

void state_changes(std::string_view body, Builder& b, ZMDDocument& doc) {
  for (const Match& m : state_re().find_all(body)) {
    doc.state_changes.push_back(
        {trim(m.view(body, 2)), trim(m.view(body, 3)), trim(m.view(body, 4))});
    // Counts as one more reference, on top of the one from the general reference pass.
    b.add(m.view(body, 2), m.view(body, 1));
  }
}

void marks(std::string_view meta, std::string_view body, ZMDDocument& doc) {
  auto listed = [&](const std::string& a) {
    for (const auto& x : doc.agents)
      if (x == a) return true;
    return false;
  };
  for (const Match& m : agent_re().find_all(meta)) doc.agents.push_back(m.str(meta, 1));
  // Each readable value overwrites the one before, so the last in the marks block wins. The body
  // is consulted only when that block gave none, and there the first match is used.
  for (const Match& m : confidence_re().find_all(meta))
    if (auto v = to_real(m.view(meta, 1))) doc.confidence = v;
  for (const Match& m : tag_re().find_all(meta)) doc.tags.push_back(m.str(meta, 1));
  // The pattern also matches inside references, so "[[@Ann]]" in the body adds the agent Ann.
  // Names already listed are not added again.
  for (const Match& m : agent_re().find_all(body)) {
    std::string a = m.str(body, 1);
    if (!listed(a)) doc.agents.push_back(a);
  }
  if (!doc.confidence) {
    Match m;
    if (confidence_re().search(body, &m)) doc.confidence = to_real(m.view(body, 1));
  }
}

void aliases(const std::vector<std::string>& lines, ZMDDocument& doc) {
  static const char* kPrefixes[] = {">>alias:", ">>별칭:", ">>aliases:", ">>aka:"};
  OrderedMap<std::string> map;
  std::optional<std::string> owner;
  for (const std::string& line : lines) {
    std::vector<Match> refs = ref_re().find_all(line);
    // Here the last reference on a line becomes the owner, unlike the field pass, which takes the
    // first.
    if (!refs.empty()) owner = trim(refs.back().view(line, 2));
    if (!owner) continue;
    // The prefix length is applied to the original line below, so lowering must not change the
    // number of bytes. The colon in each prefix keeps ">>alias:" from matching ">>aliases:".
    std::string lowered = lower_ascii(line);
    for (const char* prefix : kPrefixes) {
      if (!starts_with(lowered, prefix)) continue;
      std::vector<std::string> names;
      for (const std::string& part : split(std::string_view(line).substr(std::string_view(prefix).size()), ','))
        if (std::string t = trim(part); !t.empty()) names.push_back(t);
      ZMDEntity* e = doc.entities.find(*owner);
      for (const std::string& a : names) {
        if (e) e->aliases.push_back(a);
        std::string key = lower_unicode(a);
        map.insert_or_assign(key, *owner);
        // Both forms lead to the owner: "Bobby T" is found as "bobby t" and as "bobby_t".
        map.insert_or_assign(underscored(key), *owner);
      }
      break;
    }
  }
  if (map.empty()) return;
  doc.alias_map = map;

  std::vector<std::string> keys;
  for (const auto& [k, _] : doc.entities) keys.push_back(k);
  std::set<std::string> folded;
  // An entity whose name is an alias is folded into the owner, provided the owner is itself
  // registered. The keys to remove are only collected here, so the lookups in this loop see the
  // full set of entities.
  for (const std::string& key : keys) {
    const std::string* canonical = map.find(lower_unicode(key));
    if (!canonical || *canonical == key || !doc.entities.contains(*canonical)) continue;
    ZMDEntity from = *doc.entities.find(key);
    ZMDEntity& into = *doc.entities.find(*canonical);
    into.references += from.references;
    if (!from.sigil.empty() && into.sigil.empty()) {
      into.sigil = from.sigil;
      into.type = std::string(sigil_type(from.sigil));
    }
    for (const std::string& a : from.aliases) {
      bool has = false;
      for (const std::string& x : into.aliases) has = has || x == a;
      if (!has) into.aliases.push_back(a);
    }
    folded.insert(key);
  }
  if (!folded.empty())
    doc.entities.erase_if([&](const auto& kv) { return folded.count(kv.first) > 0; });

  // Runs after the removal, so an edge end is moved only to an entity that is still there.
  for (ZMDEdge& e : doc.edges) {
    for (std::string* end : {&e.source, &e.target}) {
      const std::string* c = map.find(lower_unicode(*end));
      if (c && doc.entities.contains(*c)) *end = *c;
    }
  }
  for (ZMDStateChange& s : doc.state_changes) {
    if (const std::string* c = map.find(lower_unicode(s.entity))) s.entity = *c;
  }
}

void semantic_groups(const std::vector<std::string>& lines, ZMDDocument& doc) {
  static const std::set<std::string> kSkipped = {"alias", "aliases", "별칭",     "aka",     "type",
                                                 "id",    "별칭처리", "정규문서", "정규id", "병합이유"};
  std::optional<std::string> current;
  for (const std::string& line : lines) {
    bool field_line = starts_with(line, ">>");
    if (!field_line) {
      std::vector<Match> refs = ref_re().find_all(line);
      // Only lines that are not fields move the owner, because the references on a field line are
      // the members of its group.
      if (!refs.empty()) current = trim(refs.back().view(line, 2));
      continue;
    }
    if (!current) continue;
    size_t colon = line.find(':', 2);
    if (colon == std::string::npos || colon == 2) continue;
    std::string group = trim(std::string_view(line).substr(2, colon - 2));
    if (kSkipped.count(lower_unicode(group))) continue;
    std::string_view rest = std::string_view(line).substr(colon + 1);
    std::vector<std::string> names;
    for (const Match& m : ref_re().find_all(rest)) names.push_back(trim(m.view(rest, 2)));
    if (names.empty()) continue;
    auto& list = doc.semantic_groups[*current][group];
    // A group that occurs again under the same owner is extended, not replaced.
    list.insert(list.end(), names.begin(), names.end());
  }
}

// The order matters: fields go first so that references inside them do not reach the prose, and
// the blank-line runs they leave are collapsed last. "[[A]] →(part of) [[B]]" becomes "A →(part
// of) B" and then "A → B".
std::string prose(std::string_view body) {
  std::string s = substitute(doc_field_re(), body, [](const Match&) { return std::string(); });
  s = substitute(ref_re(), s, [&](const Match& m) { return m.str(s, 2); });
  s = substitute(right_label_re(), s, [](const Match&) { return std::string("→"); });
  s = substitute(left_label_re(), s, [](const Match&) { return std::string("←"); });
  s = substitute(blank_run_re(), s, [](const Match&) { return std::string("\n\n"); });
  return trim(s);
}

}  // namespace

ZMDDocument parse_zmd(std::string_view input) {
  ZMDDocument doc;
  // Keeps the input byte for byte; the passes below work on the sanitized copy.
  doc.raw = std::string(input);
  std::string text = sanitize_utf8(input);
  text = substitute(fence_re(), text, [](const Match&) { return std::string(); });

  std::string body = text, meta;
  // The text after the last "\n---" counts as marks only if it holds an agent, a number after "!"
  // or a tag. Otherwise the line is an ordinary rule and the body stays whole.
  if (size_t cut = text.rfind("\n---"); cut != std::string::npos) {
    std::string candidate = text.substr(cut + 4);
    if (agent_re().contains(candidate) || confidence_re().contains(candidate) ||
        tag_re().contains(candidate)) {
      meta = candidate;
      body = text.substr(0, cut);
    }
  }

  std::vector<std::string> lines;
  for (const std::string& line : split(body, '\n')) lines.push_back(trim(line));

  Builder b(&doc);
  arrow_edges(body, b, doc);
  loose_edges(lines, b, doc);
  // Ends of arrows were already added once by the edge passes, so they count twice here. Those
  // passes also run first, so a spelling used in an arrow takes precedence over an earlier plain
  // one.
  for (const Match& m : ref_re().find_all(body)) b.add(m.view(body, 2), m.view(body, 1));
  document_fields(body, doc);
  legacy_owner_fields(lines, doc);
  state_changes(body, b, doc);
  marks(meta, body, doc);
  aliases(lines, doc);
  semantic_groups(lines, doc);
  doc.prose = prose(body);
  return doc;
}

}  // namespace zephol::legacy
