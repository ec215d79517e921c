// A bounded queue of text lines between callers and the writer thread of one engine
// process. push() waits while the queue is full; close() wakes everyone, makes later
// pushes fail and lets pop() drain what is left before reporting the end.
// Thread-safe; shared through std::shared_ptr by its producers and its one consumer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "util/mutex.h"

namespace zephol::shell {

class LineQueue {
 public:
  explicit LineQueue(size_t capacity) : capacity_(capacity) {}
  LineQueue(const LineQueue&) = delete;
  LineQueue& operator=(const LineQueue&) = delete;

  // False when the queue is closed (also when it closes while waiting for room).
  bool push(std::string line) EXCLUDES(mu_) {
    MutexLock guard(mu_);
    while (!closed_ && lines_.size() >= capacity_) not_full_.wait(mu_);
    if (closed_) return false;
    lines_.push_back(std::move(line));
    not_empty_.notify_one();
    return true;
  }

  // The next line; nullopt once the queue is closed and, unless `discard` was asked
  // for at closing, empty.
  std::optional<std::string> pop() EXCLUDES(mu_) {
    MutexLock guard(mu_);
    while (!closed_ && lines_.empty()) not_empty_.wait(mu_);
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    not_full_.notify_one();
    return line;
  }

  void close(bool discard = false) EXCLUDES(mu_) {
    MutexLock guard(mu_);
    closed_ = true;
    if (discard) lines_.clear();
    not_full_.notify_all();
    not_empty_.notify_all();
  }

  bool closed() const EXCLUDES(mu_) {
    MutexLock guard(mu_);
    return closed_;
  }

 private:
  const size_t capacity_;
  mutable Mutex mu_;
  // Waits release and retake mu_ itself (Mutex is BasicLockable).
  std::condition_variable_any not_full_;
  std::condition_variable_any not_empty_;
  std::deque<std::string> lines_ GUARDED_BY(mu_);
  bool closed_ GUARDED_BY(mu_) = false;
};

}  // namespace zephol::shell
