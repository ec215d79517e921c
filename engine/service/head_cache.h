// The cache of what the engine builds from a space's head commit (a retriever and what
// goes with it): one value per space, kept while the head commit id is unchanged, so a
// commit from the desktop, an AI tool or a sync is seen at the next request. The bridge's
// live retrievers, graph.worldline and the MCP tools read through it.
//
// Thread-safe: lookups of different spaces proceed in parallel, builds of one space are
// serialised (the others wait and then find the new value), and a build begun before
// forget() or clear() is not stored. An empty head (a space without commits) is never
// reused. Values are shared: a caller keeps its value alive after it leaves the cache.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "util/mutex.h"

namespace zephol {

template <class T>
class HeadCache {
 public:
  // Builds from the space's previous value (null when there is none): a builder may reuse
  // what did not change. The previous value leaves the cache before the build, so only
  // one stays in memory.
  using Builder = std::function<std::shared_ptr<T>(std::shared_ptr<T> previous)>;

  HeadCache() = default;
  HeadCache(const HeadCache&) = delete;
  HeadCache& operator=(const HeadCache&) = delete;

  // The value of `space_id` at `head`, built by `build` when absent or stale. Failures of
  // `build` reach the caller and leave nothing stored.
  std::shared_ptr<T> get(const std::string& space_id, const std::string& head, const Builder& build)
      EXCLUDES(mu_) {
    std::shared_ptr<Mutex> build_lock;
    {
      MutexLock lock(mu_);
      if (auto hit = fresh(space_id, head)) return hit;
      auto& slot = build_locks_[space_id];
      if (!slot) slot = std::make_shared<Mutex>();
      build_lock = slot;
    }
    MutexLock building(*build_lock);
    std::shared_ptr<T> previous;
    uint64_t generation;
    {
      MutexLock lock(mu_);
      if (auto hit = fresh(space_id, head)) return hit;
      generation = generation_;
      auto it = entries_.find(space_id);
      if (it != entries_.end()) {
        previous = std::move(it->second.value);
        entries_.erase(it);
      }
    }
    std::shared_ptr<T> value = build(std::move(previous));
    {
      MutexLock lock(mu_);
      if (generation_ == generation) entries_[space_id] = {head, value};
    }
    return value;
  }

  // Drops one space's value (a deleted space).
  void forget(const std::string& space_id) EXCLUDES(mu_) {
    MutexLock lock(mu_);
    entries_.erase(space_id);
    ++generation_;
  }

  // Drops every value (what they are built with changed, e.g. a model was loaded).
  void clear() EXCLUDES(mu_) {
    MutexLock lock(mu_);
    entries_.clear();
    ++generation_;
  }

 private:
  struct Entry {
    std::string head;
    std::shared_ptr<T> value;
  };

  std::shared_ptr<T> fresh(const std::string& space_id, const std::string& head) REQUIRES(mu_) {
    auto it = entries_.find(space_id);
    if (it == entries_.end() || head.empty() || it->second.head != head) return nullptr;
    return it->second.value;
  }

  Mutex mu_;
  std::unordered_map<std::string, Entry> entries_ GUARDED_BY(mu_);
  std::unordered_map<std::string, std::shared_ptr<Mutex>> build_locks_ GUARDED_BY(mu_);
  uint64_t generation_ GUARDED_BY(mu_) = 0;  // bumped by forget and clear
};

}  // namespace zephol
