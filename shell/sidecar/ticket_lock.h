// A fair mutual-exclusion lock: waiters are served strictly in the order in which they
// asked (a ticket lock). std::mutex makes no such promise, and the engine process
// manager needs it so that concurrent calls reach the engine in arrival order.
// Thread-safe; not re-entrant; not copyable. Works with std::lock_guard/unique_lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zephol::shell {

class TicketLock {
 public:
  TicketLock() = default;
  TicketLock(const TicketLock&) = delete;
  TicketLock& operator=(const TicketLock&) = delete;

  void lock() {
    std::unique_lock<std::mutex> guard(mu_);
    const uint64_t ticket = next_ticket_++;
    cv_.wait(guard, [&] { return serving_ == ticket; });
  }

  // How many threads wait for the lock (for tests and diagnostics).
  uint64_t waiting() {
    std::lock_guard<std::mutex> guard(mu_);
    return next_ticket_ - serving_ - (next_ticket_ > serving_ ? 1 : 0);
  }

  void unlock() {
    {
      std::lock_guard<std::mutex> guard(mu_);
      ++serving_;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t next_ticket_ = 0;  // guarded by mu_
  uint64_t serving_ = 0;      // guarded by mu_
};

}  // namespace zephol::shell
