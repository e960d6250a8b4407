// connect_test.cpp: connecting, disconnecting and the names of queue managers.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "engine/names.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using ConnectTest = QmTest;
using EmbeddedConnectTest = SqliteQmTest;

TEST_P(ConnectTest, ConnectsAndDisconnects) {
  KXHCONN h = 0;
  ASSERT_EQ(connect(&h), kOk);
  EXPECT_NE(h, 0);
  Codes c{};
  KXDISC(&h, &c.cc, &c.reason);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(h, 0);
  // The handle is already disconnected here, so it is taken off the fixture's list as well.
  connections_.clear();
}

TEST_P(ConnectTest, UnknownOrImpossibleNamesAreNameErrors) {
  // Besides a name that merely does not exist, these try path steps, both plain and
  // percent-encoded, which must not lead to another directory.
  for (const char* name : {"NOPE", "../QM1", "QM1/..", "a b", "%2E%2E", ".."}) {
    // Starts out nonzero so that the check below proves the failed connect cleared it.
    KXHCONN h = 77;
    EXPECT_EQ(connect(&h, name), failed(KXRC_Q_MGR_NAME_ERROR)) << name;
    EXPECT_EQ(h, 0) << name;
  }
}

TEST_P(ConnectTest, TrailingBlanksAreNotPartOfTheName) {
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, "QM1     "), kOk);
}

TEST_P(ConnectTest, NameOfFortyEightBytesWithoutTerminatorIsReadNoFurther) {
  // 48 name bytes followed by bytes that must not be read as part of it.
  char name[64];
  // All 64 bytes are Q with no NUL. The connect succeeds only once a queue manager named with
  // exactly 48 of them exists, so a longer read would not find it.
  std::memset(name, 'Q', sizeof name);
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, name), failed(KXRC_Q_MGR_NAME_ERROR));
  ASSERT_TRUE(create_qmgr(std::string(48, 'Q'), "").ok);
  EXPECT_EQ(connect(&h, name), kOk);
}

TEST_P(ConnectTest, BlankNameMeansTheDefaultQueueManager) {
  KXHCONN h = 0;
  // No default has been set yet, so a blank name finds nothing. Once there is one, blanks and a
  // null pointer both lead to it.
  EXPECT_EQ(connect(&h, ""), failed(KXRC_Q_MGR_NAME_ERROR));
  EXPECT_EQ(connect(&h, "    "), failed(KXRC_Q_MGR_NAME_ERROR));
  ASSERT_TRUE(admin::set_default_qmgr("QM1").ok);
  EXPECT_EQ(connect(&h, "   "), kOk);
  EXPECT_EQ(connect(&h, nullptr), kOk);
}

TEST_F(EmbeddedConnectTest, UnusableStoreIsNotAvailable) {
  ASSERT_TRUE(create_qmgr("BROKEN", "").ok);
  std::string db = qmgr_path(home_, "BROKEN") + "/store.db";
  {
    // Opening for writing empties the store first, so nothing of the real database remains. The
    // queue manager's name is still found, which is why the reason differs from that of an unknown
    // name.
    FILE* f = std::fopen(db.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a database at all, just some text of enough length", f);
    std::fclose(f);
  }
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, "BROKEN"), failed(KXRC_Q_MGR_NOT_AVAILABLE));
}

TEST_P(ConnectTest, StaleAndForeignHandlesAreRefused) {
  KXHCONN h = connect_ok();
  // KXDISC sets the handle it is given to 0, so a copy is needed to try the old value again.
  KXHCONN stale = h;
  Codes c{};
  KXDISC(&h, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  connections_.clear();
  KXDISC(&stale, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_HCONN_ERROR));
  KXCMIT(stale, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_HCONN_ERROR));
  KXHOBJ o = 0;
  EXPECT_EQ(open(stale, "Q1", KXOO_OUTPUT, &o), failed(KXRC_HCONN_ERROR));
}

// Encoded names must contain no slash and not start with a dot, and decoding must give back the
// very same bytes, including control and non-ASCII ones.
TEST(QmgrNames, EncodingKeepsEveryNameInsideItsDirectory) {
  for (std::string name : std::vector<std::string>{"QM1", "a/b", "..", ".hidden", "x%41", "A.B",
                                                   std::string("\x01\xff", 2)}) {
    std::string dir = encode_qmgr_dir(name);
    EXPECT_EQ(dir.find('/'), std::string::npos) << name;
    EXPECT_NE(dir.front(), '.') << name;
    std::string back;
    ASSERT_TRUE(decode_qmgr_dir(dir, &back)) << name;
    EXPECT_EQ(back, name);
  }
  // A percent sign in a name has to be encoded too; otherwise a name that looks like an encoded
  // one could share a directory with the name it decodes to.
  EXPECT_NE(encode_qmgr_dir("a%2Fb"), encode_qmgr_dir("a/b"));
}

KXQM_ON_EVERY_STORE(ConnectTest);

}  // namespace
}  // namespace kxqm::test
