#include "sync/git_url.h"

#include <algorithm>
#include <cctype>

#include "sync/remote_error.h"
#include "util/text.h"

namespace zephol {

namespace {

bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

const char* const kAllowedSchemes[] = {"https", "ssh", "git", "file", "git+ssh", "ssh+git"};

[[noreturn]] void refuse(const std::string& why) {
  throw RemoteError("Refused git URL: " + why +
                    " — only https, ssh, git and file remotes are allowed");
}

}  // namespace

void check_git_url(std::string_view url) {
  if (url.empty()) throw RemoteError("Refused git URL: it is empty");
  if (url.front() == '-') refuse("it must not begin with \"-\"");
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) refuse("it contains control characters");
  }
  // git reads "<transport>::<address>" as a call of the remote helper git-remote-<transport>
  // (ext:: runs an arbitrary command). git's own rule: a run of scheme characters before "::".
  size_t helper = url.find("::");
  if (helper != std::string_view::npos && helper > 0 &&
      std::all_of(url.begin(), url.begin() + helper, is_scheme_char)) {
    refuse("remote helper transports (\"<name>::\") are not allowed");
  }
  size_t sep = url.find("://");
  if (sep != std::string_view::npos && sep > 0 &&
      std::all_of(url.begin(), url.begin() + sep, is_scheme_char)) {
    std::string scheme = lower_ascii(url.substr(0, sep));
    if (std::find(std::begin(kAllowedSchemes), std::end(kAllowedSchemes), scheme) ==
        std::end(kAllowedSchemes)) {
      refuse("transport \"" + scheme + "\" is not allowed");
    }
  }
  // Anything else is an scp-like "host:path" (ssh) or a local path (file).
}

std::string redact_url_credentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t sep = text.find("://", pos);
    if (sep == std::string_view::npos) break;
    size_t scheme_start = sep;
    while (scheme_start > pos && is_scheme_char(text[scheme_start - 1])) --scheme_start;
    std::string scheme = lower_ascii(text.substr(scheme_start, sep - scheme_start));
    size_t host_start = sep + 3;
    size_t end = host_start;
    while (end < text.size()) {
      char c = text[end];
      if (c == '/' || c == '\'' || c == '"' || c == '`' || c == '>' || c == '<' ||
          std::isspace(static_cast<unsigned char>(c)))
        break;
      ++end;
    }
    std::string_view authority = text.substr(host_start, end - host_start);
    size_t at = authority.rfind('@');
    out.append(text.substr(pos, host_start - pos));
    if (at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      bool secret = scheme == "http" || scheme == "https" ||
                    userinfo.find(':') != std::string_view::npos;
      out.append(secret ? authority.substr(at + 1) : authority);
    } else {
      out.append(authority);
    }
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace zephol
