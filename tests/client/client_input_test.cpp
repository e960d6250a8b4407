// Hostile arguments at every call of the client library: null pointers,
// negative lengths, counts out of range, handles that name nothing, records
// that are not records.  Each call answers with a failure and the reason
// that says what was wrong, and nothing on the queue changes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kxic.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

// Gives each test a live connection to TEST.QM and one handle on Q1, opened for output, shared
// input, inquiry and browsing, so that a single handle serves the put, get and inquire rows alike.
// One message lies on the queue from the start, which lets a test see whether a refused call
// removed or added anything.
class ClientInput : public ::testing::Test {
 protected:
  // The steps depend on each other: the queue must be defined before it is opened, and the open
  // needs the connection's handle. A failed ASSERT leaves SetUp at once, and the test body is then
  // not run.
  void SetUp() override {
    qm_.define("Q1");
    KXLONG cc = 0, reason = 0;
    KXCONN("TEST.QM", &hconn_, &cc, &reason);
    ASSERT_EQ(cc, KXCC_OK) << reason;
    KXOD od;
    kx_init_od(&od);
    // Only the two letters are copied, without a terminator; the rest of the field stays as
    // kx_init_od left it.
    std::memcpy(od.ObjectName, "Q1", 2);
    KXOPEN(hconn_, &od, KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_INQUIRE + KXOO_BROWSE, &hobj_, &cc,
           &reason);
    ASSERT_EQ(cc, KXCC_OK) << reason;
    put("precious");
  }
  // Runs even when SetUp failed, so hconn_ may still be 0 here; the outcome is therefore not
  // asserted. It comes before the members are destroyed, so the disconnect happens while qm_ still
  // exists.
  void TearDown() override {
    KXLONG cc = 0, reason = 0;
    KXDISC(&hconn_, &cc, &reason);
  }

  // A failed ASSERT returns from this helper only, not from its caller. In SetUp it is the last
  // step, so nothing there runs on after a failed put.
  void put(const std::string& text) {
    KXMD md;
    KXPMO pmo;
    kx_init_md(&md);
    kx_init_pmo(&pmo);
    KXLONG cc = 0, reason = 0;
    KXPUT(hconn_, hobj_, &md, &pmo, static_cast<KXLONG>(text.size()), text.data(), &cc, &reason);
    ASSERT_EQ(cc, KXCC_OK) << reason;
  }

  // Asks for one integer attribute and no characters. The value starts at -1, so an inquiry that
  // fills in nothing cannot pass for a real depth. EXPECT is used because ASSERT needs a function
  // that returns void.
  KXLONG depth() {
    KXLONG selector = KXIA_CURRENT_Q_DEPTH;
    KXLONG value = -1;
    KXLONG cc = 0, reason = 0;
    KXINQ(hconn_, hobj_, 1, &selector, 1, &value, 0, nullptr, &cc, &reason);
    EXPECT_EQ(cc, KXCC_OK) << reason;
    return value;
  }

  // The name must match the one SetUp connects to.
  ScratchQueueManager qm_{"TEST.QM"};
  KXHCONN hconn_ = 0;
  KXHOBJ hobj_ = 0;
};

// One refused call: its description for failure messages, the reason it must give, and the call
// itself. The function receives the fixture's good connection and object handles, which a row may
// ignore in favour of a bad one, and the places for completion code and reason.
struct Call {
  const char* what;
  KXLONG expected_reason;
  std::function<void(KXHCONN, KXHOBJ, KXLONG*, KXLONG*)> make;
};

