// A bounded queue of text lines between callers and the writer thread of one engine
// process. push() waits while the queue is full; close() wakes everyone, makes later
// pushes fail and lets pop() drain what is left before reporting the end.
// Thread-safe; shared through std::shared_ptr by its producers and its one consumer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace zephol::shell {

class LineQueue {
 public:
  explicit LineQueue(size_t capacity) : capacity_(capacity) {}
  LineQueue(const LineQueue&) = delete;
  LineQueue& operator=(const LineQueue&) = delete;

  // False when the queue is closed (also when it closes while waiting for room).
  bool push(std::string line) {
    std::unique_lock<std::mutex> guard(mu_);
    not_full_.wait(guard, [&] { return closed_ || lines_.size() < capacity_; });
    if (closed_) return false;
    lines_.push_back(std::move(line));
    not_empty_.notify_one();
    return true;
  }

  // The next line; nullopt once the queue is closed and, unless `discard` was asked
  // for at closing, empty.
  std::optional<std::string> pop() {
    std::unique_lock<std::mutex> guard(mu_);
    not_empty_.wait(guard, [&] { return closed_ || !lines_.empty(); });
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    not_full_.notify_one();
    return line;
  }

  void close(bool discard = false) {
    std::lock_guard<std::mutex> guard(mu_);
    closed_ = true;
    if (discard) lines_.clear();
    not_full_.notify_all();
    not_empty_.notify_all();
  }

  bool closed() const {
    std::lock_guard<std::mutex> guard(mu_);
    return closed_;
  }

 private:
  const size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::deque<std::string> lines_;  // guarded by mu_
  bool closed_ = false;            // guarded by mu_
};

}  // namespace zephol::shell
