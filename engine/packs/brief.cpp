/*
 * Carries a briefing from snapshot to paragraph: generate_brief checks the text and the stored
 * key, picks the base address, posts a JSON body and joins the text blocks of the answer. The key
 * file is the state these functions share, so set_ai_key has to have stored a key before a
 * briefing can be made. A missing key, a failed request and an error status each reach the caller
 * as an Error with its own wording.
 */
#include "packs/brief.h"

#include <unistd.h>

#include <cstdlib>
#include <algorithm>

#include "core/paths.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/http_client.h"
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

}  // namespace

bool set_ai_key(const std::string& key) {
  std::string k = trim(key);
  if (k.empty()) {
    // The error code keeps remove from throwing; deleting a key that was never stored is no error.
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
  // A variable that is set but empty counts as unset. One holding only blanks is trimmed to
  // nothing and then refused by the https check.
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

  http::Request request;
  request.method = "POST";
  request.url = base + "/v1/messages";
  request.headers = {"x-api-key: " + key, "anthropic-version: 2023-06-01",
                     "content-type: application/json", "User-Agent: zephol/1.0"};
  request.body = payload;
  request.timeout = options.timeout;
  request.connect_timeout = std::chrono::milliseconds(0);  // the one limit above covers it
  request.max_body = 0;  // as before: the whole answer, whatever its size
  // max_redirects stays 0: the key never follows a redirect.
  http::Response answer_raw;
  // The failure is kept as text instead of being thrown from the catch block, so that the
  // scrubbing below also runs after a failed request.
  std::string failure;
  try {
    answer_raw = http::fetch(request);
  } catch (const http::HttpError& e) {
    failure = e.what();
  }
  // The key is in local buffers only; scrub them before anything else can read them.
  std::fill(request.headers[0].begin(), request.headers[0].end(), '\0');
  std::fill(key.begin(), key.end(), '\0');
  if (!failure.empty()) throw Error("briefing request failed: " + failure);
  const long status = answer_raw.status;
  const std::string& response = answer_raw.body;
  if (status == 401) throw Error("API key rejected — check it in Account → AI key");
  // Invalid UTF-8 is repaired before the cut, and at most 200 characters of the answer enter the
  // error text.
  if (status < 200 || status >= 300)
    throw Error("briefing failed (" + std::to_string(status) +
                "): " + first_chars(sanitize_utf8(response), 200));

  // Unparsable text gives a discarded value, which is no object, so it ends in the "empty
  // briefing" error below.
  json answer = parse_json_or_discarded<json>(response);  // bounded nesting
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
