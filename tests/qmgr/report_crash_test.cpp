// report_crash_test.cpp: a process killed between work outside a unit of
// work and the report that work owes (a confirmation of delivery or of
// arrival, an expiration report) leaves both or neither, never the work
// without its report.
//
// The first tests stop the worker inside its report's put for certain: a
// trigger in the store makes every insert of a message on the reply queue
// wait (on a lock the test holds, on PostgreSQL; in a long count, on
// SQLite), and the worker is killed once its work has been written.  The
// last kills a worker at random moments of a loop of reported puts, gets
// and discards, and counts every report against the work the queues show.
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/names.h"
#include "process_util.h"
#include "qm_fixture.h"
#include "server_sql.h"

namespace kxqm::test {
namespace {

// SQL straight on QM1's store, past the queue manager.
class RawStore {
 public:
  RawStore(const std::string& sqlite_path, const std::string& pg_url, const std::string& schema) {
    if (pg_url.empty()) {
      if (sqlite3_open(sqlite_path.c_str(), &db_) == SQLITE_OK) sqlite3_busy_timeout(db_, 60000);
      return;
    }
    server_ = std::make_unique<ServerSql>(pg_url, schema);
  }
  ~RawStore() {
    if (db_ != nullptr) sqlite3_close(db_);
  }
  RawStore(const RawStore&) = delete;
  RawStore& operator=(const RawStore&) = delete;

  bool on_server() const { return server_ != nullptr; }

  // Runs statements; the first column of the first row, "" when none, or
  // "error: ..." when they fail.
  std::string run(const std::string& sql) {
    if (db_ != nullptr) {
      std::string first;
      char* error = nullptr;
      auto keep_first = [](void* out, int columns, char** values, char**) {
        auto* s = static_cast<std::string*>(out);
        if (s->empty() && columns > 0 && values[0] != nullptr) *s = values[0];
        return 0;
      };
      if (sqlite3_exec(db_, sql.c_str(), keep_first, &first, &error) != SQLITE_OK) {
        first = "error: " + std::string(error ? error : "");
        sqlite3_free(error);
      }
      return first;
    }
    return server_->run(sql);
  }

 private:
  sqlite3* db_ = nullptr;
  std::unique_ptr<ServerSql> server_;
};

// The lock a stalled insert waits for on PostgreSQL.
constexpr int kStallLock = 220022;

class ReportCrashTest : public QmTest {
 protected:
  void SetUp() override {
    QmTest::SetUp();
    if (IsSkipped()) return;
    define("WORK", {{QueueInt::kMaxDepth, 100000}});
    define("EXP", {{QueueInt::kMaxDepth, 100000}});
    define("REPLY", {{QueueInt::kMaxDepth, 100000}});
    raw_ = std::make_unique<RawStore>(qmgr_path(home_, "QM1") + "/store.db",
                                      on_server("QM1") ? test_pg_url() : "",
                                      on_server("QM1") ? schemas_.front() : "");
  }

  std::string queue_id(const std::string& name) {
    return raw_->run("SELECT id FROM queues WHERE name = '" + name + "'");
  }
  // Rows of the messages table of a queue in the state given (any: -1).
  int rows_on(const std::string& queue, int state = -1) {
    std::string sql = "SELECT count(*) FROM messages WHERE queue_id = " + queue_id(queue);
    if (state >= 0) sql += " AND state = " + std::to_string(state);
    return std::atoi(raw_->run(sql).c_str());
  }

