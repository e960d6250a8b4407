// script_thread.h: a thread of its own that runs REXX scripts one after the
// other, so a test can hold several script threads alive at once (each with
// its own connection and handles) and run scripts on them in any order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "tests/harness/rexx_host.h"

namespace zolka_test {

class ScriptThread {
 public:
  ScriptThread();
  ~ScriptThread();
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;

  // Runs `source` (with the package loaded first) on this thread and waits.
  ScriptRun run(const std::string& source);
  // Starts `source` on this thread and returns at once.
  std::future<ScriptRun> start(const std::string& source);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<ScriptRun()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zolka_test
