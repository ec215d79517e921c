/*
 * Turns plain paths and file URLs into local paths, keeps those with a known ending and passes
 * them on as an event. While no interface is present, the batch also goes into a list guarded by a
 * mutex, which a later take hands over whole.
 */
#include "app/pending_souls.h"

#include <filesystem>

#include "util/text.h"

namespace zephol::shell {

void PendingSouls::append(const std::vector<std::string>& paths) {
  MutexLock guard(mu_);
  paths_.insert(paths_.end(), paths.begin(), paths.end());
}

std::vector<std::string> PendingSouls::take() {
  MutexLock guard(mu_);
  std::vector<std::string> out;
  // Reading and clearing are one step under the lock, so an append from another thread lands
  // either in this batch or in the next, never in between.
  out.swap(paths_);
  return out;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A cut or malformed escape is copied as it stands: "%41" gives "A", while "%4" and "%zz" stay
    // unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::optional<std::string> local_path_from(std::string_view input, const std::string& cwd) {
  if (input.empty()) return std::nullopt;
  const size_t colon = input.find(':');
  const size_t slash = input.find('/');
  // A colon ends a scheme only when it comes before the first slash, so "file:/a" has one, while
  // "/a:b" is a plain path.
  const bool has_scheme = colon != std::string_view::npos && colon > 0 &&
                          (slash == std::string_view::npos || colon < slash);
  if (!has_scheme) {
    std::filesystem::path p{std::string(input)};
    if (p.is_relative() && !cwd.empty()) p = std::filesystem::path(cwd) / p;
    return sanitize_utf8(p.lexically_normal().string());
  }
  if (lower_ascii(input.substr(0, colon)) != "file") return std::nullopt;
  std::string_view rest = input.substr(colon + 1);
  if (rest.substr(0, 2) != "//") {
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    return sanitize_utf8(percent_decode(rest));
  }
  rest.remove_prefix(2);
  const size_t path_start = rest.find('/');
  std::string host(rest.substr(0, path_start));
  if (!host.empty() && lower_ascii(host) != "localhost") return std::nullopt;
  if (path_start == std::string_view::npos) return std::nullopt;
  std::string_view path = rest.substr(path_start);
  // Query and fragment are cut before decoding, so an escaped "%3F" or "%23" remains part of the
  // file name.
  path = path.substr(0, path.find_first_of("?#"));
  return sanitize_utf8(percent_decode(path));
}

std::vector<std::string> keep_soul_files(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const auto& p : paths)
    if (ends_with(p, ".zepholpack") || ends_with(p, ".zepholinvite")) kept.push_back(p);
  return kept;
}

void handle_opened_files(const std::vector<std::string>& urls, const std::string& cwd,
                         PendingSouls& souls, bool interface_present,
                         const std::function<void(const std::string&, const json&)>& emit) {
  std::vector<std::string> paths;
  for (const auto& u : urls)
    if (auto p = local_path_from(u, cwd)) paths.push_back(*p);
  auto kept = keep_soul_files(paths);
  if (kept.empty()) return;
  // Stored before the event goes out, so a receiver that calls take in answer to it finds the
  // batch.
  if (!interface_present) souls.append(kept);
  if (emit) emit("soul-file", kept);
}

}  // namespace zephol::shell
