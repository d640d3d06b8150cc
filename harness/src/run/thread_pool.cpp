/*
 * Queues jobs for threads that stay until the destructor, which lets them empty the queue before
 * it joins them. One mutex guards the queue, the idle count and the ending flag.
 */
#include "thread_pool.h"

#include <cstddef>
#include <utility>

#include "alt_signal_stack.h"

namespace harness::detail {

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    given_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::Run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // Each idle thread takes one of the jobs waiting.
  if (static_cast<std::size_t>(idle_) >= jobs_.size()) {
    given_.notify_one();
    return;
  }
  // A notified thread counts as idle until it wakes: with one idle and two jobs queued, a new
  // thread starts.
  threads_.emplace_back([this] { Work(); });
}

void ThreadPool::Work() {
  const AltSignalStack alt_stack;
  std::unique_lock lock(mutex_);
  for (;;) {
    while (jobs_.empty()) {
      if (ending_) return;
      ++idle_;
      given_.wait(lock);
      --idle_;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    // Destroys what the job captured while the mutex is free.
    job = nullptr;
    lock.lock();
  }
}

}  // namespace harness::detail
