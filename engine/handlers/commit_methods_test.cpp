// space.commit's headers parameter: an object, or null or an empty array for none;
// anything else is refused before anything is written.
#include <gtest/gtest.h>

#include "core/memory_repository.h"
#include "handlers/methods_test_fixture.h"

namespace zephol {
namespace {

class CommitMethodsTest : public testing::MethodsTest {};

TEST_F(CommitMethodsTest, HeadersMustBeAnObject) {
  call("space.create", {{"space_id", "w/headers"}});
  for (const ojson& headers : {ojson::array({"ZCP-Type"}), ojson("ZCP-Type: note")}) {
    ojson params = {{"space_id", "w/headers"}, {"subject", "ok"}, {"body", "[[A]]"}};
    params["headers"] = headers;
    EXPECT_EQ(failure("space.commit", params), "headers must be an object") << headers.dump();
  }
  EXPECT_EQ(MemoryRepository::open("w/headers").log(50).size(), 1u);  // only the creation commit
}

// An empty array is an empty value: the commit has only the headers the repository adds.
TEST_F(CommitMethodsTest, EmptyHeaderArrayMeansNoHeaders) {
  call("space.create", {{"space_id", "w/plain"}});
  call("space.commit", {{"space_id", "w/plain"},
                        {"subject", "Plain"},
                        {"headers", ojson::array()},
                        {"body", "[[A]]\n"}});
  auto log = MemoryRepository::open("w/plain").log(1);
  ASSERT_EQ(log[0].subject, "Plain");
  std::vector<std::string> keys;
  for (const auto& [k, v] : log[0].headers) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ZCP-Author", "ZCP-Agent"}));
}

}  // namespace
}  // namespace zephol
