// scratch_queue_manager.h: a queue manager of its own for one test, in a
// temporary KXQM_HOME that is removed again afterwards, in the embedded
// store or in a schema of its own on the PostgreSQL server that
// ZOLKA_TEST_PG_URL names (scripts/pg_test_server.sh starts one; the
// schema is dropped again afterwards).  Objects are made with the real
// admin command, kxqm.
#pragma once

#include <string>
#include <vector>

namespace zolka_test {

class ScratchQueueManager {
 public:
  // Creates the queue manager `name` in a fresh KXQM_HOME (set for the
  // process), on store "sqlite" or "postgresql".
  explicit ScratchQueueManager(const std::string& name = "TEST.QM",
                               const std::string& store = "sqlite");
  ~ScratchQueueManager();
  ScratchQueueManager(const ScratchQueueManager&) = delete;
  ScratchQueueManager& operator=(const ScratchQueueManager&) = delete;

  const std::string& name() const { return name_; }
  const std::string& home() const { return home_; }
  // Runs kxqm with `args`; returns its exit status.  Output goes to *output.
  int kxqm(const std::vector<std::string>& args, std::string* output = nullptr) const;
  // Defines a local queue (extra kxqm options after the name); fails the test otherwise.
  void define(const std::string& queue, const std::vector<std::string>& options = {}) const;
  // Creates another queue manager in the same home and on the same store.
  void add_qmgr(const std::string& name);
  // Runs kxqm and fails the test unless it succeeds.
  void kxqm_ok(const std::vector<std::string>& args) const;

  // The PostgreSQL server of the tests, or "" when none is configured.
  static std::string pg_url();
  // Why a test cannot run on store, or "" when it can.
  static std::string unavailable(const std::string& store);

 private:
  void create(const std::string& name);

  std::string name_;
  std::string store_;
  std::string home_;
  std::vector<std::string> on_server_;  // queue managers to delete from the server
};

// Where the build put the admin command.
std::string kxqm_path();

}  // namespace zolka_test
