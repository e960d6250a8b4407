// The common course of a function: argument checks in their order, the
// result line, the status variables and the delivery of long results.
// A fixture function TFRAME is declared through the same frame as the
// package's own functions.
#include "core/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "core/number.h"
#include "tests/harness/rexx_host.h"

namespace {

// Runs a small fixture function through the same run_function frame as the package's own
// functions, then reads back the script's variables. kFrameSpec carries the argument messages and
// the work function, kFixtureConnection answers who is connected, and TFRAME hands both to the
// frame. The atomic is shared by all the tests: 7 counts as connected and 0 as not connected, so
// each test sets the value it needs first. run_frame registers TFRAME before it runs a script, so
// the scripts can call it by name.
std::atomic<KXHCONN> fixture_connection{7};
KXHCONN fixture_probe() {
  return fixture_connection.load();
}
// The name goes out as a blank-filled field of fixed width with no terminator. Taking the array by
// reference keeps sizeof equal to the field's length; a plain pointer parameter would give the
// size of a pointer.
void fixture_queue_manager(const zolka::Call&, char (&name)[KX_Q_MGR_NAME_LENGTH]) {
  std::memset(name, ' ', sizeof name);
}
constexpr zolka::ThreadConnection kFixtureConnection = {fixture_probe, fixture_queue_manager};

// TFRAME(cc, reason): reports a client outcome; cc "none" decides nothing;
// cc "long" produces a result longer than the interpreter's buffer.
void frame_work(zolka::Call& call) {
  const RXSTRING& first = call.arg(0);
  std::string cc(first.strptr, first.strlength);
  // Leaving without an outcome is a case of its own: the frame then answers -99 0 0 TFRAME UNKNOWN
  // FAILURE.
  if (cc == "none") return;
  if (cc == "long") {
    // Eight characters replace eight, so the length stays 590 while the start becomes
    // recognisable.
    std::string text(590, 'x');
    text.replace(0, 8, "LONGTEXT");
    call.set_outcome(0, 0, 0, text.c_str());
    return;
  }
  const RXSTRING& second = call.arg(1);
  // The frame builds the line from the two codes: 2 and 2085 become 2085 2 2085 TFRAME FAILED,
  // with the reason repeated as first and last number.
  call.client_result(zolka::parse_number(first.strptr, first.strlength),
                     zolka::parse_number(second.strptr, second.strlength));
}

// The row's position fixes its error codes: a missing argument n gives -2n and an empty one
// -(2n+1), hence -2 and -3 for the first row, -4 and -5 for the second. Reordering rows changes
// the codes.
constexpr zolka::ArgSpec kFrameArgs[] = {
    {"Null first", "Zero first", "first", "a completion code", zolka::ArgRole::kNumber},
    {"Null second", "Zero second", "second", "a reason code", zolka::ArgRole::kNumber},
};
constexpr zolka::FunctionSpec kFrameSpec = {
    .name = "TFRAME",
    .trace_name = "Tframe",
    .category = "TFR",
    .args = kFrameArgs,
    .needs_connection = true,
    .work = frame_work,
};

}  // namespace

ZOLKA_FUNCTION(TFRAME) {
  return zolka::run_function(kFrameSpec, kFixtureConnection, argc, argv, result);
}

