// board_damage_test.cpp: the boards of an embedded store are files that
// every process of the queue manager (and every member of a group's
// share) may write.  A board with counts out of bounds, one cut short
// under a running process, and a queue manager damaged in any way are met
// with reason codes, never a crash: each test damages real files of a
// real queue manager, with real worker processes where one must be
// running.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/names.h"
#include "kxqm/kxqm_runner.h"
#include "process_util.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// Where the live board keeps what the tests spoil: its header's count of
// slots in use, and the first slot's fields (the header is 112 bytes, a
// slot 528).
constexpr off_t kSlotsUsed = 96;
constexpr off_t kFirstSlot = 112;
constexpr off_t kFirstBootId = kFirstSlot + 24;
constexpr off_t kFirstHost = kFirstSlot + 64;
constexpr off_t kFirstReserved = kFirstSlot + 136 + 8;
constexpr off_t kFirstClaimCount = kFirstSlot + 264;

void write_board_at(const std::string& path, off_t offset, const void* bytes, std::size_t n) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(pwrite(fd, bytes, n, offset), static_cast<ssize_t>(n));
  close(fd);
}

void write_board_int32(const std::string& path, off_t offset, std::int32_t value) {
  write_board_at(path, offset, &value, sizeof value);
}

std::string board_test_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class BoardDamageTest : public SqliteQmTest, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }
  std::string qm_dir(const char* qmgr = "QM1") const { return qmgr_path(home_, qmgr); }
  std::string live() const { return qm_dir() + "/live"; }
  std::string wake() const { return qm_dir() + "/wake"; }

  // Whether a getter of this machine sleeps on the wake board's slot of
  // queue Q1.
  bool someone_waits_on_q1() {
    std::unique_ptr<admin::QmgrAdmin> qm;
    if (!admin::QmgrAdmin::open("QM1", &qm).ok) return false;
    QueueDefinition q;
    if (!qm->find_queue("Q1", &q).ok) return false;
    std::uint32_t waiters = 0;
    int fd = ::open(wake().c_str(), O_RDONLY);
    const off_t at = static_cast<off_t>(static_cast<std::uint64_t>(q.id) % 256) * 8 + 4;
    const bool read = fd >= 0 && pread(fd, &waiters, sizeof waiters, at) == sizeof waiters;
    if (fd >= 0) close(fd);
    return read && waiters != 0;
  }

  // A put and a get on QM1 by a new connection.
  void expect_usable(const std::string& data) {
    KXHCONN h = connect_ok();
    KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
    EXPECT_EQ(put(h, q, data), kOk);
    Got g = get(h, q);
    EXPECT_EQ(g.codes, kOk);
    EXPECT_EQ(g.data, data);
  }
};

struct BoardSpoil {
  const char* what;
  std::function<void(const std::string& live)> spoil;
};

std::vector<BoardSpoil> board_count_spoils() {
  return {
      {"slots in use 100000",
       [](const std::string& l) { write_board_int32(l, kSlotsUsed, 100000); }},
      {"slots in use -5", [](const std::string& l) { write_board_int32(l, kSlotsUsed, -5); }},
      {"slots in use INT_MAX",
       [](const std::string& l) { write_board_int32(l, kSlotsUsed, INT_MAX); }},
      {"claims of a slot 1000000",
       [](const std::string& l) { write_board_int32(l, kFirstClaimCount, 1000000); }},
      {"claims of a slot -7",
       [](const std::string& l) { write_board_int32(l, kFirstClaimCount, -7); }},
      {"places reserved INT_MAX and unsettled INT_MIN",
       [](const std::string& l) {
         const std::int32_t counts[] = {INT_MAX, INT_MIN};
         write_board_at(l, kFirstReserved, counts, sizeof counts);
       }},
      {"a slot's identity without its ending NUL",
       [](const std::string& l) {
         const std::string full(112, 'x');
         write_board_at(l, kFirstBootId, full.data(), full.size());
         write_board_at(l, kFirstHost, full.data(), 72);
       }},
  };
}

