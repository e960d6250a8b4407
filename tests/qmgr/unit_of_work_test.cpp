// unit_of_work_test.cpp: units of work at and past what the embedded
// store keeps in a session and on its live board, and the commit mark that
// its caches of rows rest on.
//
// A unit of work on the embedded store is held in the session and on the
// live board until it outgrows one of their limits; then it goes on as
// rows of the database.  Each limit is met in a unit that stays at it and
// in one that goes one past, which must then have spilled to rows, and
// both must commit and back out exactly: every message put in the order it
// was put, every message got gone or back with its backout count raised,
// every depth right meanwhile and after.  A unit larger than all the
// limits at once runs on both stores.
#include "store/sqlite/unit_of_work.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/names.h"
#include "engine/process_identity.h"
#include "qm_fixture.h"
#include "store/sql/message_state.h"
#include "store/sqlite/db.h"
#include "store/sqlite/live_board.h"
#include "store/store_dir.h"

namespace kxqm::test {
namespace {

using sqlite::UnitOfWork;

// One step of a unit of work: a put of size bytes on queue number queue,
// or (queue kUnitGet) a get from the source queue.
struct UnitStep {
  int queue;
  std::size_t size;
};
constexpr int kUnitGet = -1;
constexpr const char* kUnitSource = "SOURCE";

std::string unit_queue(int i) {
  return "UNIT.Q" + std::to_string(i);
}

// A message of the unit: its queue, its number there, padded to size.
std::string unit_message(int queue, std::size_t index, std::size_t size) {
  std::string data = "q" + std::to_string(queue) + "-" + std::to_string(index) + "-";
  if (data.size() < size) data.append(size - data.size(), 'x');
  return data;
}

// A message's queue and number, as a failure shows it.
std::vector<std::string> unit_labels(const std::vector<std::string>& messages) {
  std::vector<std::string> labels;
  for (const std::string& m : messages) labels.push_back(m.substr(0, m.find('-', m.find('-') + 1)));
  return labels;
}

std::string unit_source_message(int i) {
  return "source-" + std::to_string(i);
}

// The steps of a unit: the first put, then gets, then the other puts over
// the queues in turn.  A put before the gets and more after them show
// that a unit keeps its messages in the order put when gets make it spill.
std::vector<UnitStep> unit_steps(int queues, int puts, std::size_t size, int gets) {
  std::vector<UnitStep> steps;
  if (puts > 0) steps.push_back({0, size});
  for (int g = 0; g < gets; ++g) steps.push_back({kUnitGet, 0});
  for (int p = 1; p < puts; ++p) steps.push_back({p % queues, size});
  return steps;
}

class UnitShapeTest : public QmBase {
 protected:
  std::string store_file() const {
    return qmgr_path(home_, "QM1") + "/" + sqlite::Database::kFileName;
  }

