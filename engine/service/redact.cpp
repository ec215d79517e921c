// Visibility redaction for export. A document marks a field name "masked" or "secret"
// with a line ">>_visibility_<field>: <tier>". Tiers apply by field name, not per entity,
// and across all documents exported together: the desktop records tiers in its override
// document while the values live in seed documents and inboxes.
#include <algorithm>
#include <optional>
#include <string_view>

#include "service/engine_service.h"
#include "util/text.h"

namespace zephol {

namespace {

constexpr std::string_view kMarker = ">>_visibility_";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

size_t indent_of(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  return i;
}

// The field name at the start of `s` when it is a run of non-space characters ending in
// ":"; `after` receives the position just past the colon.
std::optional<std::string_view> field_name(std::string_view s, size_t* after) {
  size_t i = 0;
  while (i < s.size() && s[i] != ':' && !is_blank(s[i]) && s[i] != '\n') ++i;
  if (i == 0 || i >= s.size() || s[i] != ':') return std::nullopt;
  *after = i + 1;
  return s.substr(0, i);
}

int strictness(std::string_view tier) {
  if (tier == "secret") return 2;
  if (tier == "masked") return 1;
  return 0;
}

template <typename F>
void for_each_line(std::string_view text, F f) {
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    f(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::map<std::string, int> collect_visibility_tiers(const std::vector<std::string>& texts) {
  std::map<std::string, int> tiers;
  for (const std::string& text : texts) {
    for_each_line(text, [&](std::string_view line) {
      std::string_view s = line.substr(indent_of(line));
      if (!s.starts_with(kMarker)) return;
      s.remove_prefix(kMarker.size());
      size_t after = 0;
      auto name = field_name(s, &after);
      if (!name) return;
      std::string_view rest = s.substr(after);
      rest.remove_prefix(std::min(rest.size(), indent_of(rest)));
      size_t n = 0;
      while (n < rest.size() && !is_blank(rest[n])) ++n;
      if (n == 0) return;
      int level = strictness(lower_unicode(trim(rest.substr(0, n))));
      if (level == 0) return;
      std::string key = trim(*name);
      auto it = tiers.find(key);
      if (it == tiers.end() || it->second < level) tiers[key] = level;
    });
  }
  return tiers;
}

std::string redact_text(const std::string& text, const std::map<std::string, int>& tiers) {
  if (tiers.empty()) return text;
  std::string out;
  out.reserve(text.size());
  bool first = true;
  for_each_line(text, [&](std::string_view line) {
    size_t indent = indent_of(line);
    std::string_view s = line.substr(indent);
    std::string kept;
    bool drop = false;
    if (s.starts_with(kMarker)) {
      drop = true;
    } else if (s.starts_with(">>")) {
      size_t after = 0;
      auto name = field_name(s.substr(2), &after);
      if (name) {
        auto it = tiers.find(trim(*name));
        int level = it == tiers.end() ? 0 : it->second;
        if (level >= 2) {
          drop = true;
        } else if (level == 1) {
          kept = std::string(line.substr(0, indent)) + ">>" + std::string(*name) +
                 ": \u2022\u2022\u2022";
        }
      }
    }
    if (drop) return;
    if (!first) out += '\n';
    first = false;
    if (!kept.empty()) out += kept;
    else out.append(line);
  });
  return out;
}

}  // namespace zephol
