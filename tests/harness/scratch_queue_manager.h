// scratch_queue_manager.h: a queue manager of its own for one test, in a
// temporary KXQM_HOME that is removed again afterwards.  Objects are made
// with the real admin command, kxqm.
#pragma once

#include <string>
#include <vector>

namespace zolka_test {

class ScratchQueueManager {
 public:
  // Creates the queue manager `name` in a fresh KXQM_HOME (set for the process).
  explicit ScratchQueueManager(const std::string& name = "TEST.QM");
  ~ScratchQueueManager();
  ScratchQueueManager(const ScratchQueueManager&) = delete;
  ScratchQueueManager& operator=(const ScratchQueueManager&) = delete;

  const std::string& name() const { return name_; }
  const std::string& home() const { return home_; }
  // Runs kxqm with `args`; returns its exit status.  Output goes to *output.
  int kxqm(const std::vector<std::string>& args, std::string* output = nullptr) const;
  // Defines a local queue (extra kxqm options after the name); fails the test otherwise.
  void define(const std::string& queue, const std::vector<std::string>& options = {}) const;

 private:
  std::string name_;
  std::string home_;
};

// Where the build put the admin command.
std::string kxqm_path();

}  // namespace zolka_test
