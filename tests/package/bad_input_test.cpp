// Hostile input at every entry point: names with path separators, quotes
// and NUL bytes, texts of 10 KB, numbers out of range, negative lengths,
// selectors out of range.  Each gets a clear result and changes nothing it
// should not: no variable written, no message put or taken.
#include <gtest/gtest.h>

#include <regex>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    qm_.define("Q1");
    // One message that nothing below may take away.
    ScriptRun run = run_with_package(std::string(kOpen) +
                                     "M.1 = 'precious'; M.0 = 8\n"
                                     "call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
                                     "call ZOLKADISC\n");
    ASSERT_EQ(run.var("ZOLKA.LASTRC"), "0");
  }

  // The depth of Q1, from a connection of its own.
  std::string depth() {
    ScriptRun run = run_with_package(std::string(kOpen) +
                                     "call ZOLKAINQ H, KXIA_CURRENT_Q_DEPTH, 'DEPTH'\n"
                                     "call ZOLKADISC\n");
    return run.var("DEPTH");
  }

  static constexpr char kOpen[] =
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_INQUIRE + KXOO_SET, 'H', "
      "'OD.'\n";
  ScratchQueueManager qm_{"TEST.QM"};
};

struct Case {
  const char* setup;     // REXX run before the call (after connecting and opening)
  const char* call;      // the call whose result is R
  const char* expected;  // a regular expression for R
};

