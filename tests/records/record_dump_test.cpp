// The record dumps: exact lines for every form of field.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/records/record_access.h"

namespace zolka_test {
namespace {

// Checks the exact text that the record dumps write. A test fills a record with its kx_init
// function, in one case plants edge values, and hands the bytes to dump_lines, which embeds them
// as a hexadecimal literal in a one-line script calling TDUMP. That script runs with the trace
// captured, and the trace comes back split into lines for comparison. An expected line holds a
// label, the value, and the same value in hexadecimal between angle brackets; an empty line ends
// each dump.
std::vector<std::string> dump_lines(const char* kind, const std::string& record) {
  ScriptRun run =
      run_records(std::string("call TDUMP '") + kind + "', " + hex_literal(record) + "\n", true);
  EXPECT_EQ(run.start_rc, 0);
  return run.lines();
}

std::string nuls(size_t n) {
  return std::string(n, '\0');
}
// One digit stands for each NUL byte, not two, because the dumps print a byte in hexadecimal
// without zero padding: 48 NULs give 48 zeros.
std::string zeros(size_t n) {
  return std::string(n, '0');
}

TEST(RecordDump, InitialObjectDescriptor) {
  KXOD od;
  kx_init_od(&od);
  const std::vector<std::string> expected = {
      "KXOD Structid        :OD   <4f442020> ",
      "     Version         :1 <1> ",
      "     ObjectType      :1 <1> ",
      "     ObjectName      :" + nuls(48) + " <" + zeros(48) + "> ",
      "     ObjectQMgrName  :" + nuls(48) + " <" + zeros(48) + "> ",
      "     DynamicQName    :AKX.*" + nuls(43) + " <414b582e2a" + zeros(43) + "> ",
      "     AlternateUserId :" + nuls(12) + " <" + zeros(12) + "> ",
      "",
  };
  EXPECT_EQ(dump_lines("OD", bytes_of(od)), expected);
}

struct DumpShape {
  const char* kind;
  std::string record;
  std::string first_line;
  std::string second_line;
  size_t lines;  // the empty line included
};

TEST(RecordDump, FirstLinesAndLengthOfEachRecord) {
  KXMD md;
  kx_init_md(&md);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  const DumpShape shapes[] = {
      {"MD", bytes_of(md), "KXMD  Structid        :MD   <4d442020> ",
       "      Version         :1 <1> ", 25},
      {"PMO", bytes_of(pmo), "KXPMO Structid        :PMO  <504d4f20> ",
       "      Version         :1 <1> ", 11},
      {"GMO", bytes_of(gmo), "KXGMO Structid        :GMO  <474d4f20> ",
       "      Version         :1 <1> ", 8},
  };
  for (const DumpShape& shape : shapes) {
    std::vector<std::string> lines = dump_lines(shape.kind, shape.record);
    // Must stop the test on a mismatch, since the lines below index into the vector. The 25 for MD
    // is 24 field lines plus the closing empty one.
    ASSERT_EQ(lines.size(), shape.lines) << shape.kind;
    EXPECT_EQ(lines[0], shape.first_line);
    EXPECT_EQ(lines[1], shape.second_line);
    EXPECT_EQ(lines.back(), "");
  }
}

TEST(RecordDump, MessageDescriptorFieldForms) {
  KXMD md;
  kx_init_md(&md);
  md.Report = 2147483647;
  md.Feedback = static_cast<KXLONG>(0x80000000u);
  // The literal is split because a hexadecimal escape swallows every hex digit after it, so an A
  // directly behind \x80 would join the escape.
  std::memcpy(md.Format,
              "\x80"
              "A",
              2);
  md.MsgId[0] = 0x80;
  // 0x0b prints as a lone b, so after 0x80 the dump reads 80b.
  md.MsgId[1] = 0x0a + 1;
  md.AccountingToken[31] = 0xff;
  md.ApplIdentityData[0] = static_cast<KXCHAR>(0xff);
  std::memcpy(md.PutTime,
              "1200\x7f"
              "999",
              8);
  std::vector<std::string> lines = dump_lines("MD", bytes_of(md));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], "      Report          :2147483647 <7fffffff> ");
  EXPECT_EQ(lines[4], "      Expiry          :-1 <ffffffff> ");
  EXPECT_EQ(lines[5], "      Feedback        :-2147483648 <80000000> ");
  EXPECT_EQ(lines[6], "      Encoding        :546 <222> ");
  // A character byte of 0x80 shows sign-extended; the same byte in MsgId plainly.
  EXPECT_EQ(lines[8],
            "      Format          :\x80"
            "A" +
                nuls(6) + " <ff8041" + zeros(6) + "> ");
  EXPECT_EQ(lines[11], "      MsgId           :\x80\x0b" + nuls(22) + " <80b" + zeros(22) + "> ");
  EXPECT_EQ(lines[17], "      AccountingToken :" + nuls(31) + "\xff <" + zeros(31) + "ff> ");
  // The same 0xff that shows as ff in AccountingToken shows as ffff here, because this field holds
  // character bytes, which are widened with their sign.
  EXPECT_EQ(lines[18], "      ApplIdentityData:\xff" + nuls(31) + " <ffff" + zeros(31) + "> ");
  EXPECT_EQ(lines[22],
            "      PutTime         :1200\x7f"
            "999 <313230307f393939> ");
  EXPECT_EQ(lines[23], "      ApplOriginData  :" + nuls(4) + " <0000> ");
}

}  // namespace
}  // namespace zolka_test
