// qm_fixture.h: a fresh queue manager for every test, on either store.
//
// Each test gets its own temporary KXQM_HOME holding queue manager QM1 with
// a local queue Q1, and helpers that call the ten client calls and return
// their completion and reason codes for comparison.
//
// The tests that hold for every store are written once, with TEST_P, and
// run once per store: the parameter "sqlite" keeps the queue managers in
// the embedded store, "postgresql" in schemas of their own in the database
// that ZOLKA_TEST_PG_URL names (scripts/pg_test_server.sh starts one), and
// "sqlite+postgresql" keeps QM1 embedded and every other queue manager in
// the database.  Without ZOLKA_TEST_PG_URL, or in a build without
// PostgreSQL support, the PostgreSQL runs are skipped with a message saying
// so.  Tests of one store alone use SqliteQmTest.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "kxic.h"
#include "store/definitions.h"

namespace kxqm::test {

// Completion and reason code of one call.
struct Codes {
  KXLONG cc;
  KXLONG reason;
  bool operator==(const Codes& o) const { return cc == o.cc && reason == o.reason; }
};
void PrintTo(const Codes& c, std::ostream* os);

constexpr Codes kOk{KXCC_OK, KXRC_NONE};
inline Codes failed(KXLONG reason) {
  return {KXCC_FAILED, reason};
}
inline Codes warned(KXLONG reason) {
  return {KXCC_WARNING, reason};
}

// A message as a get returned it.
struct Got {
  Codes codes{};
  std::string data;
  KXLONG data_length = 0;
  KXMD md{};
};

// The database of the PostgreSQL runs, or "" when none is configured.
std::string test_pg_url();

class QmBase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Which store the test runs on (see the top of this file).
  virtual std::string stores() const = 0;
  // Whether queue manager name lives in the PostgreSQL database.
  bool on_server(const std::string& name) const;
  // Creates a queue manager on the store the test runs on for that name.
  admin::Result create_qmgr(const std::string& name, const std::string& description = "");
  // The URL and a new unique schema for a queue manager in the database;
  // the schema is dropped when the test ends.
  admin::StorePlace new_place();

  // Defines a local queue on QM1 with changes to the defaults.
  void define(const std::string& name, std::vector<QueueIntChange> ints = {},
              std::vector<QueueTextChange> texts = {});

  // Defines any kind of queue, a process definition, or changes the queue
  // manager's attributes, on queue manager qmgr.
  void define_queue(const QueueDefinition& q, const std::string& qmgr = "QM1");
  // Writes a queue definition straight into QM1's store, past kxqm's
  // checks, as an older kxqm or two administrators at once may have left it.
  void store_queue_unchecked(const QueueDefinition& q);
  void define_process(const ProcessDefinition& p, const std::string& qmgr = "QM1");
  void alter_qmgr(const std::function<void(QmgrDefinition&)>& change,
                  const std::string& qmgr = "QM1");
  // Every message on a queue, got one by one until it is empty.
  std::vector<Got> drain(KXHCONN hconn, const std::string& queue);

  Codes connect(KXHCONN* hconn, const char* name = "QM1");
  KXHCONN connect_ok(const char* name = "QM1");
  Codes open(KXHCONN hconn, const std::string& name, KXLONG options, KXHOBJ* hobj,
             KXLONG type = KXOT_Q);
  KXHOBJ open_ok(KXHCONN hconn, const std::string& name, KXLONG options);
  Codes put(KXHCONN hconn, KXHOBJ hobj, const std::string& data, KXLONG pmo_options = 0,
            KXMD* md = nullptr);
  Got get(KXHCONN hconn, KXHOBJ hobj, KXLONG gmo_options = 0, KXLONG buffer_length = 1024,
          const KXMD* selector = nullptr, KXLONG wait_ms = 0);
  KXLONG depth(KXHCONN hconn, const std::string& queue);
  // How many handles have queue open for input (another process's too).
  KXLONG open_input_count(KXHCONN hconn, const std::string& queue);

  KXLONG inquire_number(KXHCONN hconn, const std::string& queue, KXLONG selector);

  std::string home_;
  std::vector<KXHCONN> connections_;
  std::vector<std::string> schemas_;
};

// The store-independent tests: one run per store.
class QmTest : public QmBase, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string stores() const override { return GetParam(); }
};

// Tests of the embedded store only.
class SqliteQmTest : public QmBase {
 protected:
  std::string stores() const override { return "sqlite"; }
};

// Waits until condition holds, looking again every few milliseconds, for
// at most limit; whether it came to hold.  Tests wait for what they need
// to have happened, never for a fixed time.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// Names the runs after their stores.
std::string store_name(const ::testing::TestParamInfo<std::string>& info);

// Runs the tests of a QmTest fixture once per store.
#define KXQM_ON_EVERY_STORE(fixture)                                                  \
  INSTANTIATE_TEST_SUITE_P(Store, fixture, ::testing::Values("sqlite", "postgresql"), \
                           ::kxqm::test::store_name)

}  // namespace kxqm::test