  // Rows of the embedded store that units of work hold (put or got
  // pending), read from its file.
  int pending_rows() const {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(store_file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM messages WHERE state <> ?1", -1, &st,
                             nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, sql::value_of(sql::MessageState::kAvailable));
        if (sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int(st, 0);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
  }

  // Defines the unit's queues and the source queue, and puts sources
  // messages there, committed, through connection loader.
  void prepare(KXHCONN loader, int queues, int sources) {
    for (int i = 0; i < queues; ++i) define(unit_queue(i));
    define(kUnitSource);
    KXHOBJ source = open_ok(loader, kUnitSource, KXOO_OUTPUT);
    for (int i = 0; i < sources; ++i) ASSERT_EQ(put(loader, source, unit_source_message(i)), kOk);
    queues_ = queues;
    sources_ = sources;
  }

  // Runs the steps under syncpoint on hconn, checking each call and the
  // depths the unit leaves meanwhile.
  void run_unit(KXHCONN hconn, const std::vector<UnitStep>& steps) {
    std::vector<KXHOBJ> out;
    for (int i = 0; i < queues_; ++i) out.push_back(open_ok(hconn, unit_queue(i), KXOO_OUTPUT));
    KXHOBJ source = open_ok(hconn, kUnitSource, KXOO_INPUT_SHARED);
    put_ = std::vector<std::vector<std::string>>(static_cast<std::size_t>(queues_));
    got_ = 0;
    for (const UnitStep& s : steps) {
      if (s.queue == kUnitGet) {
        Got g = get(hconn, source, KXGMO_SYNCPOINT);
        ASSERT_EQ(g.codes, kOk) << "get " << got_;
        ASSERT_EQ(g.data, unit_source_message(got_));
        ++got_;
        continue;
      }
      auto& on_queue = put_[static_cast<std::size_t>(s.queue)];
      on_queue.push_back(unit_message(s.queue, on_queue.size(), s.size));
      ASSERT_EQ(
          put(hconn, out[static_cast<std::size_t>(s.queue)], on_queue.back(), KXPMO_SYNCPOINT), kOk)
          << "put " << on_queue.size() << " on " << unit_queue(s.queue);
    }
    for (int i = 0; i < queues_; ++i)
      EXPECT_EQ(depth(hconn, unit_queue(i)),
                static_cast<KXLONG>(put_[static_cast<std::size_t>(i)].size()))
          << unit_queue(i);
    EXPECT_EQ(depth(hconn, kUnitSource), sources_ - got_);
  }

  // Ends the unit on hconn and checks every queue's depth and contents.
  void end_unit_and_check(KXHCONN hconn, bool commit) {
    Codes c{};
    if (commit)
      KXCMIT(hconn, &c.cc, &c.reason);
    else
      KXBACK(hconn, &c.cc, &c.reason);
    ASSERT_EQ(c, kOk);
    for (int i = 0; i < queues_; ++i) {
      SCOPED_TRACE(unit_queue(i));
      const std::vector<std::string> expected =
          commit ? put_[static_cast<std::size_t>(i)] : std::vector<std::string>{};
      EXPECT_EQ(depth(hconn, unit_queue(i)), static_cast<KXLONG>(expected.size()));
      std::vector<std::string> found;
      for (const Got& g : drain(hconn, unit_queue(i))) found.push_back(g.data);
      EXPECT_EQ(unit_labels(found), unit_labels(expected));
      EXPECT_TRUE(found == expected) << "the contents differ";
    }
    const int first_left = commit ? got_ : 0;
    EXPECT_EQ(depth(hconn, kUnitSource), sources_ - first_left);
    const std::vector<Got> left = drain(hconn, kUnitSource);
    ASSERT_EQ(left.size(), static_cast<std::size_t>(sources_ - first_left));
    for (std::size_t i = 0; i < left.size(); ++i) {
      const int n = first_left + static_cast<int>(i);
      EXPECT_EQ(left[i].data, unit_source_message(n));
      EXPECT_EQ(left[i].md.BackoutCount, n < got_ ? 1 : 0) << n;
    }
  }

  int queues_ = 0;
  int sources_ = 0;
  std::vector<std::vector<std::string>> put_;  // by queue, in the order put
  int got_ = 0;
};

// The other connections of the store's slots on the live board, taken as
// connections of this process would take them, so that the next
// connection finds free_slots left.
class SlotFiller {
 public:
  SlotFiller(const std::string& qmgr_dir, int free_slots) {
    StoreStatus status = StoreStatus::kOk;
    std::string problem;
    StoreDir dir;
    if (!StoreDir::open(qmgr_dir, &dir, &status, &problem)) return;
    board_ = LiveBoard::open(dir, &status, &problem);
    if (!board_) return;
    LiveBoard::Lock lock(*board_);
    for (std::int64_t id = 1000000;; ++id) {
      const int slot = board_->attach(id, current_process());
      if (slot == LiveBoard::kNoSlot) break;
      taken_.push_back(slot);
    }
    for (int i = 0; i < free_slots && !taken_.empty(); ++i) {
      board_->detach(taken_.back());
      taken_.pop_back();
    }
  }
  ~SlotFiller() { release(); }
  bool ok() const { return board_ != nullptr; }
  void release() {
    if (!board_) return;
    LiveBoard::Lock lock(*board_);
    for (int slot : taken_) board_->detach(slot);
    taken_.clear();
  }

