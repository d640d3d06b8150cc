// Threads that run the parallel tests once they continue: a job goes to an
// idle thread, or to a new one when none is idle, so that each job runs at
// once, as each paused test did on a thread of its own.
#ifndef HARNESS_SRC_RUN_THREAD_POOL_H_
#define HARNESS_SRC_RUN_THREAD_POOL_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace harness::detail {

class ThreadPool {
 public:
  ThreadPool() = default;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Waits for the jobs given so far, then ends the threads.
  ~ThreadPool();

  // Runs `job` on a thread of the pool; any thread may give one. A new
  // thread holds the affinity of the one that gives the job.
  void Run(std::function<void()> job);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable given_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  int idle_ = 0;  // threads waiting for a job
  bool ending_ = false;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_THREAD_POOL_H_
