// qm_fixture.h: a fresh queue manager for every test.
//
// Each test gets its own temporary KXQM_HOME holding queue manager QM1 with
// a local queue Q1, and helpers that call the ten client calls and return
// their completion and reason codes for comparison.
#pragma once

#include <gtest/gtest.h>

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
inline Codes failed(KXLONG reason) { return {KXCC_FAILED, reason}; }
inline Codes warned(KXLONG reason) { return {KXCC_WARNING, reason}; }

// A message as a get returned it.
struct Got {
  Codes codes{};
  std::string data;
  KXLONG data_length = 0;
  KXMD md{};
};

class QmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Defines a local queue on QM1 with changes to the defaults.
  void define(const std::string& name, std::vector<QueueIntChange> ints = {},
              std::vector<QueueTextChange> texts = {});

  // Defines any kind of queue, a process definition, or changes the queue
  // manager's attributes, on queue manager qmgr.
  void define_queue(const QueueDefinition& q, const std::string& qmgr = "QM1");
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

  std::string home_;
  std::vector<KXHCONN> connections_;
};

}  // namespace kxqm::test
