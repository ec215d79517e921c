// The ZMD reader: the order of its passes, entity registration and the document-level
// marks. The passes themselves live in parse_links.cpp, parse_fields.cpp and
// parse_prose.cpp; what is removed before them in think_blocks.cpp and meta_marks.cpp.
#include "zmd/parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "util/text.h"
#include "zmd/meta_marks.h"
#include "zmd/parser_passes.h"
#include "zmd/scan.h"
#include "zmd/think_blocks.h"

namespace zephol {

// Compares exactly, so the caller must trim and lower-case first: "raised-by" gives "raises",
// "Raised-By" gives nullopt. The returned view points at constant data and stays valid.
std::optional<std::string_view> edge_field_role(std::string_view name) {
  for (const auto& [field, role] : DAG_EDGE_FIELDS) {
    if (field == name) return role;
  }
  for (const auto& [field, role] : CONTAINMENT_EDGE_FIELDS) {
    if (field == name) return role;
  }
  return std::nullopt;
}

bool is_dag_edge_field(std::string_view name) {
  for (const auto& entry : DAG_EDGE_FIELDS) {
    if (entry.first == name) return true;
  }
  return false;
}

bool is_containment_edge_field(std::string_view name) {
  for (const auto& entry : CONTAINMENT_EDGE_FIELDS) {
    if (entry.first == name) return true;
  }
  return false;
}

namespace zmdscan {

namespace {

// is_valid_utf8, skipping runs of ASCII eight bytes at a time.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      // The mask picks the top bit of each byte, so one non-ASCII byte anywhere in the eight ends
      // the fast skip; byte order does not matter.
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    if (i >= n) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is passed on short instead of being read past the
    // end.
    const size_t take = std::min(len, n - i);
    if (!is_valid_utf8(s.substr(i, take))) return false;
    i += take;
  }
  return true;
}

template <class T>
void let_go_if_large(std::vector<T>& v, size_t keep_bytes) {
  // clear() alone would keep the capacity; swapping with an empty vector frees the block.
  if (v.capacity() * sizeof(T) > keep_bytes) std::vector<T>().swap(v);
  v.clear();
}
void let_go_if_large(std::string& s, size_t keep_bytes) {
  if (s.capacity() > keep_bytes) std::string().swap(s);
  s.clear();
}

}  // namespace

// Each buffer may keep up to 1 MiB for the next parse. Clearing also drops views into the text of
// the finished one.
void ParseScratch::reset() {
  constexpr size_t kKeep = 1 << 20;
  let_go_if_large(refs, kKeep);
  let_go_if_large(lines, kKeep);
  let_go_if_large(field_spans, kKeep);
  let_go_if_large(text, kKeep);
  let_go_if_large(text_alt, kKeep);
  let_go_if_large(prose, kKeep);
  names.clear();
  in_use = false;
}

std::string_view Parser::canonical(std::string_view name) {
  const size_t pos = folded_keys_.find(name);
  if (pos == FoldedIndex::npos) return name;
  return doc_.entities.entry(pos).first;
}

size_t Parser::register_name(std::string_view raw, std::string_view sigil) {
  std::string_view name = normalize_name(raw);
  if (name.empty()) return npos;
  const size_t found = folded_keys_.find(name);
  if (found != FoldedIndex::npos) {
    ZMDEntity& e = doc_.entities.entry(found).second;
    e.references += 1;
    // The first non-empty sigil wins and sets the type; later ones are ignored. Registering "Foo"
    // without a sigil and then "foo" with "?" leaves one entity "Foo" with sigil "?" and two
    // references.
    if (!sigil.empty() && e.sigil.empty()) {
      e.sigil = std::string(sigil);
      e.type = std::string(sigil_type(sigil));
    }
    return found;
  }
  // A new folded key: no entity has this name, so it is appended without a search.
  const size_t pos = doc_.entities.size();
  ZMDEntity& e = doc_.entities.append_new(std::string(name));
  e.name = std::string(name);
  if (!sigil.empty()) {
    e.type = std::string(sigil_type(sigil));
    e.sigil = std::string(sigil);
  }
  e.references = 1;
  // pos was the map's size before the append, so it is the new entry's position.
  folded_keys_.insert_last(pos);
  return pos;
}

