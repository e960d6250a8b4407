// The trace switch: which lines ZOLKATRACE lets through.
#include <gtest/gtest.h>

#include "tests/harness/rexx_host.h"
#include "tests/package/variable_fixtures.h"

namespace zolka_test {
namespace {

// Runs a get_var0 fixture (category GV), ZOLKACONS (INIT) and ZOLKACONN
// (CONN) under the given ZOLKATRACE assignment and returns the output lines.
std::vector<std::string> traced_lines(const std::string& assignment) {
  // TGETV0 must be known to the interpreter before the script below calls it.
  register_variable_fixtures();
  // The assignment comes first, so the switch is already set when the first traced call runs. An
  // empty assignment leaves ZOLKATRACE unset.
  ScriptRun run = run_with_package(assignment +
                                       "\nM.0 = 1\nr = TGETV0('M.')\ncall ZOLKACONS\n"
                                       "call ZOLKACONN 'QM'\n",
                                   true);
  return run.lines();
}

// Compares whole lines, so the trailing blank in "Entering ZOLKAconn " counts.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Trace, UnsetControlVariableTracesNothing) {
  EXPECT_TRUE(traced_lines("").empty());
}

TEST(Trace, StarTracesEveryCategory) {
  // The star is found although another character stands before it.
  auto lines = traced_lines("ZOLKATRACE = 'x*'");
  EXPECT_TRUE(has_line(lines, "Entering get_var0 for M."));
  EXPECT_TRUE(has_line(lines, "Entering ZOLKAcons"));
  EXPECT_TRUE(has_line(lines, "Entering ZOLKAconn "));
  EXPECT_TRUE(has_line(lines, "Entering stack_and_set "));
}

TEST(Trace, NamedCategoriesOnly) {
  auto lines = traced_lines("ZOLKATRACE = 'CONN GV'");
  EXPECT_TRUE(has_line(lines, "Entering get_var0 for M."));
  EXPECT_TRUE(has_line(lines, "Entering ZOLKAconn "));
  // ZOLKACONS still runs here; its line is missing because INIT is not named.
  EXPECT_FALSE(has_line(lines, "Entering ZOLKAcons"));
  EXPECT_FALSE(has_line(lines, "Entering stack_and_set "));
}

TEST(Trace, CategoriesAreCaseSensitive) {
  EXPECT_TRUE(traced_lines("ZOLKATRACE = 'conn gv'").empty());
}

TEST(Trace, ValueLongerThanTheBufferTracesNothing) {
  // The value has 1 + 130 * 5 = 651 characters, more than the 600-byte buffer. Its start holds
  // both a star and CONN, so a value cut to fit would trace; no output shows it is dropped whole.
  EXPECT_TRUE(traced_lines("ZOLKATRACE = '*' || copies('CONN ', 130)").empty());
}

TEST(Trace, SwitchTakesEffectBetweenCalls) {
  register_variable_fixtures();
  ScriptRun run = run_rexx_capturing(
      "M.0 = 1\nZOLKATRACE = 'GV'\nr = TGETV0('M.')\n"
      "ZOLKATRACE = 'PV'\nr = TGETV0('M.')\n");
  // The three lines (entering, rc, leaving) all come from the first TGETV0. The second runs under
  // PV and adds none, so the switch is read anew for the later call.
  EXPECT_EQ(run.lines().size(), 3u);
}

}  // namespace
}  // namespace zolka_test
