// The prose of a document: the body without its document-level fields, references
// reduced to their names, labels dropped from the Unicode arrows, blank runs shortened.
#include <string>

#include "zmd/parser_passes.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

void Parser::prose() {
  // Remove the document-level field matches.
  std::string stripped;
  stripped.reserve(body_.size());
  size_t pos = 0;
  for (const FieldSpan& f : field_spans_) {
    stripped.append(body_.substr(pos, f.begin - pos));
    pos = f.end;
  }
  stripped.append(body_.substr(pos));
  // References become their raw names.
  std::string named;
  named.reserve(stripped.size());
  {
    RefScanner scanner(stripped);
    size_t at = 0, copied = 0;
    RefMatch r;
    std::string_view sv = stripped;
    while (scanner.next(at, r)) {
      named.append(sv.substr(copied, r.begin - copied));
      named.append(r.name);
      copied = r.end;
    }
    named.append(sv.substr(copied));
  }
  // Arrow labels are dropped from the Unicode arrows.
  std::string arrows;
  arrows.reserve(named.size());
  {
    std::string_view sv = named;
    size_t i = 0;
    while (i < sv.size()) {
      size_t a = sv.find("\xE2\x86", i);
      if (a == std::string_view::npos) break;
      arrows.append(sv.substr(i, a - i));
      if (a + 3 <= sv.size() && (sv[a + 2] == '\x92' || sv[a + 2] == '\x90')) {
        arrows.append(sv.substr(a, 3));
        size_t p = a + 3;
        if (p + 1 < sv.size() && sv[p] == '(' && sv[p + 1] != '\n') {
          size_t close = p + 2;
          while (close < sv.size() && sv[close] != ')' && sv[close] != '\n') ++close;
          if (close < sv.size() && sv[close] == ')') p = close + 1;
        }
        i = p;
      } else {
        arrows.append(sv.substr(a, 2));
        i = a + 2;
      }
    }
    arrows.append(sv.substr(i));
  }
  // Runs of three or more line feeds become two.
  std::string out;
  out.reserve(arrows.size());
  {
    std::string_view sv = arrows;
    size_t i = 0;
    while (i < sv.size()) {
      const size_t run = sv.find("\n\n\n", i);
      if (run == std::string_view::npos) {
        out.append(sv.substr(i));
        break;
      }
      out.append(sv.substr(i, run + 2 - i));
      i = run + 2;
      while (i < sv.size() && sv[i] == '\n') ++i;
    }
  }
  const std::string_view trimmed = trim_view(out);
  if (trimmed.size() == out.size()) {
    doc_.prose = std::move(out);
  } else {
    doc_.prose = std::string(trimmed);
  }
}

}  // namespace zephol::zmdscan