// Needs refs_ filled and in body order, since one cursor walks it alongside the lines. An empty
// body still gives one empty line, and "a" plus a line feed gives two lines.
void Parser::split_lines() {
  uint32_t r = 0;
  size_t start = 0;
  const size_t n = body_.size();
  lines_.clear();
  lines_.reserve(body_.size() / 32 + 8);
  while (true) {
    size_t nl = body_.find('\n', start);
    size_t end = nl == std::string_view::npos ? n : nl;
    Line line;
    line.text = trim_view(body_.substr(start, end - start));
    line.ref_begin = r;
    while (r < refs_.size() && refs_[r].begin < end) ++r;
    line.ref_end = r;
    lines_.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

void Parser::meta_and_agents(std::string_view meta) {
  for_each_word_mark(meta, '@', [&](std::string_view a) { doc_.agents.emplace_back(a); });
  // Each mark overwrites the one before, so the last in meta wins. The body is asked only when
  // meta has none, and there the first wins.
  for_each_confidence_mark(meta, [&](double c) { doc_.confidence = c; });
  for_each_word_mark(meta, '#', [&](std::string_view t) { doc_.tags.emplace_back(t); });
  for_each_word_mark(body_, '@', [&](std::string_view a) {
    if (std::find(doc_.agents.begin(), doc_.agents.end(), a) == doc_.agents.end())
      doc_.agents.emplace_back(a);
  });
  if (!doc_.confidence) {
    bool first = true;
    for_each_confidence_mark(body_, [&](double c) {
      if (first) doc_.confidence = c;
      first = false;
    });
  }
}

void Parser::run(std::string_view input) {
  doc_.raw = std::string(input);
  // The working text is the input itself unless it has to change: invalid UTF-8 repaired,
  // fences removed, think blocks taken out.
  std::string& text = scratch_.text;
  // Each rewrite goes into the second buffer because the view may still read the first. After a
  // swap the view must be set again.
  std::string& other = scratch_.text_alt;
  std::string_view all = doc_.raw;
  if (!valid_utf8(all)) {
    text = sanitize_utf8(all);
    all = text;
  }
  if (find_text(all, "```") != std::string_view::npos) {
    other = remove_fences(all);
    text.swap(other);
    all = text;
  }
  if (capture_thinks(all, doc_.thinks, other)) {
    text.swap(other);
    all = text;
  }
  std::string_view meta;
  // From here on body_, the references and the lines are views into doc_.raw or the working text,
  // so neither may change until the passes end.
  split_meta(all, body_, meta);

  find_refs(body_, refs_);
  split_lines();
  folded_keys_.reserve(refs_.size());
  doc_.entities.reserve(refs_.size() / 2 + 4);
  // Arrow ends are registered before the other references, so their spelling becomes the key even
  // if another stands earlier in the body. loose_edges() must follow both calls, as it skips pairs
  // already linked.
  arrow_edges(false);
  arrow_edges(true);
  loose_edges();
  // This counts every reference again: a lone "[[A]] → [[B]]" leaves A and B with two references
  // each.
  for (const RefMatch& r : refs_) register_name(r.name, r.sigil);
  if (find_text(body_, ">>") != std::string_view::npos) {
    document_fields();
    owner_fields();
  }
  // Must follow the field passes, because it reads the "type" field of the entities.
  inline_types();
  state_changes();
  meta_and_agents(meta);
  aliases();
  semantic_groups();
  prose();
}

}  // namespace zmdscan

ZMDDocument parse_zmd(std::string_view text) {
  thread_local zmdscan::ParseScratch shared;
  zmdscan::ParseScratch own;
  // A parse that starts while another is running on the same thread finds the shared memory in use
  // and works in its own.
  zmdscan::ParseScratch& scratch = shared.in_use ? own : shared;
  // The destructor resets the scratch on every way out, exceptions included. Declared before doc
  // and parser, it is destroyed after them.
  struct Release {
    zmdscan::ParseScratch& s;
    ~Release() { s.reset(); }
  } release{scratch};
  scratch.in_use = true;
  ZMDDocument doc;
  zmdscan::Parser parser(doc, scratch);
  parser.run(text);
  return doc;
}

}  // namespace zephol