  // From now on every insert of a message on REPLY waits until the stall
  // is lifted (or its process is gone).
  void stall_replies() {
    const std::string reply = queue_id("REPLY");
    ASSERT_FALSE(reply.empty());
    if (raw_->on_server()) {
      ASSERT_EQ(raw_->run("SELECT pg_advisory_lock(" + std::to_string(kStallLock) + ")"), "");
      ASSERT_EQ(
          raw_->run("CREATE OR REPLACE FUNCTION kx_stall() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$BEGIN PERFORM pg_advisory_xact_lock(" +
                    std::to_string(kStallLock) + "); RETURN NEW; END$$"),
          "");
      ASSERT_EQ(raw_->run("CREATE TRIGGER kx_stall BEFORE INSERT ON messages FOR EACH ROW"
                          " WHEN (NEW.queue_id = " +
                          reply + ") EXECUTE FUNCTION kx_stall()"),
                "");
    } else {
      ASSERT_EQ(raw_->run("CREATE TABLE kx_stall_rows(x INTEGER);"
                          "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n"
                          " WHERE x < 3000) INSERT INTO kx_stall_rows SELECT x FROM n;"
                          "CREATE TRIGGER kx_stall BEFORE INSERT ON messages WHEN NEW.queue_id = " +
                          reply +
                          " BEGIN SELECT count(*) FROM kx_stall_rows a, kx_stall_rows b,"
                          " kx_stall_rows c; END;"),
                "");
    }
  }
  void lift_stall() {
    if (raw_->on_server()) {
      EXPECT_EQ(raw_->run("DROP TRIGGER kx_stall ON messages"), "");
      raw_->run("SELECT pg_advisory_unlock(" + std::to_string(kStallLock) + ")");
    } else {
      EXPECT_EQ(raw_->run("DROP TRIGGER kx_stall; DROP TABLE kx_stall_rows"), "");
    }
  }
  // The server process of a session that waits for the stall, or "".
  std::string stalled_backend() {
    return raw_->run(
        "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND NOT granted AND objid = " +
        std::to_string(kStallLock));
  }

  // Kills the worker once it is inside its report's put (written is true
  // when its work is in the store), and everything of it with it.
  void kill_inside_report(Worker& w, const std::function<bool()>& written) {
    if (raw_->on_server()) {
      std::string backend;
      ASSERT_TRUE(eventually([&] { return !(backend = stalled_backend()).empty(); }))
          << "the report's put never reached the server";
      ASSERT_TRUE(written());
      kill_worker(w);
      // Its server process would go on waiting, and could commit later.
      EXPECT_EQ(raw_->run("SELECT pg_terminate_backend(" + backend + ")"), "t");
      ASSERT_TRUE(eventually([&] {
        return raw_->run("SELECT count(*) FROM pg_stat_activity WHERE pid = " + backend) == "0";
      }));
    } else {
      ASSERT_TRUE(eventually(written)) << "the work never reached the store";
      kill_worker(w);
    }
  }

  // The connections of dead processes, recovered: none but those of this test.
  void wait_for_recovery() {
    ASSERT_TRUE(eventually([&] {
      std::unique_ptr<admin::QmgrAdmin> qm;
      if (!admin::QmgrAdmin::open("QM1", &qm).ok) return false;
      std::vector<ConnectionInfo> connections;
      qm->list_connections(&connections);
      return connections.size() == connections_.size();
    }));
  }

  Codes put_reported(KXHCONN h, const std::string& queue, const std::string& data, KXLONG report,
                     KXLONG expiry = KXEI_UNLIMITED) {
    KXMD md;
    kx_init_md(&md);
    md.Report = report;
    md.Expiry = expiry;
    pad_into_field(md.ReplyToQ, sizeof md.ReplyToQ, "REPLY");
    return put(h, open_ok(h, queue, KXOO_OUTPUT), data, KXPMO_NO_SYNCPOINT, &md);
  }

  std::unique_ptr<RawStore> raw_;
};

struct StalledReport {
  const char* name;
  KXLONG report;    // what the message on WORK asks for; 0: the worker puts it
  bool expires;     // it has expired by the time the worker gets
  KXLONG feedback;  // of the report it owes
};

// The report's put is stalled and the worker killed there: its work is
// backed out with it, and done once more it is reported once.
TEST_P(ReportCrashTest, KilledInsideTheReportsPutLeavesNeitherWorkNorReport) {
  const StalledReport cases[] = {
      {"confirmation of delivery", KXRO_COD_WITH_FULL_DATA, false, KXFB_COD},
      {"confirmation of arrival", 0, false, KXFB_COA},
      {"expiration", KXRO_EXPIRATION_WITH_FULL_DATA, true, KXFB_EXPIRATION},
  };
  for (const StalledReport& c : cases) {
    SCOPED_TRACE(c.name);
    KXHCONN h = connect_ok();
    if (c.report != 0) {
      ASSERT_EQ(put_reported(h, "WORK", "reported", c.report, c.expires ? 1 : KXEI_UNLIMITED), kOk);
      const auto put_at = std::chrono::steady_clock::now();
      if (c.expires) {
        // Expiry counts in tenths of a second from the put.
        ASSERT_TRUE(eventually([&] {
          return std::chrono::steady_clock::now() - put_at > std::chrono::milliseconds(150);
        }));
      }
    }
    stall_replies();
    Worker w = start_worker({"reported", "QM1", c.report != 0 ? "get" : "put", "WORK", "REPLY"});
    kill_inside_report(
        w, [&] { return c.report != 0 ? rows_on("WORK", 0) == 0 : rows_on("WORK") == 1; });
    lift_stall();
    wait_for_recovery();
    EXPECT_EQ(depth(h, "REPLY"), 0);
    EXPECT_EQ(depth(h, "WORK"), c.report != 0 ? 1 : 0);

    // Done again, the work is reported once.
    if (c.report == 0) {
      ASSERT_EQ(put_reported(h, "WORK", "reported", KXRO_COA_WITH_FULL_DATA), kOk);
    } else if (c.expires) {
      EXPECT_EQ(get(h, open_ok(h, "WORK", KXOO_BROWSE), KXGMO_BROWSE_FIRST).codes,
                failed(KXRC_NO_MSG_AVAILABLE));
    } else {
      EXPECT_EQ(get(h, open_ok(h, "WORK", KXOO_INPUT_SHARED)).data, "reported");
    }
    std::vector<Got> reports = drain(h, "REPLY");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].md.Feedback, c.feedback);
    EXPECT_EQ(reports[0].data, "reported");
    drain(h, "WORK");
  }
}

