// The prose of a document: the body without its document-level fields, references
// reduced to their names, labels dropped from the Unicode arrows, blank runs shortened.
#include <string>

#include "zmd/parser_passes.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

void Parser::prose() {
  // The body without the document-level field matches, references replaced by their raw
  // names. Field matches cover whole lines and references never cross a line, so the
  // body's own reference list serves: a reference inside a removed span is skipped.
  std::string& named = scratch_.prose;
  named.clear();
  named.reserve(body_.size());
  size_t copied = 0;
  size_t r = 0;
  auto copy_upto = [&](size_t end) {
    for (; r < refs_.size() && refs_[r].begin < end; ++r) {
      const RefMatch& m = refs_[r];
      if (m.begin < copied) continue;
      named.append(body_.substr(copied, m.begin - copied));
      named.append(m.name);
      copied = m.end;
    }
    named.append(body_.substr(copied, end - copied));
    copied = end;
  };
  for (const FieldSpan& f : field_spans_) {
    copy_upto(f.begin);
    copied = f.end;
  }
  copy_upto(body_.size());
  // Arrow labels are dropped from the Unicode arrows.
  std::string& out = doc_.prose;
  out.clear();
  out.reserve(named.size());
  {
    std::string_view sv = named;
    size_t i = 0;
    while (i < sv.size()) {
      size_t a = find_text(sv, "\xE2\x86", i);
      if (a == std::string_view::npos) break;
      out.append(sv.substr(i, a - i));
      if (a + 3 <= sv.size() && (sv[a + 2] == '\x92' || sv[a + 2] == '\x90')) {
        out.append(sv.substr(a, 3));
        size_t p = a + 3;
        if (p + 1 < sv.size() && sv[p] == '(' && sv[p + 1] != '\n') {
          size_t close = p + 2;
          while (close < sv.size() && sv[close] != ')' && sv[close] != '\n') ++close;
          if (close < sv.size() && sv[close] == ')') p = close + 1;
        }
        i = p;
      } else {
        out.append(sv.substr(a, 2));
        i = a + 2;
      }
    }
    out.append(sv.substr(i));
  }
  // Runs of three or more line feeds become two (labels hold no line feed, so dropping
  // them never joins two runs).
  const size_t first_run = find_text(out, "\n\n\n");
  if (first_run != std::string_view::npos) {
    size_t w = first_run, run = 0;
    for (size_t i = first_run; i < out.size(); ++i) {
      const char c = out[i];
      if (c == '\n') {
        if (++run > 2) continue;
      } else {
        run = 0;
      }
      out[w++] = c;
    }
    out.resize(w);
  }
  const std::string_view trimmed = trim_view(out);
  if (trimmed.size() != out.size()) {
    const size_t lead = static_cast<size_t>(trimmed.data() - out.data());
    out.resize(lead + trimmed.size());
    out.erase(0, lead);
  }
}

}  // namespace zephol::zmdscan
