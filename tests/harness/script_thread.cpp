// script_thread.cpp: a worker thread for REXX scripts (see script_thread.h).
#include "tests/harness/script_thread.h"

namespace zolka_test {

// Feeds REXX scripts from a locked queue to one worker thread, which hands each result back
// through a future. start() queues a job and wakes the worker; the thread member is declared last,
// so the mutex and queue exist before loop() runs.
ScriptThread::ScriptThread() : thread_([this] { loop(); }) {}

ScriptThread::~ScriptThread() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::future<ScriptRun> ScriptThread::start(const std::string& source) {
  std::packaged_task<ScriptRun()> job([source] { return run_with_package(source); });
  std::future<ScriptRun> result = job.get_future();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
  return result;
}

ScriptRun ScriptThread::run(const std::string& source) {
  return start(source).get();
}

void ScriptThread::loop() {
  for (;;) {
    std::packaged_task<ScriptRun()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested in place of stopping_, so jobs still queued at destruction run before the thread
      // ends.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace zolka_test