// A worker putting, getting and passing expired messages outside units of
// work, with every report asked for, is killed at random moments; then
// every message put has its confirmation of arrival, every one taken its
// confirmation of delivery, every one expired its expiration report, each
// once, and nothing else.
TEST_P(ReportCrashTest, KilledAtRandomMomentsEveryReportMatchesTheWorkCommitted) {
  const char* rounds_setting = std::getenv("ZOLKA_REPORT_CRASH_ROUNDS");
  const int rounds = rounds_setting ? std::atoi(rounds_setting) : 12;
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < rounds; ++round) {
    Worker w =
        start_worker({"report-churn", "QM1", "WORK", "EXP", "REPLY", "r" + std::to_string(round)});
    ASSERT_EQ(read_line(w, 60000), "ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
    kill_worker(w);
  }
  wait_for_recovery();
  KXHCONN h = connect_ok();
  // Every message on EXP expires 0.1 s after its put; looking at the
  // queue discards those that have, with their reports.
  KXHOBJ exp = open_ok(h, "EXP", KXOO_BROWSE);
  ASSERT_TRUE(eventually([&] {
    get(h, exp, KXGMO_BROWSE_FIRST);
    return depth(h, "EXP") == 0;
  }));

  std::map<KXLONG, std::multiset<std::string>> reports;
  for (const Got& g : drain(h, "REPLY")) reports[g.md.Feedback].insert(g.data);
  std::multiset<std::string> left;
  KXHOBJ work = open_ok(h, "WORK", KXOO_BROWSE);
  for (KXLONG next = KXGMO_BROWSE_FIRST;; next = KXGMO_BROWSE_NEXT) {
    Got g = get(h, work, next);
    if (g.codes.reason == KXRC_NO_MSG_AVAILABLE) break;
    ASSERT_EQ(g.codes, kOk);
    left.insert(g.data);
  }

  std::multiset<std::string> arrived_work, arrived_exp;
  for (const std::string& body : reports[KXFB_COA])
    (body.rfind("exp:", 0) == 0 ? arrived_exp : arrived_work).insert(body);
  const auto& delivered = reports[KXFB_COD];
  const auto& expired = reports[KXFB_EXPIRATION];
  EXPECT_EQ(reports.size(), 3u) << "reports of other kinds came";
  EXPECT_FALSE(arrived_work.empty());
  auto unique = [](const std::multiset<std::string>& s) {
    return std::set<std::string>(s.begin(), s.end()).size() == s.size();
  };
  EXPECT_TRUE(unique(arrived_work));
  EXPECT_TRUE(unique(arrived_exp));
  EXPECT_TRUE(unique(delivered));
  EXPECT_TRUE(unique(expired));
  std::multiset<std::string> accounted = left;
  accounted.insert(delivered.begin(), delivered.end());
  EXPECT_EQ(accounted, arrived_work) << left.size() << " left, " << delivered.size()
                                     << " delivered, " << arrived_work.size() << " arrived";
  EXPECT_EQ(expired, arrived_exp) << expired.size() << " expired, " << arrived_exp.size()
                                  << " arrived";
}

KXQM_ON_EVERY_STORE(ReportCrashTest);

}  // namespace
}  // namespace kxqm::test
