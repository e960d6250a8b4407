// The converters' trace: entering and leaving lines, one line per variable,
// the dump in its place, and each converter under its own category only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/records/record_access.h"

namespace zolka_test {
namespace {

// Cuts dump_lines lines out, starting at index from, and joins what stands on either side. With 15
// lines, from 6 and 8 dump lines, indexes 0 to 5 and 14 remain. The range is not checked, so
// callers first assert the number of lines.
std::vector<std::string> without_dump(const std::vector<std::string>& lines, size_t from,
                                      size_t dump_lines) {
  std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<long>(from));
  out.insert(out.end(), lines.begin() + static_cast<long>(from + dump_lines), lines.end());
  return out;
}

// rfind with position 0 can match only at the start of a line, so a prefix found further along
// does not count.
size_t count_prefixed(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const auto& line) { return line.rfind(prefix, 0) == 0; }));
}

TEST(ConverterTrace, ObjectDescriptorInput) {
  // OT, ON and OQM get values, while DQM and AUID stay unset: REXX gives an unset variable its own
  // name as value, hence rc 1 and the 6 characters of OD.DQM below. ON is 50 long for a field of
  // 48, and its line still shows all 50.
  ScriptRun run = run_records(
      "OD.OT = 5\nOD.ON = copies('N', 50)\nOD.OQM = ''\nZOLKATRACE = 'MOD'\n"
      "rec = TMAKE('OD', 'OD.')\n",
      true);
  std::vector<std::string> lines = run.lines();
  // Seven trace lines and eight dump lines. The ASSERT also guards the fixed indexes used below.
  ASSERT_EQ(lines.size(), 15u) << run.output;
  // The dump of the finished record stands just before the leaving line.
  EXPECT_EQ(lines[6], "KXOD Structid        :OD   <4f442020> ");
  EXPECT_EQ(lines[8], "     ObjectType      :5 <5> ");
  // The dump fills indexes 6 to 13 and ends with an empty line.
  EXPECT_EQ(lines[13], "");
  const std::vector<std::string> expected = {
      "Entering make_od_from_stem ",
      "rc 0 OD.OT ->5<- 1/600",
      "rc 0 OD.ON ->" + std::string(50, 'N') + "<- 50/48",
      "rc 0 OD.OQM -><- 0/600",
      "rc 1 OD.DQM ->OD.DQM<- 6/600",
      "rc 1 OD.AUID ->OD.AUID<- 7/600",
      "Leaving make_od_from_stem ",
  };
  EXPECT_EQ(without_dump(lines, 6, 8), expected);
}

TEST(ConverterTrace, ObjectDescriptorOutput) {
  KXOD od;
  kx_init_od(&od);
  // An all-blank name shows that trailing blanks are kept: its line below reads 48/48, not 0/0.
  std::memset(od.ObjectName, ' ', 48);
  ScriptRun run = run_records("OUT.OT = 'old'\nZOLKATRACE = 'BOD'\ncall TLAY 'OD', 'OUT.', " +
                                  hex_literal(bytes_of(od)) + "\n",
                              true);
  std::vector<std::string> lines = run.lines();
  // Eight trace lines and eight dump lines; here the dump fills indexes 1 to 8.
  ASSERT_EQ(lines.size(), 16u) << run.output;
  // The dump of the record comes right after the entering line.
  EXPECT_EQ(lines[1], "KXOD Structid        :OD   <4f442020> ");
  EXPECT_EQ(lines[8], "");
  const std::vector<std::string> expected = {
      "Entering make_stem_from_od ",
      "rc 0 OUT.OT ->1<- 1/1",  // replaced: 0; new variables: 1
      "rc 1 OUT.ON ->" + std::string(48, ' ') + "<- 48/48",
      "rc 1 OUT.OQM -><- 0/0",
      "rc 1 OUT.DQN ->AKX.*<- 5/5",
      "rc 1 OUT.AUID -><- 0/0",
      "rc 1 OUT.ZLIST ->AUID ON OQM OT DQN<- 18/18",
      "Leaving make_stem_from_od ",
  };
  EXPECT_EQ(without_dump(lines, 1, 8), expected);
}

