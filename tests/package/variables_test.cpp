// Reading and setting single variables of the calling script.
#include <gtest/gtest.h>

#include "tests/harness/rexx_host.h"
#include "tests/package/variable_fixtures.h"

namespace zolka_test {
namespace {

// Tests that look at the trace lines pass capture as true; the others only read variables back.
ScriptRun run_variables(const std::string& body, bool capture = false) {
  register_variable_fixtures();
  return capture ? run_rexx_capturing(body) : run_rexx(body);
}

struct NumberCase {
  const char* assignment;  // REXX that sets M.0 (or nothing)
  const char* expected;
};

class GetVar0 : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GetVar0, ReadsTheZeroVariableAsANumber) {
  // TGETV0 answers with decimal text, so the expected values are strings as well.
  ScriptRun run = run_variables(std::string(GetParam().assignment) + "\nr = TGETV0('M.')\n");
  ASSERT_EQ(run.start_rc, 0);
  EXPECT_EQ(run.var("R"), GetParam().expected) << GetParam().assignment;
}

// Numbers wrap modulo 2^32: -1 gives 4294967295 and 4294967297 gives 1. Parsing skips leading
// blanks and stops at the first character that is no digit, so '0x10' gives 0. With 590 blanks the
// digit is character 591 and fits the 600-byte buffer; with 600 blanks it is character 601 and the
// result is 0. The empty assignment leaves M.0 unset, which also reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Variables, GetVar0,
    ::testing::Values(NumberCase{"M.0 = '  42abc'", "42"}, NumberCase{"M.0 = -1", "4294967295"},
                      NumberCase{"M.0 = '+7'", "7"}, NumberCase{"M.0 = 'abc'", "0"},
                      NumberCase{"M.0 = ''", "0"}, NumberCase{"", "0"},
                      NumberCase{"M.0 = '4294967297'", "1"}, NumberCase{"M.0 = '0x10'", "0"},
                      NumberCase{"M.0 = copies(' ', 590) || '5'", "5"},
                      NumberCase{"M.0 = copies(' ', 600) || '5'", "0"},
                      NumberCase{"M.0 = '12'; T = 'X'; M.X = 3", "12"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(Variables, GetVar1OfAnUnsetVariableGivesItsOwnName) {
  // The stem is given in lower case, yet the name comes back in upper case with the suffix 1
  // added, five characters in all.
  ScriptRun run = run_variables("r = TGETV1('msg.')\nn = length(r)\n");
  EXPECT_EQ(run.var("R"), "MSG.1");
  EXPECT_EQ(run.var("N"), "5");
}

TEST(Variables, GetVar1KeepsNulBytes) {
  ScriptRun run = run_variables("M.1 = 'ab' || '00'x || 'cd'\nr = TGETV1('M.')\n");
  // The explicit length is needed because a plain literal would end at the NUL.
  EXPECT_EQ(run.var("R"), std::string("ab\0cd", 5));
}

TEST(Variables, PutVar0WritesUnsignedDecimal) {
  ScriptRun run = run_variables("call TPUTV0 'M.', -1\ncall TPUTV0 'N.', 17\n");
  EXPECT_EQ(run.var("M.0"), "4294967295");
  EXPECT_EQ(run.var("N.0"), "17");
}

TEST(Variables, PutVar1SetsBytesWithNulsAndTracesOnlyUpToTheNul) {
  ScriptRun run =
      run_variables("ZOLKATRACE = 'PV'\ncall TPUTV1 'M.', 'ab' || '00'x || 'cdXYZ', 5\n", true);
  // The argument has eight bytes, but the length of 5 leaves XYZ out.
  EXPECT_EQ(run.var("M.1"), std::string("ab\0cd", 5));
  std::vector<std::string> lines = run.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Entering put_var1 for M.");
  // The address differs between runs, so only the text around it is checked.
  EXPECT_EQ(lines[1].rfind("Pointer is 0x", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" Len is 5"), std::string::npos);
  // The 1 is the interpreter's flag for a variable that did not exist before. The text shown stops
  // at the NUL after 2 of the 5 bytes set.
  EXPECT_EQ(lines[2], "rc 1 M.1 ->ab<- 2/5");
  EXPECT_EQ(lines[3], "Leaving put_var1 ");
}

TEST(Variables, PutVarSetsSymbolically) {
  // T is replaced by its value, so the name S.T sets S.TAIL; the variable with the literal tail T
  // stays unset.
  ScriptRun run = run_variables("T = 'TAIL'\ncall TPUTV 'S.T', 'value'\n");
  EXPECT_EQ(run.var("S.TAIL"), "value");
  EXPECT_EQ(run.var("S.T"), "<unset>");
}

TEST(Variables, FetchTraceLines) {
  ScriptRun run = run_variables("M.0 = 42\nZOLKATRACE = 'GV'\nr = TGETV0('M.')\n", true);
  // In 2/600 the value takes 2 bytes of a 600-byte buffer.
  const std::vector<std::string> expected = {"Entering get_var0 for M.", "rc 0 M.0 ->42<- 2/600",
                                             "Leaving get_var0 "};
  EXPECT_EQ(run.lines(), expected);
}

TEST(Variables, NamesLongerThanTheBufferAreBuiltWhole) {
  // A stem name of 1000 characters: the suffixed name is built in storage of
  // its own size and reaches the right variable.
  ScriptRun run = run_variables(
      "stem = copies('A', 1000) || '.'\n"
      "call value stem || '0', 77\n"
      "r = TGETV0(stem)\n"
      "call TPUTV0 stem, 5\n"
      "back = value(stem || '0')\n");
  // The full name has 1002 characters. R checks the package's read against a value set by the
  // interpreter, and BACK checks the package's write the other way round.
  EXPECT_EQ(run.var("R"), "77");
  EXPECT_EQ(run.var("BACK"), "5");
}

}  // namespace
}  // namespace zolka_test