// Before, the first of these made every caller read past the board:
// 'kxqm show' and every connect died of SIGSEGV, and so did 'kxqm delete
// --force'.  BoardSpoil while nothing uses the board, it is put right when
// next opened; spoiled under a connection, its counts are bounded.
TEST_F(BoardDamageTest, CountsOutOfBoundsAreNeverFollowed) {
  for (const BoardSpoil& c : board_count_spoils()) {
    SCOPED_TRACE(c.what);
    {
      KXHCONN h = connect_ok();
      KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED | KXOO_INQUIRE);
      ASSERT_EQ(put(h, q, "before", KXPMO_SYNCPOINT), kOk);
      c.spoil(live());
      // Whatever they answer, they answer.
      put(h, q, "under", KXPMO_SYNCPOINT);
      get(h, q, KXGMO_SYNCPOINT);
      depth(h, "Q1");
      KXLONG cc, reason;
      KXBACK(h, &cc, &reason);
      KXDISC(&h, &cc, &reason);
      connections_.pop_back();
    }
    c.spoil(live());
    CommandRun shown = kxqm({"show", "QM1"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    c.spoil(live());
    expect_usable(c.what);
  }
}

// A damaged queue manager can always be deleted by force: its store is not
// even opened.
TEST_F(BoardDamageTest, DeleteByForceRemovesAQueueManagerDamagedInAnyWay) {
  const std::string outside = home_ + "/outside";
  const BoardSpoil cases[] = {
      {"store.db overwritten",
       [](const std::string& l) {
         const std::string dir = l.substr(0, l.rfind('/'));
         std::ofstream(dir + "/store.db", std::ios::binary | std::ios::trunc)
             << std::string(4096, '\x5a');
       }},
      {"live cut to ten bytes",
       [](const std::string& l) { ASSERT_EQ(truncate(l.c_str(), 10), 0); }},
      {"live with 100000 slots in use",
       [](const std::string& l) { write_board_int32(l, kSlotsUsed, 100000); }},
      {"live a link to a file outside",
       [&](const std::string& l) {
         std::filesystem::remove(l);
         ASSERT_EQ(symlink(outside.c_str(), l.c_str()), 0);
       }},
      {"wake a directory",
       [](const std::string& l) {
         const std::string w = l.substr(0, l.rfind('/')) + "/wake";
         std::filesystem::remove(w);
         ASSERT_EQ(mkdir(w.c_str(), 0700), 0);
       }},
  };
  for (const BoardSpoil& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(outside) << "outside";
    ASSERT_TRUE(create_qmgr("DOOMED").ok);
    {
      KXHCONN h = connect_ok("DOOMED");  // the board and the log exist
      KXLONG cc, reason;
      KXDISC(&h, &cc, &reason);
      connections_.pop_back();
    }
    c.spoil(qm_dir("DOOMED") + "/live");
    CommandRun deleted = kxqm({"delete", "DOOMED", "--force"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_FALSE(std::filesystem::exists(qm_dir("DOOMED")));
    EXPECT_EQ(board_test_text(outside), "outside");
  }
}

struct CutBoard {
  const char* board;
  // Cuts the file short under the worker.
  std::function<void(const std::string& path)> cut;
};

// A getter waits on Q1 when a board is cut short.  Before, it died of
// SIGBUS; now its get fails with a reason code, and the queue manager is
// usable afterwards.
TEST_F(BoardDamageTest, AWaitingGetterSurvivesABoardCutShort) {
  auto to_nothing = [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); };
  auto to_a_page = [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 100), 0); };
  const CutBoard cases[] = {
      {"wake", to_nothing},
      {"live", to_nothing},
      {"live", to_a_page},
  };
  for (const CutBoard& c : cases) {
    SCOPED_TRACE(c.board);
    Worker w = start_worker({"await", "QM1", "Q1", "60000"});
    ASSERT_EQ(read_line(w, 30000), "waiting");
    ASSERT_TRUE(eventually([&] { return someone_waits_on_q1(); }));
    c.cut(qm_dir() + "/" + c.board);
    EXPECT_EQ(read_line(w, 30000), "reason " + std::to_string(KXRC_RESOURCE_PROBLEM));
    EXPECT_EQ(wait_worker(w), 0);
    expect_usable(std::string("after ") + c.board);
  }
}

struct LostUnit {
  const char* what;
  // Whether another process opens the store (and sets the board up
  // afresh) before the holder commits.
  bool taken_meanwhile;
};

// A unit of work holds a message claimed on the live board when the board
// is cut short.  Its claim is gone: another getter may take the message
// meanwhile, so the unit's commit must not go through as if nothing had
// happened.  It answers KXRC_BACKED_OUT, as after a crash, and the message
// is delivered once.
TEST_F(BoardDamageTest, AUnitWhoseBoardWasLostIsBackedOut) {
  const LostUnit cases[] = {
      {"the holder meets the cut board itself", false},
      {"another process set the board up afresh first", true},
  };
  for (const LostUnit& c : cases) {
    SCOPED_TRACE(c.what);
    {
      KXHCONN h = connect_ok();
      ASSERT_EQ(put(h, open_ok(h, "Q1", KXOO_OUTPUT), "precious"), kOk);
    }
    const std::string go = home_ + "/go";
    std::filesystem::remove(go);
    Worker w = start_worker({"hold-commit", "QM1", "Q1", go});
    ASSERT_EQ(read_line(w, 30000), "held precious");
    ASSERT_EQ(truncate(live().c_str(), 0), 0);
    if (c.taken_meanwhile) {
      // This connect sets the board up afresh: the holder's mapping still
      // works, and shows the new board.
      KXHCONN other = connect_ok();
      KXHOBJ q = open_ok(other, "Q1", KXOO_INPUT_SHARED);
      Got g = get(other, q, KXGMO_SYNCPOINT);
      EXPECT_EQ(g.codes, kOk);
      EXPECT_EQ(g.data, "precious");
      KXLONG cc, reason;
      KXCMIT(other, &cc, &reason);
      EXPECT_EQ(reason, KXRC_NONE);
    }
    std::ofstream(go).flush();
    EXPECT_EQ(read_line(w, 30000), "commit " + std::to_string(KXRC_BACKED_OUT));
    EXPECT_EQ(wait_worker(w), 0);
    KXHCONN after = connect_ok();
    KXHOBJ q = open_ok(after, "Q1", KXOO_INPUT_SHARED);
    if (!c.taken_meanwhile) {
      Got g = get(after, q);
      EXPECT_EQ(g.codes, kOk);
      EXPECT_EQ(g.data, "precious");
      EXPECT_EQ(g.md.BackoutCount, 1);
    }
    EXPECT_EQ(get(after, q).codes, failed(KXRC_NO_MSG_AVAILABLE));
    expect_usable(c.what);
  }
}

}  // namespace
}  // namespace kxqm::test