TEST(ConverterTrace, PlainNameReadsNothingAndHasNoLeavingLine) {
  // ORDERS.IN has a dot inside but none at the end, and it lands in ObjectName as it stands
  // instead of being read as a stem.
  ScriptRun run = run_records("ZOLKATRACE = 'MOD'\nrec = TMAKE('OD', 'ORDERS.IN')\n", true);
  std::vector<std::string> lines = run.lines();
  // The entering line and the eight dump lines leave no room for a variable line or a leaving
  // line.
  ASSERT_EQ(lines.size(), 9u) << run.output;
  EXPECT_EQ(lines[0], "Entering make_od_from_stem ");
  EXPECT_EQ(lines[1], "KXOD Structid        :OD   <4f442020> ");
  EXPECT_EQ(lines[4].rfind("     ObjectName      :ORDERS.IN", 0), 0u);
  EXPECT_EQ(lines[8], "");
}

TEST(ConverterTrace, MessageDescriptorByteFields) {
  KXMD md;
  kx_init_md(&md);
  // The length is given because the value holds a null byte. All five bytes go into the record,
  // but the trace shows just the AB before the null, as 2/24.
  std::memcpy(md.MsgId, "AB\0CD", 5);
  ScriptRun run = run_records(
      "MD.MSGID = copies('M', 30)\nMD.CID = 'C'\nMD.AID = 'A' || '00'x || 'B'\n"
      "ZOLKATRACE = 'MMD BMD'\nrec = TMAKE('MD', 'MD.')\ncall TLAY 'MD', 'OUT.', " +
          hex_literal(bytes_of(md)) + "\n",
      true);
  // Both converters write into this one list; the prefixes MD. and OUT. tell their lines apart.
  std::vector<std::string> lines = run.lines();
  // Reading: 21 variable lines, none for CID; a byte field shows at most its width.
  EXPECT_EQ(count_prefixed(lines, "rc 0 MD.") + count_prefixed(lines, "rc 1 MD."), 21u);
  // MD.CID was given a value above, so its missing line does not come from the variable being
  // unset.
  EXPECT_EQ(count_prefixed(lines, "rc 0 MD.CID"), 0u);
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("rc 0 MD.MSGID ->" + std::string(24, 'M') + "<- 24/24"));
  EXPECT_TRUE(has("rc 0 MD.AID ->A<- 1/32"));
  EXPECT_TRUE(has("rc 1 MD.EXP ->MD.EXP<- 6/600"));
  // Writing: 23 variable lines; a byte field's length is its full width.
  EXPECT_EQ(count_prefixed(lines, "rc 1 OUT."), 23u);
  EXPECT_TRUE(has("rc 1 OUT.MSGID ->AB<- 2/24"));
  EXPECT_TRUE(has("rc 1 OUT.CID -><- 0/24"));
  EXPECT_TRUE(has("rc 1 OUT.AOD -><- 0/4"));
  // 4294967295 is -1 read as 32 unsigned bits; its ten digits give 10/10.
  EXPECT_TRUE(has("rc 1 OUT.EXP ->4294967295<- 10/10"));
}

TEST(ConverterTrace, RefusedVariablesAreOnlyTraced) {
  KXGMO gmo;
  kx_init_gmo(&gmo);
  // Makes the record laid out differ from the initial one that REC is compared with at the end.
  gmo.WaitInterval = 9;
  ScriptRun run = run_records(
      "ZOLKATRACE = 'MGO BGO'\nrec = TMAKE('GMO', 'NO GOOD.')\ncall TLAY 'GMO', 'NO GOOD.', " +
          hex_literal(bytes_of(gmo)) + "\n",
      true);
  std::vector<std::string> lines = run.lines();
  // Every read and every write is refused as a bad name; each leaves its
  // line, the rest go on, and the record read keeps its initial contents.
  EXPECT_EQ(count_prefixed(lines, "rc 8 NO GOOD."), 3u + 4u) << run.output;
  EXPECT_EQ(lines.back(), "Leaving make_stem_from_go ");
  KXGMO initial;
  kx_init_gmo(&initial);
  // REXX keeps simple variable names in upper case, so the script's rec is looked up as REC.
  EXPECT_EQ(run.var("REC"), bytes_of(initial));
}