// Each row spoils one thing and keeps the other arguments usable, so the expected reason can be
// tied to that one mistake. When adding a row, keep to this: with two mistakes the reason would
// depend on the order in which the library checks.
TEST_F(ClientInput, EveryCallRefusesWhatItCannotUse) {
  // These locals are captured by reference and shared by the rows, so they have to outlive the
  // loop that makes the calls.
  KXMD md;
  KXPMO pmo;
  KXGMO gmo;
  KXOD od;
  char buffer[64];
  KXLONG length = 0;
  KXLONG selector = KXIA_CURRENT_Q_DEPTH;
  KXLONG value = 0;
  // Resets all four records. Without it a row's damage would reach later rows: the Priority of -5
  // set in one put would still be there for the persistence row. A row that uses a record calls
  // this first and spoils its field afterwards.
  const auto fresh = [&] {
    kx_init_md(&md);
    kx_init_pmo(&pmo);
    kx_init_gmo(&gmo);
    kx_init_od(&od);
    std::memcpy(od.ObjectName, "Q1", 2);
  };
  const std::vector<Call> calls = {
      {"commit on a handle that names nothing", KXRC_HCONN_ERROR,
       [](KXHCONN, KXHOBJ, KXLONG* cc, KXLONG* r) { KXCMIT(12345, cc, r); }},
      {"backout on handle -1", KXRC_HCONN_ERROR,
       [](KXHCONN, KXHOBJ, KXLONG* cc, KXLONG* r) { KXBACK(-1, cc, r); }},
      {"disconnect of a null handle", KXRC_HCONN_ERROR,
       [](KXHCONN, KXHOBJ, KXLONG* cc, KXLONG* r) { KXDISC(nullptr, cc, r); }},
      {"open without a descriptor", KXRC_OD_ERROR,
       [&](KXHCONN c, KXHOBJ, KXLONG* cc, KXLONG* r) {
         KXHOBJ h = 0;
         KXOPEN(c, nullptr, KXOO_OUTPUT, &h, cc, r);
       }},
      {"open with a descriptor that is no descriptor", KXRC_OD_ERROR,
       [&](KXHCONN c, KXHOBJ, KXLONG* cc, KXLONG* r) {
         fresh();
         std::memcpy(od.Structid, "XX  ", 4);
         KXHOBJ h = 0;
         KXOPEN(c, &od, KXOO_OUTPUT, &h, cc, r);
       }},
      {"open with an unknown object type", KXRC_OBJECT_TYPE_ERROR,
       [&](KXHCONN c, KXHOBJ, KXLONG* cc, KXLONG* r) {
         fresh();
         od.ObjectType = 9999;
         KXHOBJ h = 0;
         KXOPEN(c, &od, KXOO_OUTPUT, &h, cc, r);
       }},
      {"open with options of no meaning", KXRC_OPTIONS_ERROR,
       [&](KXHCONN c, KXHOBJ, KXLONG* cc, KXLONG* r) {
         fresh();
         KXHOBJ h = 0;
         // -1 sets every bit of the options, so meaningless bits and clashing ones arrive
         // together.
         KXOPEN(c, &od, -1, &h, cc, r);
       }},
      {"close of an object handle that names nothing", KXRC_HOBJ_ERROR,
       [](KXHCONN c, KXHOBJ, KXLONG* cc, KXLONG* r) {
         KXHOBJ h = 777;
         KXCLOSE(c, &h, KXCO_NONE, cc, r);
       }},
      {"put of a negative length", KXRC_DATA_LENGTH_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         KXPUT(c, o, &md, &pmo, -5, buffer, cc, r);
       }},
      {"put of bytes that are not there", KXRC_BUFFER_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         KXPUT(c, o, &md, &pmo, 10, nullptr, cc, r);
       }},
      {"put without a descriptor", KXRC_MD_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         // One byte of real data goes along, so neither length nor buffer can be the cause of the
         // refusal.
         KXPUT(c, o, nullptr, &pmo, 1, "x", cc, r);
       }},
      {"put without options", KXRC_PMO_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         KXPUT(c, o, &md, nullptr, 1, "x", cc, r);
       }},
      {"put of a negative priority", KXRC_PRIORITY_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         md.Priority = -5;
         KXPUT(c, o, &md, &pmo, 1, "x", cc, r);
       }},
      {"put of an unknown persistence", KXRC_PERSISTENCE_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         md.Persistence = 7;
         KXPUT(c, o, &md, &pmo, 1, "x", cc, r);
       }},
      {"put of a negative expiry", KXRC_EXPIRY_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         md.Expiry = -5;
         KXPUT(c, o, &md, &pmo, 1, "x", cc, r);
       }},
      {"put on an object handle that names nothing", KXRC_HOBJ_ERROR,
       [&](KXHCONN c, KXHOBJ, KXLONG* cc, KXLONG* r) {
         fresh();
         KXPUT(c, 4242, &md, &pmo, 1, "x", cc, r);
       }},
      {"get into a negative length", KXRC_BUFFER_LENGTH_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         KXGET(c, o, &md, &gmo, -1, buffer, &length, cc, r);
       }},
      {"get into a buffer that is not there", KXRC_BUFFER_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         // The length promises 64 bytes while the pointer is null, so the two only fail in
         // combination.
         KXGET(c, o, &md, &gmo, 64, nullptr, &length, cc, r);
       }},
      {"get with nowhere for the length", KXRC_DATA_LENGTH_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         KXGET(c, o, &md, &gmo, sizeof buffer, buffer, nullptr, cc, r);
       }},
      {"get without options", KXRC_GMO_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         KXGET(c, o, &md, nullptr, sizeof buffer, buffer, &length, cc, r);
       }},
      {"get waiting a negative time", KXRC_WAIT_INTERVAL_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         // The wait option is set along with the interval, so that the negative time belongs to a
         // get that really asks to wait.
         gmo.Options = KXGMO_WAIT;
         gmo.WaitInterval = -5;
         KXGET(c, o, &md, &gmo, sizeof buffer, buffer, &length, cc, r);
       }},
      {"get with two browse options at once", KXRC_OPTIONS_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         fresh();
         gmo.Options = KXGMO_BROWSE_FIRST + KXGMO_BROWSE_NEXT;
         KXGET(c, o, &md, &gmo, sizeof buffer, buffer, &length, cc, r);
       }},
      {"inquire with a negative selector count", KXRC_SELECTOR_COUNT_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         KXINQ(c, o, -1, &selector, 1, &value, 0, nullptr, cc, r);
       }},
      {"inquire with a million selectors", KXRC_SELECTOR_COUNT_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         // The count claims a million selectors, but only one exists behind the pointer; the
         // refusal has to come from the count, before the array is walked.
         KXINQ(c, o, 1000000, &selector, 1, &value, 0, nullptr, cc, r);
       }},
      {"inquire without selectors", KXRC_SELECTOR_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         KXINQ(c, o, 1, nullptr, 1, &value, 0, nullptr, cc, r);
       }},
      {"inquire with a negative integer count", KXRC_INT_ATTR_COUNT_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         KXINQ(c, o, 1, &selector, -1, &value, 0, nullptr, cc, r);
       }},
      {"inquire with a negative character length", KXRC_CHAR_ATTR_LENGTH_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         KXINQ(c, o, 1, &selector, 1, &value, -1, buffer, cc, r);
       }},
      {"inquire of characters into nothing", KXRC_CHAR_ATTRS_ERROR,
       [&](KXHCONN c, KXHOBJ o, KXLONG* cc, KXLONG* r) {
         // A character attribute is asked for with no integers wanted, so the null integer array
         // is in order and the missing 48-byte character buffer is the one mistake.
         KXLONG name = KXCA_Q_NAME;
         KXINQ(c, o, 1, &name, 0, nullptr, 48, nullptr, cc, r);
       }},
  };
  for (const Call& call : calls) {
    // Both results start at -7, so a call that returns without setting them is not mistaken for
    // one that answered.
    KXLONG cc = -7, reason = -7;
    call.make(hconn_, hobj_, &cc, &reason);
    EXPECT_EQ(cc, KXCC_FAILED) << call.what;
    EXPECT_EQ(reason, call.expected_reason) << call.what;
  }
  // Still exactly the message from SetUp: no refused put added one and no refused get took it
  // away.
  EXPECT_EQ(depth(), 1);
}

