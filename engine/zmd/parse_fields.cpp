// The passes that read field lines: document-level fields, the fields of each owner and
// the edges their reasoning and containment fields declare, aliases, semantic groups.
#include <string>

#include "util/text.h"
#include "zmd/line_grammar.h"
#include "zmd/parser.h"
#include "zmd/parser_passes.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

namespace {
// Makes the same replacement as entity_id, so an alias can also be looked up in its id form.
std::string spaces_to_underscores(std::string s) {
  for (char& c : s) {
    if (c == ' ') c = '_';
  }
  return s;
}
}  // namespace

// Scans the body by offsets instead of using lines_, because a value here may run over several
// lines. `ls` is the start of a line on each round, and the ">>" must stand exactly there. Each
// match stores the cleaned value in doc_.fields and its extent in field_spans_.
void Parser::document_fields() {
  const std::string_view s = body_;
  const size_t n = s.size();
  size_t ls = 0;
  while (ls < n) {
    size_t match_end = std::string_view::npos;
    if (s.compare(ls, 2, ">>") == 0 && ls + 2 < n) {
      size_t i = ls + 2, len;
      bool ok = !is_space_at(s, i, &len);
      size_t colon = std::string_view::npos;
      if (ok) {
        // The first character is consumed before the search for the colon, so a name has at least
        // one character: ">>: x" is no field. The first colon after that ends the name, so ">>a:b:
        // c" gives "a" with the value "b: c".
        i += len;
        while (i < n) {
          if (s[i] == ':') {
            colon = i;
            break;
          }
          if (is_space_at(s, i, &len)) break;
          i += len;
        }
      }
      if (colon != std::string_view::npos) {
        size_t content = skip_space(s, colon + 1);
        bool matched = true;
        if (content >= n) {
          if (content > colon + 1) {
            // Only space follows the colon up to the end of the body. The last space character
            // then serves as the content and is trimmed away below, so the field exists with an
            // empty value; with nothing at all after the colon there is no field.
            content = prev_start(s, n);
          } else {
            matched = false;
          }
        }
        if (matched) {
          size_t first_len;
          decode_at(s, content, &first_len);
          size_t p = content + first_len;
          while (true) {
            p = s.find('\n', p);
            if (p == std::string_view::npos) {
              p = n;
              break;
            }
            // A single line feed continues the value; one followed by a second line feed or by
            // ">>" ends it. In ">>note: a", " b", an empty line and "c", the value is "a" and "b"
            // on two lines, and "c" is outside it.
            if (p + 1 < n &&
                (s[p + 1] == '\n' || (s[p + 1] == '>' && p + 2 < n && s[p + 2] == '>')))
              break;
            ++p;
          }
          // Clean the content: trimmed; first line as is, later lines trimmed, empty ones
          // dropped.
          std::string_view raw = trim_view(s.substr(content, p - content));
          // A repeated name takes the new content into the old value's storage.
          const std::string_view name = s.substr(ls + 2, colon - ls - 2);
          std::string* value = doc_.fields.find(name);
          if (!value) value = &doc_.fields.insert_or_assign(std::string(name), std::string());
          std::string& cleaned = *value;
          cleaned.clear();
          size_t start = 0;
          bool first = true;
          while (true) {
            size_t nl = raw.find('\n', start);
            std::string_view part = raw.substr(
                start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            if (first) {
              cleaned.append(part);
              first = false;
            } else {
              std::string_view tp = trim_view(part);
              if (!tp.empty()) {
                cleaned.push_back('\n');
                cleaned.append(tp);
              }
            }
            if (nl == std::string_view::npos) break;
            start = nl + 1;
          }
          // The span is half-open: it starts at the ">>" and leaves out the line feed that ended
          // the value.
          field_spans_.push_back({ls, p});
          match_end = p;
        }
      }
    }
    // After a match, `from` is at the line feed that ended the value, so a ">>" right behind it is
    // tried as the next field.
    size_t from = match_end == std::string_view::npos ? ls : match_end;
    size_t nl = s.find('\n', from);
    if (nl == std::string_view::npos) break;
    ls = nl + 1;
  }
}

// Needs the entities and edges of the earlier passes, since it looks owners up and avoids
// repeating edges already there. The latest block time and the latest owner carry over from line
// to line until another line replaces them.
void Parser::owner_fields() {
  // Field ownership and the edges of reasoning and containment fields share one walk:
  // both follow the same owner, and the edge step's registrations only count references
  // of names the reference pass registered already (or add new ones the owner look-up
  // never asks for).
  double ts = 0.0;
  std::string_view owner;
  size_t owner_entity = npos;
  TextSet known;  // lower-cased (source, target, label) of edges
  bool known_built = false;
  std::string key, role_name;
  for (Line& line : lines_) {
    const std::string_view t = line.text;
    if (!line.starts_gg()) {
      if (!t.empty() && t[0] == '_') {
        if (auto stamp = match_timestamp(t)) ts = *stamp;
      }
      if (line.has_ref() && !is_relation(line)) {
        // The first reference of a line that is not a relation becomes the owner. If nothing is
        // left of its name after normalising, there is no owner, and the field lines that follow
        // are skipped until another reference line.
        owner = normalize_name(first_ref(line).name);
        owner_entity = npos;
        if (!owner.empty()) {
          owner_entity = find_entity(owner);
          if (owner_entity == npos) owner_entity = find_entity(canonical(owner));
        }
      }
      continue;
    }
    if (owner.empty()) continue;
    auto field = match_field_line(t);
    if (!field) continue;
    if (owner_entity != npos) {
      // The owner is kept as a position because register_name below may add entities, which can
      // move the stored records; appending leaves earlier positions unchanged.
      ZMDEntity& e = doc_.entities.entry(owner_entity).second;
      // The prefix is 12 characters long: "_visibility_budget" sets the tier of "budget" and adds
      // no field of its own.
      if (field->name.substr(0, 12) == "_visibility_") {
        e.field_visibility.insert_or_assign(std::string(field->name.substr(12)),
                                            std::string(field->value));
      } else {
        e.fields.insert_or_assign(std::string(field->name), std::string(field->value));
        // Written together with the value, so a repeated field carries the time of its latest
        // value.
        e.field_ts.insert_or_assign(std::string(field->name), ts);
      }
    }
    // Edge field names are short and ASCII: most names are ruled out before lower-casing.
    const std::string_view name = trim_view(field->name);
    // These bounds must cover every name edge_field_role accepts. The longest containment role in
    // the vocabulary, "has-deliverable", has exactly 15 characters.
    if (name.size() > 15 || name.size() < 5) continue;
    role_name.clear();
    append_lower(name, role_name);
    auto role = edge_field_role(role_name);
    if (!role) continue;
    if (!known_built) {
      // Seeds the set once with the edges that exist so far; edges created below add their own
      // keys, so the set stays complete. The line feed between the parts keeps "ab" + "c" apart
      // from "a" + "bc".
      for (const ZMDEdge& e : doc_.edges) {
        key.clear();
        append_lower(e.source, key);
        key.push_back('\n');
        append_lower(e.target, key);
        key.push_back('\n');
        append_lower(e.label, key);
        known.insert(key);
      }
      known_built = true;
    }
    RefScanner scanner(field->value);
    size_t pos = 0;
    RefMatch r;
    while (scanner.next(pos, r)) {
      std::string_view target = normalize_name(r.name);
      if (target.empty()) continue;
      // Registers the target before canonical() looks up its spelling. This also comes before the
      // self-link and duplicate checks, so the mention is registered even when no edge results.
      register_name(r.name, r.sigil);
      const std::string_view o = canonical(owner);
      key.clear();
      append_lower(o, key);
      const size_t owner_end = key.size();
      key.push_back('\n');
      const std::string_view tg = canonical(target);
      append_lower(tg, key);
      // At this point the key is owner, line feed, target, both lower-cased, so "Launch" pointing
      // to "LAUNCH" counts as a self-link and is dropped.
      if (std::string_view(key).substr(0, owner_end) ==
          std::string_view(key).substr(owner_end + 1)) {
        continue;
      }
      key.push_back('\n');
      key.append(*role);
      if (!known.insert(key)) continue;
      ZMDEdge edge;
      // The owner is the source whatever the role says; which end is the part is decided later
      // from the label, as in containment_map.
      edge.source = std::string(o);
      edge.target = std::string(tg);
      edge.label = std::string(*role);
      doc_.edges.push_back(std::move(edge));
    }
  }
}

// Runs in three steps: collect the alias lines into a map, fold entities registered under an alias
// into their canonical entity, then rename the ends of edges and the entities of state changes. It
// therefore needs all entities, edges and state changes to be in place.
void Parser::aliases() {
  // Each prefix includes its colon, so "alias" cannot match the start of "aliases" and the order
  // of the entries does not matter. The shortest, ">>aka:", has 6 bytes, which is the length
  // tested below before t[2] is read.
  static constexpr std::string_view kPrefixes[] = {
      ">>alias:", ">>\xEB\xB3\x84\xEC\xB9\xAD:", ">>aliases:", ">>aka:"};
  OrderedMap<std::string> map;
  std::string_view owner;
  for (const Line& line : lines_) {
    const std::string_view t = line.text;
    if (line.has_ref()) owner = trim_view(last_ref(line).name);
    if (owner.empty() || !line.starts_gg() || t.size() < 6) continue;
    // Every prefix has "a", "A" or the first byte of "별" after the ">>".
    if (t[2] != 'a' && t[2] != 'A' && t[2] != '\xEB') continue;
    std::string_view rest;
    bool is_alias = false;
    for (std::string_view p : kPrefixes) {
      if (istarts_with_ascii(t, p)) {
        rest = t.substr(p.size());
        is_alias = true;
        break;
      }
    }
    if (!is_alias) continue;
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
      size_t comma = rest.find(',', start);
      std::string_view part = trim_view(rest.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (!part.empty()) names.emplace_back(part);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    // The look-up uses the exact spelling of the owner. When it finds no entity, the names still
    // go into the map below.
    if (ZMDEntity* e = doc_.entities.find(owner)) {
      for (const std::string& a : names) e->aliases.push_back(a);
    }
    for (const std::string& a : names) {
      // "Project X" is entered as "project x" and "project_x". When two owners claim the same
      // alias, the later line wins.
      std::string la = lower(a);
      map.insert_or_assign(la, std::string(owner));
      map.insert_or_assign(spaces_to_underscores(la), std::string(owner));
    }
  }
  if (map.empty()) return;
  doc_.alias_map = std::move(map);
  const auto& amap = doc_.alias_map;
  std::vector<bool> remove(doc_.entities.size(), false);
  bool any = false;
  std::string folded;
  for (size_t i = 0; i < doc_.entities.size(); ++i) {
    const std::string& key = doc_.entities.entry(i).first;
    folded.clear();
    append_lower(key, folded);
    const std::string* target = amap.find(folded);
    if (!target || *target == key) continue;
    size_t c = find_entity(*target);
    // With no entity for the canonical name there is nothing to merge into, so the alias entity
    // stays.
    if (c == OrderedMap<ZMDEntity>::npos) continue;
    ZMDEntity& from = doc_.entities.entry(i).second;
    ZMDEntity& into = doc_.entities.entry(c).second;
    into.references += from.references;
    // A sigil already on the canonical entity is kept. Otherwise it takes the alias's sigil with
    // the matching type: "!" makes it a "blocker".
    if (!from.sigil.empty() && into.sigil.empty()) {
      into.sigil = from.sigil;
      into.type = std::string(sigil_type(from.sigil));
    }
    for (const std::string& a : from.aliases) {
      if (std::find(into.aliases.begin(), into.aliases.end(), a) == into.aliases.end())
        into.aliases.push_back(a);
    }
    // Entities are only marked here, because erasing inside the loop would shift the positions
    // that `i` and `c` refer to.
    remove[i] = true;
    any = true;
  }
  if (any) {
    size_t index = 0;
    // The counter relies on erase_if asking about each entry once and in order, so it stays in
    // step with `remove`.
    doc_.entities.erase_if([&](const auto&) { return remove[index++]; });
    folded_keys_.clear();  // positions moved; no registration follows
  }
  // Edges pass true and are renamed only if the canonical entity exists; state changes take the
  // canonical name regardless. The check goes to doc_.entities directly, since folded_keys_ may
  // have been emptied above.
  auto repoint = [&](std::string& name, bool need_entity) {
    folded.clear();
    append_lower(name, folded);
    const std::string* target = amap.find(folded);
    if (!target) return;
    if (need_entity && !doc_.entities.contains(*target)) return;
    name = *target;
  };
  for (ZMDEdge& e : doc_.edges) {
    repoint(e.source, true);
    repoint(e.target, true);
  }
  for (ZMDStateChange& sc : doc_.state_changes) repoint(sc.entity, false);
}

// Groups references by owner and field name. Unlike in owner_fields, the owner is the last
// reference of a line, relation lines are not excluded, and names are trimmed but not normalised.
void Parser::semantic_groups() {
  // Entries must be lower-case, as they are compared with the folded group name. The longest takes
  // 12 bytes; one above 24 would need a higher limit below.
  static constexpr std::string_view kSkipped[] = {
      "alias",
      "aliases",
      "\xEB\xB3\x84\xEC\xB9\xAD",  // 별칭
      "aka",
      "type",
      "id",
      "\xEB\xB3\x84\xEC\xB9\xAD\xEC\xB2\x98\xEB\xA6\xAC",  // 별칭처리
      "\xEC\xA0\x95\xEA\xB7\x9C\xEB\xAC\xB8\xEC\x84\x9C",  // 정규문서
      "\xEC\xA0\x95\xEA\xB7\x9C"
      "id",                                                // 정규id
      "\xEB\xB3\x91\xED\x95\xA9\xEC\x9D\xB4\xEC\x9C\xA0",  // 병합이유
  };
  std::string_view current;
  std::string lg;
  for (const Line& line : lines_) {
    const std::string_view t = line.text;
    if (!line.starts_gg()) {
      if (line.has_ref()) current = trim_view(last_ref(line).name);
      continue;
    }
    if (current.empty()) continue;
    // The search starts behind the ">>", so a colon at 2 means an empty name. Spaces are allowed
    // in the name here, so "related work" can be a group.
    size_t colon = t.find(':', 2);
    if (colon == std::string_view::npos || colon == 2) continue;
    std::string_view group = trim_view(t.substr(2, colon - 2));
    // The skipped names are short: a longer group cannot lower-case to one of them.
    if (group.size() <= 24) {
      lg.clear();
      append_lower(group, lg);
      bool skip = false;
      for (std::string_view k : kSkipped) skip = skip || lg == k;
      if (skip) continue;
    }
    std::string_view rest = t.substr(colon + 1);
    if (rest.find("[[") == std::string_view::npos) continue;
    RefScanner scanner(rest);
    size_t pos = 0;
    RefMatch r;
    // The first reference is fetched before the map is touched, because operator[] creates missing
    // entries and a field without references would leave an empty group.
    if (!scanner.next(pos, r)) continue;
    auto& list = doc_.semantic_groups[current][group];
    do {
      // Nothing removes duplicates, and a group repeated under the same owner extends its list:
      // "[[A]], [[B]]" and later "[[A]]" give A, B, A.
      list.emplace_back(trim_view(r.name));
    } while (scanner.next(pos, r));
  }
}

}  // namespace zephol::zmdscan
