// Test fixture: tiny random encoder models in the BERT ("bert") and XLM-R ("xlmr")
// layouts, built once per test program by testdata/make_tiny_model.py, with the token ids
// and vectors of an independent numpy forward pass for a set of texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dense/embedding_model.h"
#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"

// Test programs built by other modules may not pass these in.
#ifndef ZEPHOL_TEST_PYTHON
#define ZEPHOL_TEST_PYTHON "/usr/bin/python3"
#endif
#ifndef ZEPHOL_TEST_TINY_MODEL_SCRIPT
#define ZEPHOL_TEST_TINY_MODEL_SCRIPT \
  (std::filesystem::path(__FILE__).parent_path() / "make_tiny_model.py").string()
#endif

namespace zephol::dense {

namespace stdfs = std::filesystem;

class TinyModels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    auto r = run_process({ZEPHOL_TEST_PYTHON, ZEPHOL_TEST_TINY_MODEL_SCRIPT, dir_->path().string()},
                         {.timeout = std::chrono::minutes(5)});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    expected_ = new json(json::parse(*read_file(dir_->path() / "expected.json")));
  }
  static void TearDownTestSuite() {
    delete expected_;
    delete dir_;
  }

  static EncodingOptions options(const std::string& variant) {
    if (variant == "xlmr") return {"query: ", "passage: ", true, 0};
    return {};
  }
  static std::unique_ptr<EmbeddingModel> load(const std::string& variant) {
    return EmbeddingModel::load_from_dir(dir_->path() / variant, "tiny-" + variant, options(variant));
  }
  static std::vector<std::string> texts() { return (*expected_)["texts"].get<std::vector<std::string>>(); }
  static stdfs::path copy_of(const std::string& variant, const stdfs::path& to) {
    stdfs::create_directories(to.parent_path());
    stdfs::copy(dir_->path() / variant, to, stdfs::copy_options::recursive);
    return to;
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline json* expected_ = nullptr;
};


inline void expect_close(const std::vector<float>& got, const std::vector<double>& want, double tol,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], tol) << what << " component " << i;
}

}  // namespace zephol::dense
