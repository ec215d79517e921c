// The head-commit cache: reuse, rebuild from the previous value, and what it never keeps.
#include "service/head_cache.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zephol {
namespace {

using Cache = HeadCache<std::string>;

Cache::Builder make(const std::string& text, int* builds) {
  return [text, builds](std::shared_ptr<std::string> previous) {
    ++*builds;
    return std::make_shared<std::string>((previous ? *previous + "+" : "") + text);
  };
}

TEST(HeadCache, ReusesAtTheSameHeadAndRebuildsFromThePreviousValueOnANewOne) {
  Cache cache;
  int builds = 0;
  EXPECT_EQ(*cache.get("s", "h1", make("a", &builds)), "a");
  EXPECT_EQ(*cache.get("s", "h1", make("b", &builds)), "a");
  EXPECT_EQ(*cache.get("s", "h2", make("b", &builds)), "a+b");
  EXPECT_EQ(*cache.get("t", "h2", make("c", &builds)), "c");  // spaces are apart
  EXPECT_EQ(builds, 3);
}

TEST(HeadCache, NeverKeepsAnEmptyHeadAFailedBuildOrABuildOverlappingAClear) {
  Cache cache;
  int builds = 0;
  cache.get("s", "", make("a", &builds));
  cache.get("s", "", make("a", &builds));
  EXPECT_EQ(builds, 2);

  EXPECT_THROW(cache.get("f", "h", [](std::shared_ptr<std::string>) -> std::shared_ptr<std::string> {
    throw std::runtime_error("unreadable");
  }),
               std::runtime_error);
  EXPECT_EQ(*cache.get("f", "h", make("ok", &builds)), "ok");

  // A value built while the cache was cleared is handed out but not stored.
  EXPECT_EQ(*cache.get("c", "h", [&](std::shared_ptr<std::string>) {
    cache.clear();
    return std::make_shared<std::string>("stale");
  }),
            "stale");
  EXPECT_EQ(*cache.get("c", "h", make("fresh", &builds)), "fresh");
  cache.forget("c");
  EXPECT_EQ(*cache.get("c", "h", make("again", &builds)), "again");
}

}  // namespace
}  // namespace zephol