// The first letter of category gives the direction, M for reading a stem and B for writing one;
// the test chooses its dump check by it.
struct ConverterCase {
  const char* category;
  const char* call;  // REXX that runs the converter
  const char* entering;
  const char* leaving;
  const char* dump_title;
};

TEST(ConverterTrace, EachConverterTracesUnderItsOwnCategory) {
  KXOD od;
  kx_init_od(&od);
  KXMD md;
  kx_init_md(&md);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  // These strings are named locals because the cases keep only their c_str() pointers, which must
  // stay valid through the loop.
  const std::string lay_od = "call TLAY 'OD', 'S.', " + hex_literal(bytes_of(od));
  const std::string lay_md = "call TLAY 'MD', 'S.', " + hex_literal(bytes_of(md));
  const std::string lay_po = "call TLAY 'PMO', 'S.', " + hex_literal(bytes_of(pmo));
  const std::string lay_go = "call TLAY 'GMO', 'S.', " + hex_literal(bytes_of(gmo));
  const ConverterCase cases[] = {
      {"MOD", "r = TMAKE('OD', 'S.')", "Entering make_od_from_stem ", "Leaving make_od_from_stem ",
       "KXOD "},
      {"BOD", lay_od.c_str(), "Entering make_stem_from_od ", "Leaving make_stem_from_od ", "KXOD "},
      {"MMD", "r = TMAKE('MD', 'S.')", "Entering make_md_from_stem ", "Leaving make_md_from_stem ",
       "KXMD  "},
      {"BMD", lay_md.c_str(), "Entering make_stem_from_md ", "Leaving make_stem_from_md ",
       "KXMD  "},
      {"MPO", "r = TMAKE('PMO', 'S.')", "Entering make_po_from_stem ", "Leaving make_po_from_stem ",
       "KXPMO "},
      {"BPO", lay_po.c_str(), "Entering make_stem_from_po ", "Leaving make_stem_from_po ",
       "KXPMO "},
      {"MGO", "r = TMAKE('GMO', 'S.')", "Entering make_go_from_stem ", "Leaving make_go_from_stem ",
       "KXGMO "},
      {"BGO", lay_go.c_str(), "Entering make_stem_from_go ", "Leaving make_stem_from_go ",
       "KXGMO "},
  };
  for (const ConverterCase& c : cases) {
    std::vector<std::string> lines =
        run_records(std::string("ZOLKATRACE = '") + c.category + "'\n" + c.call + "\n", true)
            .lines();
    // Keeps lines[1] and lines[size - 2] below within the list.
    ASSERT_GE(lines.size(), 4u) << c.category;
    EXPECT_EQ(lines.front(), c.entering);
    EXPECT_EQ(lines.back(), c.leaving);
    const bool input = c.category[0] == 'M';
    // Input: the dump ends just before the leaving line.  Output: it starts
    // right after the entering line.
    if (input) {
      EXPECT_EQ(lines[lines.size() - 2], "") << c.category;
    } else {
      EXPECT_EQ(lines[1].rfind(c.dump_title, 0), 0u) << c.category;
    }
    // One title line means that the record is dumped once, neither missing nor repeated.
    EXPECT_EQ(count_prefixed(lines, c.dump_title), 1u) << c.category;

    // Every other converter's category on: this one writes nothing.
    std::string others;
    // For MOD this builds "BOD MMD BMD MPO BPO MGO BGO ", so the same call runs with the other
    // seven categories on and its own off.
    for (const ConverterCase& o : cases) {
      if (o.category != c.category) others += std::string(o.category) + " ";
    }
    ScriptRun quiet = run_records("ZOLKATRACE = '" + others + "'\n" + c.call + "\n", true);
    EXPECT_EQ(quiet.output, "") << c.category;
  }
}

}  // namespace
}  // namespace zolka_test
