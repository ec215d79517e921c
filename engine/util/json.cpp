#include "util/json.h"

namespace zephol {

namespace {
template <typename J>
std::string dump_with(const J& value, int indent) {
  return value.dump(indent, ' ', /*ensure_ascii=*/false, J::error_handler_t::replace);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skip_space(std::string_view t, size_t i) {
  while (i < t.size() && is_space(t[i])) ++i;
  return i;
}

// End of the string token that opens at t[i] (a quote), past its closing quote.
size_t string_end(std::string_view t, size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '"') return i + 1;
    if (t[i] == '\\') ++i;  // the escaped character cannot close the string
  }
  return t.size();
}

// End of the value that starts at t[i]; the text is known to be valid JSON.
size_t value_end(std::string_view t, size_t i) {
  if (t[i] == '"') return string_end(t, i);
  if (t[i] != '{' && t[i] != '[') {
    while (i < t.size() && !is_space(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
    return i;
  }
  int depth = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '"') {
      i = string_end(t, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    ++i;
  }
  return t.size();
}

}  // namespace

size_t json_too_deep_at(std::string_view text, bool comments) {
  size_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (comments && c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      // A comment's quotes and brackets are not JSON's.
      const bool line = text[i + 1] == '/';
      size_t end = line ? text.find('\n', i + 2) : text.find("*/", i + 2);
      if (end == std::string_view::npos) return std::string_view::npos;
      i = line ? end : end + 1;
    } else if (c == '"') {
      // To the closing quote: the next quote not escaped by an odd run of backslashes
      // (memchr, as long strings are most of a large line).
      for (size_t from = i + 1;;) {
        size_t q = text.find('"', from);
        if (q == std::string_view::npos) return std::string_view::npos;
        size_t slashes = 0;
        while (q - slashes > i + 1 && text[q - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) {
          i = q;
          break;
        }
        from = q + 1;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

std::string json_fault_text(const std::exception& e) {
  std::string_view text = e.what();
  if (text.rfind("[json.exception.", 0) == 0) {
    size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

std::optional<JsonMemberTexts> object_member_texts(std::string_view text) {
  // Validated first (without building anything), so the walk below may trust the text.
  if (!json::accept(text)) return std::nullopt;
  size_t i = skip_space(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  JsonMemberTexts out;
  i = skip_space(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    size_t key_end = string_end(text, i);
    std::string key = json::parse(text.substr(i, key_end - i)).get<std::string>();
    i = skip_space(text, key_end);
    i = skip_space(text, i + 1);  // the colon
    size_t end = value_end(text, i);
    out.emplace_back(std::move(key), text.substr(i, end - i));
    i = skip_space(text, end);
    if (i < text.size() && text[i] == ',') i = skip_space(text, i + 1);
  }
  return out;
}

std::string json_text(const ojson& value) {
  if (value.is_null()) return "";
  return value.is_string() ? value.get<std::string>() : dump_compact(value);
}

std::string dump_compact(const json& value) { return dump_with(value, -1); }
std::string dump_compact(const ojson& value) { return dump_with(value, -1); }
std::string dump_file(const json& value) { return dump_with(value, 2) + "\n"; }
std::string dump_file(const ojson& value) { return dump_with(value, 2) + "\n"; }

}  // namespace zephol