TEST_F(ClientInput, ConnectWithNamesThatNameNothing) {
  // Path-like names, a lone slash, a percent sign, an overlong name and one with a NUL inside. The
  // explicit length 5 keeps that NUL in the string; built from the bare literal it would be just
  // "TE".
  const std::vector<std::string> names = {
      "../TEST.QM", "TEST.QM/..", "/", "%", std::string(300, 'Q'), std::string("TE\0ST", 5)};
  for (const std::string& name : names) {
    // The copy takes the characters without the string's terminator, so one is added by hand.
    std::vector<char> field(name.begin(), name.end());
    field.push_back('\0');
    KXHCONN h = 0;
    KXLONG cc = 0, reason = 0;
    KXCONN(field.data(), &h, &cc, &reason);
    EXPECT_EQ(cc, KXCC_FAILED) << name;
    EXPECT_EQ(reason, KXRC_Q_MGR_NAME_ERROR) << name;
    // A refused connect must leave the handle at 0, not hand back something that looks usable.
    EXPECT_EQ(h, 0) << name;
  }
  // A name of exactly 48 characters with no terminator is read no further.
  char exact[48];
  std::memset(exact, 'Q', sizeof exact);
  KXHCONN h = 0;
  KXLONG cc = 0, reason = 0;
  KXCONN(exact, &h, &cc, &reason);
  EXPECT_EQ(reason, KXRC_Q_MGR_NAME_ERROR);
}

}  // namespace
}  // namespace zolka_test
