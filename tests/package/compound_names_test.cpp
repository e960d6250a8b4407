// The package's symbolic requests name the same variables as the
// interpreter's own: each name of the table is fetched and set both ways in
// real scripts, and the flags, the values and the variables they leave must
// agree.  Tail values stay within 256 bytes here, where the interpreter's
// symbolic requests on compound names are sound.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/rexx_host.h"
#include "tests/package/variable_fixtures.h"

namespace zolka_test {
namespace {

// Runs a table of variable names through two external functions, TPOOL and TSYM, and expects the
// same outcome from both. Each row becomes one parameter of both tests: its setup prepares the
// variables, then its name expression is evaluated and passed on. Requests that read are compared
// inside a single script, while SET is compared across two scripts, because it changes the
// variables under comparison.
struct NameCase {
  const char* label;
  const char* setup;  // REXX run before the request
  const char* name;   // a REXX expression giving the name
};

// The names are REXX expressions, so a literal needs its own quotes inside the C string. In
// long_set_tail_symbol the symbol of 250 L's is given the value 'p', and md.t with t = 'p' sets
// the same compound variable that the long name must then find. In two_parts_of_128 the tail is
// 128 + 1 + 127 = 256 bytes, the period between the parts included.
const NameCase kNames[] = {
    {"simple_unset", "", "'msgid'"},
    {"simple_set", "msgid = 'v1'", "'msgid'"},
    {"stem_only", "md.x = 1", "'md.'"},
    {"stem_with_default", "md. = 'all'", "'md.'"},
    {"tail_set", "t = 'abc'; md.t = 'own'", "'md.t'"},
    {"tail_unset", "md.T = 'own'", "'md.t'"},
    {"tail_value_of_256", "t = copies('x', 256); md.t = 'own'", "'md.t'"},
    {"tail_value_of_200_unset_compound", "t = copies('x', 200)", "'md.t'"},
    {"long_unset_tail_symbol", "", "'md.' || copies('L', 250)"},
    {"long_set_tail_symbol", "call value copies('L', 250), 'p'; t = 'p'; md.t = 'own'",
     "'md.' || copies('L', 250)"},
    {"two_tail_symbols", "a = 'p'; b = 'q'; md.a.b = 'two'", "'md.a.b'"},
    {"set_and_unset_parts", "a = 'p'", "'md.a.b.c'"},
    {"two_parts_of_128", "a = copies('p', 128); b = copies('q', 127); md.a.b = 'w'", "'md.a.b'"},
    {"constant_part", "md.1 = 'one'", "'md.1'"},
    {"lowercase_constant_part", "md.1E3 = 'k'", "'md.1e3'"},
    {"constant_then_symbol", "a = 'p'; md.1a.a = 'mixed'", "'md.1a.a'"},
    {"lowercase_tail_value", "t = 'Low'; md.t = 'own'", "'md.t'"},
    {"mixed_case_stem", "md.T = 'own'", "'Md.T'"},
    {"empty_first_part", "x = 'p'", "'md..x'"},
    {"empty_last_part", "x = 'p'", "'md.x.'"},
    {"two_empty_parts", "md.. = 'dots'", "'md..'"},
    {"three_empty_parts", "", "'md...'"},
    {"tail_value_with_period", "t = 'p.q'; md.t = 'dotted'", "'md.t'"},
    {"tail_value_with_blank", "t = 'a b'; md.t = 'spaced'", "'md.t'"},
    {"tail_value_with_nul", "t = 'a' || '00'x", "'md.t'"},
    {"tail_value_empty", "t = ''; md.t = 'empty'", "'md.t'"},
    {"two_empty_values", "a = ''; b = ''", "'md.a.b'"},
    {"tail_symbol_named_as_stem", "md = 'z'; md.md = 'own'", "'md.md'"},
    {"special_characters", "!b = 'z'", "'_a.!b.#@$'"},
    {"stem_default_unset_compound", "md. = 'dflt'", "'md.t'"},
    {"stem_default_own_value", "md. = 'dflt'; t = 'q'; md.t = 'own'", "'md.t'"},
    {"stem_default_dropped_compound", "md. = 'dflt'; md.T = 1; drop md.T", "'md.t'"},
    {"stem_default_never_set_dropped", "md. = 'dflt'; drop md.T", "'md.t'"},
    {"value_longer_than_the_buffer", "md.T = copies('z', 700)", "'md.t'"},
    {"digit_stem", "x = 'p'", "'1n.x'"},
    {"empty_stem", "x = 'p'", "'.x'"},
    {"invalid_tail_character", "a = 'p'", "'md.a-b'"},
    {"blank_in_tail", "", "'md.a b'"},
    {"blank_tail", "", "'md. '"},
    {"invalid_stem_character", "x = 'p'", "'m+d.x'"},
    {"empty_name", "", "''"},
    {"exponent_with_sign", "", "'md.1e+3'"},
    {"nul_in_tail", "", "'md.x' || '00'x"},
    {"high_byte_in_tail", "", "'md.x' || 'ff'x"},
    {"nul_in_simple_symbol", "", "'ms' || '00'x || 'g'"},
};

class CompoundNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CompoundNames, FetchGivesTheInterpretersAnswer) {
  register_variable_fixtures();
  const NameCase& c = GetParam();
  ScriptRun run = run_rexx(std::string(c.setup) + "\nname = " + c.name +
                           "\n"
                           "pool_fetch = TPOOL('FETCH', name); own_fetch = TSYM('FETCH', name)\n"
                           "pool_alloc = TPOOL('ALLOC', name); own_alloc = TSYM('ALLOC', name)\n");
  // Must stop the test here: a variable that was not set reads as "<unset>", so a script that
  // failed to start could make both sides agree.
  ASSERT_EQ(run.start_rc, 0) << run.result;
  EXPECT_EQ(run.var("POOL_FETCH"), run.var("OWN_FETCH"));
  EXPECT_EQ(run.var("POOL_ALLOC"), run.var("OWN_ALLOC"));
}

// Each function gets a fresh script with the same head, so neither sees what the other wrote. Both
// put their result in r, so it stands under the same name on both sides when the variables are
// compared.
TEST_P(CompoundNames, SetChangesTheVariablesTheInterpreterWould) {
  register_variable_fixtures();
  const NameCase& c = GetParam();
  const std::string head = std::string(c.setup) + "\nname = " + c.name + "\n";
  // Nine bytes with a NUL in the fourth place, so a side that cut the value there would leave a
  // different variable.
  const std::string value = "'new' || '00'x || 'value'";
  ScriptRun pool = run_rexx(head + "r = TPOOL('SET', name, " + value + ")\n");
  ScriptRun own = run_rexx(head + "r = TSYM('SET', name, " + value + ")\n");
  ASSERT_EQ(pool.start_rc, 0) << pool.result;
  ASSERT_EQ(own.start_rc, 0) << own.result;
  EXPECT_EQ(pool.variables, own.variables);
}

// gtest takes the label as part of the test name, so a new row needs a unique one made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variables, CompoundNames, ::testing::ValuesIn(kNames),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace zolka_test
