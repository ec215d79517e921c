// The passes of parse_zmd over one masked body, shared by the files that implement them:
// parser.cpp (the order of the passes and entity registration), parse_links.cpp (arrows,
// loose edges, state changes, types), parse_fields.cpp (document fields, owner fields and
// their edges, aliases, semantic groups) and parse_prose.cpp (the prose text).
//
// The passes run in a fixed order because that order decides canonical spellings,
// reference counts and which type wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zmd/models.h"
#include "zmd/name_rules.h"
#include "zmd/patterns.h"

namespace zephol::zmdscan {

// One line of the body.
struct Line {
  std::string_view text;   // trimmed
  uint32_t ref_begin = 0;  // this line's references in the body's reference list
  uint32_t ref_end = 0;
  int8_t relation = -1;  // unknown until asked
  bool has_ref() const { return ref_end > ref_begin; }
  bool starts_gg() const { return text.size() >= 2 && text[0] == '>' && text[1] == '>'; }
};

// A document-level field match [begin, end) of the body.
struct FieldSpan {
  size_t begin, end;
};

// Working memory of one parse, kept per thread between parses so that a parse does not
// allocate (and free) its large temporary blocks every time.
struct ParseScratch {
  std::vector<RefMatch> refs;
  std::vector<Line> lines;
  std::vector<FieldSpan> field_spans;
  FoldedIndex names;
  std::string text;  // the working text when it differs from the input
  std::string text_alt;
  std::string prose;
  bool in_use = false;
  // Empties everything for the next parse; blocks grown unusually large are let go.
  void reset();
};

class Parser {
 public:
  Parser(ZMDDocument& doc, ParseScratch& scratch) : doc_(doc), scratch_(scratch) {}
  void run(std::string_view input);

 private:
  static constexpr size_t npos = OrderedMap<ZMDEntity>::npos;

  // Registration: returns the entity's position, or npos for a name that normalises to "".
  // `raw` must stay alive for the whole parse (it views the body).
  size_t register_name(std::string_view raw, std::string_view sigil);
  // The first registered spelling equal to `name` ignoring case, or `name` itself. The
  // view is valid until the next registration.
  std::string_view canonical(std::string_view name);
  size_t find_entity(std::string_view key) const { return doc_.entities.index_of(key); }
  // A relation line holds a forward or backward arrow edge of its own.
  bool is_relation(Line& line) const {
    if (line.relation < 0) {
      // An edge needs two "[[", one on each side of its arrow.
      const size_t first = line.text.find("[[");
      line.relation = first != std::string_view::npos &&
                              line.text.find("[[", first + 2) != std::string_view::npos &&
                              has_arrow_edge(line.text)
                          ? 1
                          : 0;
    }
    return line.relation == 1;
  }
  const RefMatch& first_ref(const Line& line) const { return refs_[line.ref_begin]; }
  const RefMatch& last_ref(const Line& line) const { return refs_[line.ref_end - 1]; }

  void split_lines();
  // parse_links.cpp
  void arrow_edges(bool backward);
  void loose_edges();
  void inline_types();
  void state_changes();
  // parse_fields.cpp
  void document_fields();
  void owner_fields();
  void aliases();
  void semantic_groups();
  void meta_and_agents(std::string_view meta);
  // parse_prose.cpp
  void prose();

  ZMDDocument& doc_;
  ParseScratch& scratch_;
  std::string_view body_;
  std::vector<RefMatch>& refs_ = scratch_.refs;  // every reference of the body, in order
  std::vector<Line>& lines_ = scratch_.lines;
  FoldedIndex& folded_keys_ = scratch_.names;  // lower-cased key → entity position
  std::vector<FieldSpan>& field_spans_ = scratch_.field_spans;
};

}  // namespace zephol::zmdscan