TEST_F(BadInput, EveryEntryPointAnswersClearlyAndChangesNothing) {
  const Case cases[] = {
      // Queue-manager names.
      {"call ZOLKADISC", "ZOLKACONN('../../etc/passwd')", "2058 2 2058 ZOLKACONN .* FAILED .*"},
      {"call ZOLKADISC", "ZOLKACONN('/tmp')", "2058 2 2058 ZOLKACONN /tmp FAILED .*"},
      {"call ZOLKADISC", "ZOLKACONN(\"it's\")", "2058 2 2058 ZOLKACONN it's FAILED .*"},
      {"call ZOLKADISC", "ZOLKACONN('%2e%2e')", "2058 2 2058 ZOLKACONN %2e%2e FAILED .*"},
      {"call ZOLKADISC", "ZOLKACONN(copies('x', 10240))", "-4 0 0 ZOLKACONN QM name too long"},
      // Object names and descriptor stems.
      {"", "ZOLKAOPEN('../Q1', KXOO_OUTPUT, 'H2', 'O2.')", "2085 2 2085 ZOLKAOPEN FAILED"},
      {"", "ZOLKAOPEN(\"Q'1\", KXOO_OUTPUT, 'H2', 'O2.')", "2085 2 2085 ZOLKAOPEN FAILED"},
      // A name ends at its first NUL, as everywhere in the client interface.
      {"", "ZOLKAOPEN('00'x || 'Q1', KXOO_OUTPUT, 'H2', 'O2.')",
       "20[0-9][0-9] 2 20[0-9][0-9] ZOLKAOPEN FAILED"},
      {"", "ZOLKAOPEN(copies('Q', 10240), KXOO_OUTPUT, 'H2', 'O2.')",
       "-11 0 0 ZOLKAOPEN Object name too long"},
      {"", "ZOLKAOPEN(copies('S', 10240) || '.', KXOO_OUTPUT, 'H2', 'O2.')",
       "20[0-9][0-9] 2 20[0-9][0-9] ZOLKAOPEN FAILED"},
      {"OD2.ON = copies('Q', 10240)", "ZOLKAOPEN('OD2.', KXOO_OUTPUT, 'H2', 'O2.')",
       "2085 2 2085 ZOLKAOPEN FAILED"},
      {"", "ZOLKAOPEN('Q1', 99999999999, 'H2', 'O2.')", "2046 2 2046 ZOLKAOPEN FAILED"},
      // Handles.
      {"", "ZOLKACLOSE('99999999999999999999', 0)", "-6 0 0 ZOLKACLOSE Handle out of range"},
      {"", "ZOLKACLOSE('-2147483648', 0)", "-6 0 0 ZOLKACLOSE Handle out of range"},
      {"", "ZOLKACLOSE('4294967298', 0)", "-7 0 0 ZOLKACLOSE Invalid handle"},
      {"", "ZOLKACLOSE(copies('9', 10240), 0)", "-6 0 0 ZOLKACLOSE Handle out of range"},
      // Lengths.
      {"M.1 = 'abc'; M.0 = -5", "ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')",
       "-16 0 0 ZOLKAPUT Data length 4294967291 exceeds the data \\(3 bytes\\) "},
      {"M.1 = 'abc'; M.0 = copies('9', 10240)", "ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')",
       "0 0 0 ZOLKAPUT OK"},  // an unreadable length counts as 0: an empty message
      {"G.0 = 0", "ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')",
       "2080 2 2080 ZOLKAGET FAILED"},
      // Selectors and settings.
      {"", "ZOLKAINQ(H, -1, 'V')", "-9 0 0 ZOLKAINQ Attribute out of valid range"},
      {"", "ZOLKAINQ(H, 4294967295, 'V')", "-9 0 0 ZOLKAINQ Attribute out of valid range"},
      {"", "ZOLKAINQ(H, 2147483647, 'V')", "-9 0 0 ZOLKAINQ Attribute out of valid range"},
      {"", "ZOLKASET(H, -7, 1)", "-9 0 0 ZOLKASET Attribute out of valid range"},
      {"", "ZOLKASET(H, KXIA_CURRENT_Q_DEPTH, 5)", "2067 2 2067 ZOLKASET FAILED"},
      {"", "ZOLKASET(H, KXIA_INHIBIT_GET, 4294967295)",
       "20[0-9][0-9] 2 20[0-9][0-9] ZOLKASET FAILED"},
      // Stem names that are no valid symbols: the variables are refused, not mistaken.
      {"", "ZOLKAINQ(H, KXIA_CURRENT_Q_DEPTH, \"A'B\")", "0 0 0 ZOLKAINQ OK"},
      {"", "ZOLKAINQ(H, KXIA_CURRENT_Q_DEPTH, 'A/B')", "0 0 0 ZOLKAINQ OK"},
      {"", "ZOLKAINQ(H, KXIA_CURRENT_Q_DEPTH, copies('V', 10240))", "0 0 0 ZOLKAINQ OK"},
      {"", "ZOLKABROWSE(H, \"D'.\")", "20[0-9][0-9] 2 20[0-9][0-9] ZOLKABROWSE FAILED"},
      // Decoders with hostile stems and data.
      {"M.0 = 10240; M.1 = copies('DLH ', 2560)", "ZOLKAHXT('M.', copies('O', 10240) || '.')",
       "0 0 0 ZOLKAHXT OK"},
      {"M.0 = -1; M.1 = 'XQH '", "ZOLKAHXT('M.', 'O.')", "-8 0 0 ZOLKAHXT Cannot locate Header"},
      {"", "ZOLKATM(copies('x', 10240), 'T.')", "-12 0 0 ZOLKATM Unknown Header"},
  };
  for (const Case& c : cases) {
    ScriptRun run =
        run_with_package(std::string(kOpen) + c.setup + "\nr = " + c.call + "\ncall ZOLKADISC\n");
    EXPECT_EQ(run.start_rc, 0) << c.call;
    EXPECT_TRUE(std::regex_match(run.var("R"), std::regex(c.expected)))
        << c.call << " gave " << run.var("R");
    EXPECT_EQ(run.var("H2"), "<unset>") << c.call;
  }
  // The precious message is still there; the one addition is the empty
  // message put with an unreadable length.
  EXPECT_EQ(depth(), "2");
}

}  // namespace
}  // namespace zolka_test