namespace zolka_test {
namespace {

ScriptRun run_frame(const std::string& body, bool capture = false) {
  std::string script = body;
  // A thread_local initialiser runs once for each calling thread, so repeated calls do not
  // register the function again.
  thread_local bool registered = RexxRegisterFunctionExe("TFRAME", TFRAME) == 0;
  (void)registered;
  return capture ? run_rexx_capturing(script) : run_rexx(script);
}

struct CheckCase {
  const char* call;
  const char* expected;
};

class ArgumentChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ArgumentChecks, FirstFailureDecides) {
  fixture_connection = 7;
  ScriptRun run = run_frame(std::string("r = ") + GetParam().call + "\n");
  ASSERT_EQ(run.start_rc, 0) << GetParam().call;
  EXPECT_EQ(run.var("R"), GetParam().expected);
  EXPECT_EQ(run.var("ZOLKA.LASTMSG"), GetParam().expected);
}

// TFRAME('', '') answers -3 and not -5 because the first argument is checked completely before the
// second. The codes are unsigned 32-bit values on output, so -1 comes back as 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Frame, ArgumentChecks,
    ::testing::Values(CheckCase{"TFRAME()", "-1 0 0 TFRAME Bad number of parms"},
                      CheckCase{"TFRAME(0, 0, 0)", "-1 0 0 TFRAME Bad number of parms"},
                      CheckCase{"TFRAME(, 0)", "-2 0 0 TFRAME Null first"},
                      CheckCase{"TFRAME('', 0)", "-3 0 0 TFRAME Zero first"},
                      CheckCase{"TFRAME(0, '')", "-5 0 0 TFRAME Zero second"},
                      CheckCase{"CALLC('TFRAME', 0, '<omit>')", "-4 0 0 TFRAME Null second"},
                      CheckCase{"TFRAME('', '')", "-3 0 0 TFRAME Zero first"},
                      CheckCase{"TFRAME(2, 2085)", "2085 2 2085 TFRAME FAILED"},
                      CheckCase{"TFRAME(1, 2079)", "2079 1 2079 TFRAME WARNING"},
                      CheckCase{"TFRAME(0, 0)", "0 0 0 TFRAME OK"},
                      CheckCase{"TFRAME(7, 0)", "0 7 0 TFRAME UNKNOWN"},
                      CheckCase{"TFRAME(-1, -1)",
                                "4294967295 4294967295 4294967295 TFRAME UNKNOWN"},
                      CheckCase{"TFRAME('none', 0)", "-99 0 0 TFRAME UNKNOWN FAILURE"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(Frame, StatusVariablesFollowTheOutcome) {
  fixture_connection = 7;
  ScriptRun run = run_frame("r = TFRAME(2, 2085)\n");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "2085");
  EXPECT_EQ(run.var("ZOLKA.LASTCC"), "2");
  EXPECT_EQ(run.var("ZOLKA.LASTAC"), "2085");
  EXPECT_EQ(run.var("ZOLKA.LASTOP"), "TFRAME");
  EXPECT_EQ(run.var("ZOLKA.LASTMSG"), "2085 2 2085 TFRAME FAILED");

  // When the frame itself refuses a call, only LASTRC carries the negative code; LASTCC and LASTAC
  // are 0.
  run = run_frame("r = TFRAME(1)\n");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "-1");
  EXPECT_EQ(run.var("ZOLKA.LASTCC"), "0");
  EXPECT_EQ(run.var("ZOLKA.LASTAC"), "0");

  run = run_frame("r = TFRAME('none', 1)\n");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "-99");
}

TEST(Frame, NotConnectedComesAfterTheArguments) {
  fixture_connection = 0;
  // With no connection both calls must fail, but differently: only the call with good arguments
  // gets as far as the connection check.
  ScriptRun run = run_frame("a = TFRAME(0, 0)\nb = TFRAME('', 0)\n");
  EXPECT_EQ(run.var("A"), "-98 0 0 TFRAME Not Connected to a QM");
  EXPECT_EQ(run.var("B"), "-3 0 0 TFRAME Zero first");
  fixture_connection = 7;
}

TEST(Frame, StatusVariablesAreSetSymbolically) {
  fixture_connection = 7;
  // The tail of a Rexx compound variable is substituted, so with LASTRC holding OTHER the status
  // lands in ZOLKA.OTHER.
  ScriptRun run = run_frame("LASTRC = 'OTHER'\nr = TFRAME(0, 0)\n");
  EXPECT_EQ(run.var("ZOLKA.OTHER"), "0");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "<unset>");
}

TEST(Frame, ResultLongerThanTheInterpreterBufferArrivesWhole) {
  fixture_connection = 7;
  ScriptRun run = run_frame("r = TFRAME('long', 0)\nn = length(r)\n");
  EXPECT_EQ(run.var("N"), "590");
  EXPECT_EQ(run.var("R").substr(0, 8), "LONGTEXT");
}

TEST(Frame, TraceLinesOfTheFrameAndOfStackAndSet) {
  fixture_connection = 7;
  ScriptRun run = run_frame("ZOLKATRACE = 'TFR SK'\nr = TFRAME(0, 0)\n", true);
  // The number after each slash is the length of the value set, for example 15 for "0 0 0 TFRAME
  // OK". The status variables are set before the frame reports that it leaves.
  const std::vector<std::string> expected = {
      "Entering Tframe ",
      "Entering stack_and_set ",
      "rc 1 ZOLKA.LASTRC-> 0/1",
      "rc 1 ZOLKA.LASTCC-> 0/1",
      "rc 1 ZOLKA.LASTAC-> 0/1",
      "rc 1 ZOLKA.LASTOP-> TFRAME/6",
      "rc 1 ZOLKA.LASTMSG-> 0 0 0 TFRAME OK/15",
      "Leaving stack_and_set ",
      "Leaving Tframe ",
  };
  EXPECT_EQ(run.lines(), expected);
}

}  // namespace
}  // namespace zolka_test
