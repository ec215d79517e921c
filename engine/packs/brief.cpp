#include "packs/brief.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/paths.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/text.h"

namespace zephol {

namespace {

constexpr const char* kDefaultBaseUrl = "https://api.anthropic.com";

std::filesystem::path key_path() { return paths().anthropic_key_file; }

std::string read_key() {
  auto k = read_file(key_path());
  if (!k) throw Error("no API key — add one in Account → AI key");
  return trim(*k);
}

bool is_loopback_http(const std::string& url) {
  for (const char* prefix : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    std::string p = prefix;
    if (url.compare(0, p.size(), p) == 0 &&
        (url.size() == p.size() || url[p.size()] == ':' || url[p.size()] == '/'))
      return true;
  }
  return false;
}

size_t collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

struct CurlDeleter { void operator()(CURL* c) const { curl_easy_cleanup(c); } };
struct SlistDeleter { void operator()(curl_slist* s) const { curl_slist_free_all(s); } };

// The first `n` characters of a UTF-8 text (invalid bytes replaced first).
std::string first_chars(const std::string& text, size_t n) {
  std::string clean = sanitize_utf8(text);
  size_t i = 0, count = 0;
  while (i < clean.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(clean[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++count;
  }
  return clean.substr(0, std::min(i, clean.size()));
}

}  // namespace

bool set_ai_key(const std::string& key) {
  std::string k = trim(key);
  if (k.empty()) {
    std::error_code ec;
    std::filesystem::remove(key_path(), ec);
    return false;
  }
  ensure_dir(key_path().parent_path(), 0700);
  write_file_atomic(key_path(), k, 0600);
  return true;
}

bool ai_key_present() {
  std::error_code ec;
  return std::filesystem::exists(key_path(), ec);
}

std::string messages_api_base_url() {
  const char* env = std::getenv("ZEPHOL_ANTHROPIC_BASE_URL");
  std::string url = env && *env ? trim(env) : kDefaultBaseUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.rfind("https://", 0) != 0 && !is_loopback_http(url))
    throw Error("The briefing API address must use https (or http to a loopback address)");
  return url;
}

std::string generate_brief(const std::string& context, const BriefOptions& options) {
  std::string snapshot = trim(context);
  if (snapshot.empty()) throw Error("context is required");
  if (!ai_key_present()) throw Error("no API key — add one in Account → AI key");
  std::string key = read_key();
  std::string base = options.base_url.empty() ? messages_api_base_url() : options.base_url;

  ojson body;
  body["model"] = "claude-haiku-4-5";
  body["max_tokens"] = 400;
  body["system"] = kBriefSystemPrompt;
  body["messages"] = ojson::array({ojson{{"role", "user"}, {"content", snapshot}}});
  std::string payload = dump_compact(body);

  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw Error("Cannot start the HTTPS client");
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  curl_slist* h = nullptr;
  std::string key_header = "x-api-key: " + key;
  for (const std::string& line :
       {key_header, std::string("anthropic-version: 2023-06-01"),
        std::string("content-type: application/json"), std::string("User-Agent: zephol/1.0")})
    h = curl_slist_append(h, line.c_str());
  headers.reset(h);

  std::string url = base + "/v1/messages";
  std::string response;
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // the key never follows a redirect
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
  CURLcode rc = curl_easy_perform(c);
  // The key is in a local buffer only; scrub it before anything else can read it.
  std::fill(key_header.begin(), key_header.end(), '\0');
  std::fill(key.begin(), key.end(), '\0');
  if (rc != CURLE_OK) {
    throw Error(std::string("briefing request failed: ") + (errbuf[0] ? errbuf : curl_easy_strerror(rc)));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status == 401) throw Error("API key rejected — check it in Account → AI key");
  if (status < 200 || status >= 300)
    throw Error("briefing failed (" + std::to_string(status) + "): " + first_chars(response, 200));

  json answer = json::parse(response, nullptr, /*allow_exceptions=*/false);
  std::string text;
  if (answer.is_object() && answer.contains("content") && answer["content"].is_array()) {
    for (const auto& block : answer["content"]) {
      if (block.is_object() && block.value("type", "") == "text" && block.contains("text") &&
          block["text"].is_string())
        text += block["text"].get<std::string>();
    }
  }
  text = trim(text);
  if (text.empty()) throw Error("empty briefing from the model");
  return text;
}

}  // namespace zephol
