// A fair mutual-exclusion lock: waiters are served strictly in the order in which they
// asked (a ticket lock). std::mutex makes no such promise, and the engine process
// manager needs it so that concurrent calls reach the engine in arrival order.
// Thread-safe; not re-entrant; not copyable. Held with TicketLockGuard (which the
// thread-safety analysis follows) or std::lock_guard/unique_lock (which it does not).
#pragma once

#include <condition_variable>
#include <cstdint>

#include "util/mutex.h"

namespace zephol::shell {

class CAPABILITY("mutex") TicketLock {
 public:
  TicketLock() = default;
  TicketLock(const TicketLock&) = delete;
  TicketLock& operator=(const TicketLock&) = delete;

  void lock() ACQUIRE() EXCLUDES(mu_) {
    MutexLock guard(mu_);
    const uint64_t ticket = next_ticket_++;
    while (serving_ != ticket) cv_.wait(mu_);
  }

  // How many threads wait for the lock (for tests and diagnostics).
  uint64_t waiting() EXCLUDES(mu_) {
    MutexLock guard(mu_);
    return next_ticket_ - serving_ - (next_ticket_ > serving_ ? 1 : 0);
  }

  void unlock() RELEASE() EXCLUDES(mu_) {
    {
      MutexLock guard(mu_);
      ++serving_;
    }
    cv_.notify_all();
  }

 private:
  Mutex mu_;
  std::condition_variable_any cv_;
  uint64_t next_ticket_ GUARDED_BY(mu_) = 0;
  uint64_t serving_ GUARDED_BY(mu_) = 0;
};

class SCOPED_CAPABILITY TicketLockGuard {
 public:
  explicit TicketLockGuard(TicketLock& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
  ~TicketLockGuard() RELEASE() { lock_.unlock(); }
  TicketLockGuard(const TicketLockGuard&) = delete;
  TicketLockGuard& operator=(const TicketLockGuard&) = delete;

 private:
  TicketLock& lock_;
};

}  // namespace zephol::shell
