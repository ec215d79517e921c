// Test-only: the standard model fetched by name, as a user's machine fetches it, into the
// user's own model cache (so a machine downloads it once, whatever temporary home a test
// program gives itself later). Where the model hub cannot be reached the tests that need
// the model skip with that reason; any other failure (a refused checksum, a file that
// does not load) fails them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dense/embedding_model.h"
#include "dense/model_store.h"
#include "util/error.h"

namespace zephol::dense::test_model {

// The cache root ($XDG_CACHE_HOME, else ~/.cache) as the test program found it at start,
// before a fixture moved HOME into a temporary folder.
inline const std::string& user_cache_home() {
  static const std::string root = [] {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::string(xdg);
    const char* home = std::getenv("HOME");
    return home && *home ? (std::filesystem::path(home) / ".cache").string() : std::string();
  }();
  return root;
}
// Read during static initialisation, before any test changes the environment.
inline const std::string& kUserCacheAtStart = user_cache_home();

// Makes sure the standard model's files are in the user's cache (fetching them when
// needed) and points XDG_CACHE_HOME there. Returns why the model cannot be had here,
// or an empty text when it is in the cache.
inline std::string ensure_standard_model_files() {
  static const std::string reason = []() -> std::string {
    if (user_cache_home().empty()) return "no cache folder: neither XDG_CACHE_HOME nor HOME is set";
    ::setenv("XDG_CACHE_HOME", user_cache_home().c_str(), 1);
    ::unsetenv("ZEPHOL_MODEL_DIR");
    ::unsetenv("ZEPHOL_MODEL_HUB_URL");
    const ModelSource* source = find_model_source(kDefaultModel);
    const std::string hub = model_hub_url();
    if (hub.empty()) return "HF_HUB_OFFLINE is set and the model is not in the cache";
    try {
      fetch_model_files(*source, model_folder(*source), hub, [](const std::string&) {});
    } catch (const Error& e) {
      const std::string why = e.what();
      if (why.find("cannot reach the model hub") != std::string::npos ||
          why.find("has no revision") != std::string::npos)
        return "the model hub cannot be reached from this machine (" + why + ")";
      ADD_FAILURE() << "fetching the standard model failed: " << why;
      return "fetching the standard model failed: " + why;
    }
    return "";
  }();
  if (reason.empty()) ::setenv("XDG_CACHE_HOME", user_cache_home().c_str(), 1);
  return reason;
}

// The standard model, loaded by name once per test program; nullptr with `reason` set
// when it cannot be had here.
inline std::shared_ptr<const EmbeddingModel> standard_model(std::string* reason) {
  *reason = ensure_standard_model_files();
  if (!reason->empty()) return nullptr;
  static const std::shared_ptr<const EmbeddingModel> model =
      EmbeddingModel::load(kDefaultModel, [](const std::string&) {});
  return model;
}

}  // namespace zephol::dense::test_model

// Skips the current test, with the reason, when the standard model cannot be had here.
#define ZEPHOL_REQUIRE_STANDARD_MODEL()                                               \
  do {                                                                                \
    const std::string zephol_model_reason = ::zephol::dense::test_model::ensure_standard_model_files(); \
    if (!zephol_model_reason.empty()) GTEST_SKIP() << zephol_model_reason;            \
  } while (0)