 private:
  std::unique_ptr<LiveBoard> board_;
  std::vector<int> taken_;
};

// One limit of the session or the board: the unit that stays at it (past
// false) or goes one past, given the size of a message's descriptor as
// the store keeps it.  The limit of slots is met by the connection of the
// unit, which takes the last slot or finds none.
struct BoardLimit {
  const char* name;
  std::vector<UnitStep> (*steps)(bool past, std::size_t descriptor);
  bool of_slots = false;
};
void PrintTo(const BoardLimit& limit, std::ostream* os) {
  *os << limit.name;
}

const BoardLimit kBoardLimits[] = {
    {"queues_per_slot",
     [](bool past, std::size_t) {
       const int queues = LiveBoard::kQueuesPerSlot + (past ? 1 : 0);
       return unit_steps(queues, queues, 20, 0);
     }},
    {"claims_per_slot",
     [](bool past, std::size_t) {
       return unit_steps(1, 3, 20, LiveBoard::kClaimsPerSlot + (past ? 1 : 0));
     }},
    {"slots", [](bool, std::size_t) { return unit_steps(2, 3, 20, 2); }, true},
    {"held_bytes",
     [](bool past, std::size_t descriptor) {
       // Sixteen puts fill the session's bytes to the last; the last one is
       // a byte longer past the limit.
       constexpr std::size_t kPuts = 16;
       std::vector<UnitStep> steps =
           unit_steps(2, kPuts, UnitOfWork::kHeldBytes / kPuts - descriptor, 1);
       if (past) ++steps.back().size;
       return steps;
     }},
    {"held_puts",
     [](bool past, std::size_t) {
       return unit_steps(1, static_cast<int>(UnitOfWork::kHeldPuts) + (past ? 1 : 0), 10, 1);
     }},
};

class BoardLimitTest : public UnitShapeTest,
                       public ::testing::WithParamInterface<std::tuple<BoardLimit, bool, bool>> {
 protected:
  std::string stores() const override { return "sqlite"; }

  // The size of a message's descriptor as the store keeps it, from a
  // message put and got again on Q1.
  std::size_t descriptor_size(KXHCONN hconn) {
    KXHOBJ q = open_ok(hconn, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
    EXPECT_EQ(put(hconn, q, "measure"), kOk);
    std::size_t size = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store_file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT length(descriptor) FROM messages", -1, &st, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        size = static_cast<std::size_t>(sqlite3_column_int64(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    EXPECT_EQ(get(hconn, q).codes, kOk);
    EXPECT_GT(size, 0u);
    return size;
  }
};

TEST_P(BoardLimitTest, TheUnitSpillsToRowsOnlyPastTheLimitAndEndsExactly) {
  const auto& [limit, past, commit] = GetParam();
  KXHCONN loader = connect_ok();
  const std::vector<UnitStep> steps = limit.steps(past, descriptor_size(loader));
  int queues = 0;
  int gets = 0;
  for (const UnitStep& s : steps) {
    queues = std::max(queues, s.queue + 1);
    gets += s.queue == kUnitGet ? 1 : 0;
  }
  prepare(loader, queues, gets + 2);
  std::unique_ptr<SlotFiller> others;
  if (limit.of_slots) {
    others = std::make_unique<SlotFiller>(qmgr_path(home_, "QM1"), past ? 0 : 1);
    ASSERT_TRUE(others->ok());
  }
  KXHCONN unit = connect_ok();
  run_unit(unit, steps);
  if (past)
    EXPECT_GT(pending_rows(), 0) << "one past the limit, the unit keeps its work as rows";
  else
    EXPECT_EQ(pending_rows(), 0) << "at the limit, the unit keeps its work off the database";
  end_unit_and_check(unit, commit);
  EXPECT_EQ(pending_rows(), 0);
  if (others) others->release();
}

std::string board_limit_name(
    const ::testing::TestParamInfo<std::tuple<BoardLimit, bool, bool>>& info) {
  const auto& [limit, past, commit] = info.param;
  return std::string(limit.name) + (past ? "_one_past" : "_at_limit") +
         (commit ? "_commit" : "_backout");
}

INSTANTIATE_TEST_SUITE_P(Limits, BoardLimitTest,
                         ::testing::Combine(::testing::ValuesIn(kBoardLimits), ::testing::Bool(),
                                            ::testing::Bool()),
                         board_limit_name);

// A unit larger than the board and the session in every way at once, on
// both stores: more queues, gets, puts and bytes than they hold.
class LargeUnitTest : public UnitShapeTest,
                      public ::testing::WithParamInterface<std::tuple<std::string, bool>> {
 protected:
  std::string stores() const override { return std::get<0>(GetParam()); }
};

TEST_P(LargeUnitTest, AUnitLargerThanTheBoardCommitsAndBacksOutExactly) {
  const bool commit = std::get<1>(GetParam());
  const int queues = LiveBoard::kQueuesPerSlot + 2;
  const int gets = LiveBoard::kClaimsPerSlot + 8;
  const int puts = static_cast<int>(UnitOfWork::kHeldPuts) + 100;
  const std::size_t size = UnitOfWork::kHeldBytes / UnitOfWork::kHeldPuts;  // more bytes too
  KXHCONN loader = connect_ok();
  prepare(loader, queues, gets + 5);
  KXHCONN unit = connect_ok();
  run_unit(unit, unit_steps(queues, puts, size, gets));
  end_unit_and_check(unit, commit);
}

std::string large_unit_name(const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) ? "_commit" : "_backout");
}

INSTANTIATE_TEST_SUITE_P(Store, LargeUnitTest,
                         ::testing::Combine(::testing::Values("sqlite", "postgresql"),
                                            ::testing::Bool()),
                         large_unit_name);

// The commit mark of the embedded store, as another connection's session
// sees it: it moves when a connection commits something, and not for what
// writes nothing (a read, an empty commit or backout, work held in the
// session).  The queue rows known by commit mark and the read-ahead of
// gets rest on this.
using CommitMarkTest = SqliteQmTest;

TEST_F(CommitMarkTest, MovesOnlyWhenAnotherConnectionCommitsAWrite) {
  KXHCONN other = connect_ok();
  KXHOBJ q1 = open_ok(other, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED | KXOO_BROWSE);
  define("EMPTY");
  KXHOBJ empty = open_ok(other, "EMPTY", KXOO_INPUT_SHARED);
  StoreStatus status = StoreStatus::kOk;
  std::string problem;
  StoreDir dir;
  ASSERT_TRUE(StoreDir::open(qmgr_path(home_, "QM1"), &dir, &status, &problem)) << problem;
  std::unique_ptr<sqlite::Database> observer =
      sqlite::Database::open(dir, false, &status, &problem);
  ASSERT_NE(observer, nullptr) << problem;
  observer->run("SELECT count(*) FROM queues").next();  // maps the log's index
  auto commit = [&] {
    Codes c{};
    KXCMIT(other, &c.cc, &c.reason);
    EXPECT_EQ(c, kOk);
  };
  auto backout = [&] {
    Codes c{};
    KXBACK(other, &c.cc, &c.reason);
    EXPECT_EQ(c, kOk);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  const Step steps[] = {
      {"a put outside units of work", [&] { EXPECT_EQ(put(other, q1, "one"), kOk); }, true},
      {"a browse", [&] { EXPECT_EQ(get(other, q1, KXGMO_BROWSE_FIRST).data, "one"); }, false},
      {"a get that finds nothing",
       [&] { EXPECT_EQ(get(other, empty).codes, failed(KXRC_NO_MSG_AVAILABLE)); }, false},
      {"a backout of nothing", backout, false},
      {"a commit of nothing", commit, false},
      {"a put held in the unit of work",
       [&] { EXPECT_EQ(put(other, q1, "two", KXPMO_SYNCPOINT), kOk); }, false},
      {"its commit", commit, true},
      {"a get claimed for the unit of work",
       [&] { EXPECT_EQ(get(other, q1, KXGMO_SYNCPOINT).data, "one"); }, false},
      {"its commit", commit, true},
      {"a get outside units of work", [&] { EXPECT_EQ(get(other, q1).data, "two"); }, true},
  };
  sqlite::Database::CommitMark before = observer->commit_mark();
  ASSERT_TRUE(before.valid);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    const sqlite::Database::CommitMark after = observer->commit_mark();
    ASSERT_TRUE(after.valid);
    EXPECT_EQ(!(after == before), s.moves);
    before = after;
  }
}

}  // namespace
}  // namespace kxqm::test
