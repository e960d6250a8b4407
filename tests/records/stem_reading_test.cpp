// Building records from stems: which variables count as present, how each
// kind of value is converted, and the object descriptor's plain-name route.
#include <gtest/gtest.h>

#include "tests/records/record_access.h"

namespace zolka_test {
namespace {

struct ReadCase {
  const char* setup;  // REXX that sets (or leaves unset) OD.OT
  int32_t object_type;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.setup;
}

class ReadingRule : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingRule, DecidesPresenceAndReadsTheNumber) {
  KXOD od = made_from<KXOD>("OD", GetParam().setup, "'OD.'");
  EXPECT_EQ(od.ObjectType, GetParam().object_type) << GetParam().setup;
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReadingRule,
    ::testing::Values(ReadCase{"", 1},                       // never set
                      ReadCase{"OD.OT = ''", 1},             // empty counts as absent
                      ReadCase{"OD.OT = 'od.ot'", 1},        // its own name, any case
                      ReadCase{"OD.OT = 'Od.Ot7'", 1},       // begins with its own name
                      ReadCase{"OD.OT = 'OD.O'", 0},         // shorter than the name: present
                      ReadCase{"OD.OT = 'abc'", 0},          // no digits
                      ReadCase{"OD.OT = ' 5x'", 5},          // white space, digits, rest ignored
                      ReadCase{"OD.OT = '09'x || '+7'", 7},  // tab and sign
                      ReadCase{"OD.OT = '-1'", -1},
                      ReadCase{"OD.OT = '4294967295'", -1},  // 32-bit wrap-around
                      ReadCase{"OD.OT = '4294967298'", 2},
                      ReadCase{"OD.OT = '0x10'", 0},  // no hexadecimal
                      // The interpreter flags truncation once a value fills the whole
                      // 600-byte buffer: 599 bytes are read, 600 count as absent.
                      ReadCase{"OD.OT = copies(' ', 598) || '9'", 9},
                      ReadCase{"OD.OT = copies(' ', 599) || '9'", 1}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

TEST(StemReading, EmptyStemsGiveTheInitialRecords) {
  KXOD od;
  kx_init_od(&od);
  KXMD md;
  kx_init_md(&md);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  EXPECT_EQ(bytes_of(made_from<KXOD>("OD", "", "'OD.'")), bytes_of(od));
  EXPECT_EQ(bytes_of(made_from<KXMD>("MD", "", "'MD.'")), bytes_of(md));
  EXPECT_EQ(bytes_of(made_from<KXPMO>("PMO", "", "'PMO.'")), bytes_of(pmo));
  EXPECT_EQ(bytes_of(made_from<KXGMO>("GMO", "", "'GMO.'")), bytes_of(gmo));
  // The values a script depends on, spelled out.
  EXPECT_EQ(field(od.DynamicQName), padded("AKX.*", 48));
  EXPECT_EQ(md.MsgType, 8);
  EXPECT_EQ(md.Expiry, -1);
  EXPECT_EQ(md.Encoding, 546);
  EXPECT_EQ(md.Priority, -1);
  EXPECT_EQ(md.Persistence, 2);
  EXPECT_EQ(pmo.Timeout, -1);
  EXPECT_EQ(gmo.WaitInterval, 0);
}

TEST(StemReading, DynamicNameIsReadFromDqmNotDqn) {
  KXOD od = made_from<KXOD>("OD", "OD.DQM = 'AB'; OD.DQN = 'IGNORED.*'", "'OD.'");
  EXPECT_EQ(field(od.DynamicQName), padded("AB", 48));  // nothing left of AKX.*
  od = made_from<KXOD>("OD", "OD.DQN = 'IGNORED.*'", "'OD.'");
  EXPECT_EQ(field(od.DynamicQName), padded("AKX.*", 48));
}

struct TextCase {
  const char* setup;
  std::string expected;
};

TEST(StemReading, TextIsCutAtTheWidthAndAtANul) {
  const TextCase cases[] = {
      {"OD.ON = copies('N', 48) || copies('x', 12)", std::string(48, 'N')},
      {"OD.ON = 'AB' || '00'x || 'CD'", padded("AB", 48)},
      {"OD.ON = 'Mixed.Case  '", padded("Mixed.Case  ", 48)},  // trailing blanks kept
      {"OD.AUID = 'user_name_long'", "user_name_lo"},
  };
  for (const TextCase& c : cases) {
    KXOD od = made_from<KXOD>("OD", c.setup, "'OD.'");
    const std::string got =
        c.expected.size() == 12 ? field(od.AlternateUserId) : field(od.ObjectName);
    EXPECT_EQ(got, c.expected) << c.setup;
  }
  KXMD md = made_from<KXMD>("MD", "MD.FORM = 'ABCDEFGHIJ'", "'MD.'");
  EXPECT_EQ(field(md.Format), "ABCDEFGH");
  KXGMO gmo = made_from<KXGMO>("GMO", "GMO.RQN = copies('R', 50)", "'GMO.'");
  EXPECT_EQ(field(gmo.ResolvedQName), std::string(48, 'R'));
}

TEST(StemReading, BytesTakeExactlyTheWidthNulsIncluded) {
  KXMD md = made_from<KXMD>("MD",
                            "MD.MSGID = 'ABC'\n"
                            "MD.CID = copies('C', 24) || 'DEFGHI'\n"
                            "MD.AT = '00'x || 'T' || 'ff80'x\n"
                            "MD.AID = '00'x || copies('I', 40)\n"
                            "MD.AOD = '00000000'x\n",
                            "'MD.'");
  EXPECT_EQ(field(md.MsgId), padded("ABC", 24));
  EXPECT_EQ(field(md.CorrelId), std::string(24, 'C'));
  EXPECT_EQ(field(md.AccountingToken), padded(std::string("\0T\xff\x80", 4), 32));
  EXPECT_EQ(field(md.ApplIdentityData), std::string(1, '\0') + std::string(31, 'I'));
  EXPECT_EQ(field(md.ApplOriginData), std::string(4, '\0'));
}

TEST(StemReading, NumbersOfTheMessageDescriptorAndOptions) {
  KXMD md = made_from<KXMD>("MD", "MD.EXP = ''; MD.PRI = '4294967295'; MD.ENC = 273", "'MD.'");
  EXPECT_EQ(md.Expiry, -1);
  EXPECT_EQ(md.Priority, -1);
  EXPECT_EQ(md.Encoding, 273);
  md = made_from<KXMD>("MD", "MD.EXP = '0'", "'MD.'");
  EXPECT_EQ(md.Expiry, 0);
  KXPMO pmo = made_from<KXPMO>("PMO", "PMO.CON = '7'; PMO.TIME = ''", "'PMO.'");
  EXPECT_EQ(pmo.Context, 7);
  EXPECT_EQ(pmo.Timeout, -1);
  pmo = made_from<KXPMO>("PMO", "PMO.CON = 'abc'; PMO.IDC = 3; PMO.RQMN = 'QM'", "'PMO.'");
  EXPECT_EQ(pmo.Context, 0);
  EXPECT_EQ(pmo.InvalidDestCount, 3);
  EXPECT_EQ(field(pmo.ResolvedQMgrName), padded("QM", 48));
  KXGMO gmo = made_from<KXGMO>("GMO", "GMO.WAIT = '-1'; GMO.OPT = 8288", "'GMO.'");
  EXPECT_EQ(gmo.WaitInterval, -1);
  EXPECT_EQ(gmo.Options, 8288);
  EXPECT_EQ(gmo.Signal1, 0);
  EXPECT_EQ(gmo.Signal2, 0);
}

TEST(StemReading, StemNameIsUsedAsGivenUpToAFirstNul) {
  // No period is added: the variables are PXOPT and so on.
  KXPMO pmo = made_from<KXPMO>("PMO", "PXOPT = 4; PMO.OPT = 9", "'PX'");
  EXPECT_EQ(pmo.Options, 4);
  pmo = made_from<KXPMO>("PMO", "PMO.OPT = 9", "'PMO.' || '00'x || 'junk'");
  EXPECT_EQ(pmo.Options, 9);
  // Lower case in the stem name reaches the same variables.
  pmo = made_from<KXPMO>("PMO", "PMO.OPT = 6", "'pmo.'");
  EXPECT_EQ(pmo.Options, 6);
}

TEST(StemReading, StemNamesLongerThanTheNameBuffer) {
  const std::string stem = "stem = copies('S', 700) || '.'\n";
  KXPMO pmo = made_from<KXPMO>("PMO",
                               stem +
                                   "call value stem || 'TIME', 5\n"
                                   "call value stem || 'RQN', 'LONG.Q'",
                               "stem");
  EXPECT_EQ(pmo.Timeout, 5);
  EXPECT_EQ(field(pmo.ResolvedQName), padded("LONG.Q", 48));
  // A long name can never match a value of at most 600 bytes: an unset
  // variable there is refused by the interpreter flag alone.
  KXMD md = made_from<KXMD>("MD", stem, "stem");
  KXMD initial;
  kx_init_md(&initial);
  EXPECT_EQ(bytes_of(md), bytes_of(initial));
}

TEST(StemReading, PlainNameIsTheQueueName) {
  const TextCase cases[] = {
      {"'ORDERS.IN'", padded("ORDERS.IN", 48)},
      {"'orders.in  '", padded("orders.in  ", 48)},              // case and blanks kept
      {"'ORDERS.IN' || '00'x || '.'", padded("ORDERS.IN", 48)},  // the text ends at the NUL
      {"copies('Q', 48)", std::string(48, 'Q')},
      {"copies('Q', 60)", std::string(48, 'Q')},  // never past the field
      {"''", padded("", 48)},                     // nothing to end in a period
  };
  for (const TextCase& c : cases) {
    // Variables that a stem route would read are set, and must be ignored.
    KXOD od = made_from<KXOD>("OD", "ORDERS.INOT = 5; ORDERS.INDQM = 'X'", c.setup);
    EXPECT_EQ(od.ObjectType, 1) << c.setup;
    EXPECT_EQ(field(od.ObjectName), c.expected) << c.setup;
    EXPECT_EQ(field(od.DynamicQName), padded("AKX.*", 48)) << c.setup;
    EXPECT_EQ(field(od.ObjectQMgrName), std::string(48, '\0')) << c.setup;
  }
}

}  // namespace
}  // namespace zolka_test
