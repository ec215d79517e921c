// Test-only base of the bridge-method tests: a clean data root for every test (spaces and
// settings forgotten) and the engine's full method registry.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "bridge/registry.h"
#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "util/error.h"

namespace zephol::testing {

class MethodsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Methods that use the live retriever start loading the dense model: give them an
    // empty model folder and an unreachable hub, so search stays lexical and offline.
    static TempDir models;
    setenv("ZEPHOL_MODEL_DIR", models.path().c_str(), 1);
    setenv("ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9", 1);
  }
  void SetUp() override {
    data_env->forget_spaces();
    data_env->forget_settings();
    register_all_methods(registry_);
  }
  ojson call(const std::string& method, const ojson& params = ojson::object()) {
    return registry_.dispatch(method, params);
  }
  // The failure text of a call, or "(no failure)".
  std::string failure(const std::string& method, const ojson& params) {
    try {
      registry_.dispatch(method, params);
    } catch (const Error& e) {
      return e.what();
    }
    return "(no failure)";
  }
  Registry registry_;
};

}  // namespace zephol::testing
