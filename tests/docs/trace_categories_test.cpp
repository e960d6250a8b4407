// The trace categories of the reference page against the package's real
// trace: each documented category switches on lines of its own, and all of
// them together switch on exactly as many lines as "*" does, so no category
// the package uses is missing from the page.
#include <gtest/gtest.h>

#include <string>

#include "reference.h"
#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

// Work that passes through every part of the package, ending with the
// package unloaded and loaded again.  The message carries an identifier of
// its own: the record dumps show identifiers byte for byte, and one the
// queue manager generates holds a newline byte now and then, which would
// add a line to one run and not to the other.
constexpr char kWork[] =
    "call ZOLKACONS\n"
    "call ZOLKACONN 'TEST.QM'\n"
    "od.ON = 'Q1'\n"
    "call ZOLKAOPEN 'od.', KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_BROWSE + KXOO_INQUIRE +,\n"
    "  KXOO_SET, 'H', 'OOD.'\n"
    "M.1 = 'abc'; M.0 = 3; MD.MSGID = 'TRACED'\n"
    "pmo.OPT = KXPMO_SYNCPOINT\n"
    "call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
    "call ZOLKACMIT\n"
    "B.0 = 10; call ZOLKABROWSE H, 'B.'\n"
    "G.0 = 10; gmo.OPT = KXGMO_SYNCPOINT\n"
    "call ZOLKAGET H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
    "call ZOLKABACK\n"
    "call ZOLKAINQ H, KXIA_CURRENT_Q_DEPTH, 'D'\n"
    "call ZOLKASET H, KXIA_INHIBIT_PUT, KXQA_PUT_ALLOWED\n"
    "call ZOLKACLOSE H, KXCO_NONE\n"
    "call ZOLKADISC\n"
    "X.1 = 'DLH ' || int(1) || int(2053) || copies(' ', 96) || int(546) || int(819) ||,\n"
    "  copies(' ', 8) || int(0) || copies(' ', 44) || 'data'; X.0 = length(X.1)\n"
    "call ZOLKAHXT 'X.', 'HX.'\n"
    "E.1 = int(KXCFT_EVENT) || int(36) || int(1) || int(KXCMD_PERFM_EVENT) || int(1) ||,\n"
    "  int(KXCFC_LAST) || int(1) || int(KXRC_Q_FULL) || int(1) || int(KXCFT_INTEGER) ||,\n"
    "  int(16) || int(KXIA_CURRENT_Q_DEPTH) || int(5); E.0 = length(E.1)\n"
    "call ZOLKAEVENT 'E.', 'EV.'\n"
    "call ZOLKATM 'TMC    2' || left('Q1', 724), 'TM.'\n"
    "call ZOLKATERM\n"
    "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
    "call ZOLKAINIT\n"
    "exit\n"
    "int: return reverse(d2c(arg(1), 4))\n";

class TraceCategories : public ::testing::Test {
 protected:
  void SetUp() override { qm_.define("Q1"); }
  size_t traced_lines(const std::string& categories) {
    ScriptRun run = run_with_package("ZOLKATRACE = '" + categories + "'\n" + kWork, true);
    EXPECT_EQ(run.start_rc, 0) << run.output;
    return run.lines().size();
  }
  ScratchQueueManager qm_{"TEST.QM"};
};

TEST_F(TraceCategories, EachDocumentedCategoryTraces) {
  for (const zolka_docs::TraceCategory& category : zolka_docs::trace_categories()) {
    EXPECT_GT(traced_lines(category.name), 0u) << category.name;
  }
}

TEST_F(TraceCategories, TogetherTheyTraceWhatAStarTraces) {
  std::string all;
  for (const zolka_docs::TraceCategory& category : zolka_docs::trace_categories()) {
    all += std::string(category.name) + " ";
  }
  const size_t everything = traced_lines("*");
  EXPECT_GT(everything, 100u);
  EXPECT_EQ(traced_lines(all), everything);
  EXPECT_EQ(traced_lines(""), 0u);
}

}  // namespace
}  // namespace zolka_test
