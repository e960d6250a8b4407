// pg_restart_test.cpp: the database server of a queue manager is stopped
// as in a crash and started again while several processes put and get
// under units of work.  Nothing they saw committed may be lost or arrive
// twice; they see their connections break and connect again.
//
// The test runs a server of its own (scripts/pg_test_server.sh), so that
// restarting it disturbs no other test.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "engine/defaults.h"
#include "process_util.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// A private server, stopped and removed when the test ends.
class PrivateServer {
 public:
  PrivateServer() {
    char dir[] = "/tmp/kxpg-restart-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    rmdir(dir);  // the script makes it, owned by the server's user
    if (!script("start")) return;
    std::ifstream env(dir_ + "/env");
    for (std::string line; std::getline(env, line);) {
      auto eq = line.find("='");
      if (eq == std::string::npos) continue;
      std::string value = line.substr(eq + 2, line.size() - eq - 3);
      if (line.compare(0, eq, "ZOLKA_TEST_PG_URL") == 0) url_ = value;
      if (line.compare(0, eq, "PGPASSFILE") == 0) passfile_ = value;
    }
  }
  ~PrivateServer() {
    if (!dir_.empty()) script("stop");
  }
  bool running() const { return !url_.empty() && !passfile_.empty(); }
  bool restart() { return script("restart", "immediate"); }
  const std::string& url() const { return url_; }
  const std::string& passfile() const { return passfile_; }

 private:
  bool script(const std::string& action, const std::string& mode = "") {
    std::string command = std::string("sh '") + KXQM_PG_TEST_SERVER + "' " + action + " '" + dir_ +
                          "' " + mode + " >/dev/null";
    return std::system(command.c_str()) == 0;
  }
  std::string dir_;
  std::string url_;
  std::string passfile_;
};

struct RelayLog {
  std::multiset<std::string> put, put_in_doubt, got, got_in_doubt;
  int broken = 0;
  int reconnected = 0;
  std::size_t lines = 0;
};

RelayLog read_log(const std::string& path) {
  RelayLog log;
  for (const auto& line : read_lines(path)) {
    ++log.lines;
    auto space = line.find(' ');
    std::string what = line.substr(0, space);
    std::string item = space == std::string::npos ? "" : line.substr(space + 1);
    if (what == "put") log.put.insert(item);
    if (what == "put?") log.put_in_doubt.insert(item);
    if (what == "got") log.got.insert(item);
    if (what == "got?") log.got_in_doubt.insert(item);
    if (what == "broken") ++log.broken;
    if (what == "reconnected") ++log.reconnected;
  }
  return log;
}

class PgRestartTest : public QmBase {
 protected:
  std::string stores() const override { return "postgresql"; }
};

TEST_F(PgRestartTest, ServerRestartedMidRunLosesAndDuplicatesNothingCommitted) {
  PrivateServer server;
  ASSERT_TRUE(server.running()) << "could not start a server of the test's own";
  // The workers and this process find the private server's password in its file.
  const char* shared_passfile = std::getenv("PGPASSFILE");
  const std::string restore = shared_passfile ? shared_passfile : "";
  setenv("PGPASSFILE", server.passfile().c_str(), 1);
  struct Restore {
    std::string value;
    ~Restore() { setenv("PGPASSFILE", value.c_str(), 1); }
  } restore_later{restore};

  ASSERT_TRUE(admin::create_qmgr("RQM", "", {server.url(), "kxqm_rqm"}).ok);
  QueueDefinition q = default_local_queue("RELAY");
  q.set(QueueInt::kDefPersistence, KXPER_PERSISTENT);
  q.set(QueueInt::kMaxDepth, 100000);
  define_queue(q, "RQM");

  const int kWorkers = 3;
  const std::string stop = home_ + "/stop";
  std::vector<Worker> workers;
  std::vector<std::string> logs;
  for (int i = 0; i < kWorkers; ++i) {
    logs.push_back(home_ + "/relay" + std::to_string(i) + ".log");
    workers.push_back(
        start_worker({"relay", "RQM", "RELAY", "w" + std::to_string(i), logs.back(), stop}));
  }
  auto wait_until = [&](const std::function<bool(const RelayLog&)>& done) {
    for (int i = 0; i < 600; ++i) {
      bool all = true;
      for (const auto& l : logs) all = all && done(read_log(l));
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  EXPECT_TRUE(wait_until([](const RelayLog& l) { return l.put.size() >= 20; }))
      << "the workers made no progress";
  ASSERT_TRUE(server.restart());
  EXPECT_TRUE(wait_until([](const RelayLog& l) { return l.reconnected >= 1; }))
      << "not every worker came back";
  std::map<std::string, std::size_t> before;
  for (const auto& l : logs) before[l] = read_log(l).put.size();
  // Every worker goes on after the restart (a few more messages each).
  bool moved_on = true;
  for (const auto& l : logs)
    moved_on = moved_on && eventually([&] { return read_log(l).put.size() >= before[l] + 5; });
  EXPECT_TRUE(moved_on) << "not every worker went on after the restart";
  std::ofstream(stop) << "stop\n";
  for (auto& w : workers) EXPECT_EQ(wait_worker(w), 0);

  RelayLog all;
  for (const auto& path : logs) {
    RelayLog l = read_log(path);
    EXPECT_GE(l.broken, 1) << path << ": the restart went unnoticed";
    EXPECT_GE(l.reconnected, 1) << path;
    EXPECT_GT(l.put.size(), before[path]) << path << ": no work after the restart";
    all.put.insert(l.put.begin(), l.put.end());
    all.put_in_doubt.insert(l.put_in_doubt.begin(), l.put_in_doubt.end());
    all.got.insert(l.got.begin(), l.got.end());
    all.got_in_doubt.insert(l.got_in_doubt.begin(), l.got_in_doubt.end());
  }
  KXHCONN h = connect_ok("RQM");
  std::multiset<std::string> left;
  for (const Got& g : drain(h, "RELAY")) left.insert(g.data);

  // Nothing got twice, nothing both got and still there.
  for (const auto& m : all.got) {
    EXPECT_EQ(all.got.count(m), 1u) << m << " got twice";
    EXPECT_EQ(left.count(m), 0u) << m << " got and still on the queue";
  }
  for (const auto& m : left) EXPECT_EQ(left.count(m), 1u) << m << " twice on the queue";
  // Every committed put is somewhere: still there, got, or got by a
  // commit whose outcome its worker could not learn.
  for (const auto& m : all.put) {
    EXPECT_TRUE(left.count(m) || all.got.count(m) || all.got_in_doubt.count(m))
        << m << " was committed and is lost";
  }
  // Nothing appeared that was never put.
  for (const auto& m : left)
    EXPECT_TRUE(all.put.count(m) || all.put_in_doubt.count(m)) << m << " came from nowhere";
  for (const auto& m : all.got)
    EXPECT_TRUE(all.put.count(m) || all.put_in_doubt.count(m)) << m << " came from nowhere";
  EXPECT_GT(all.put.size(), 100u);
}

}  // namespace
}  // namespace kxqm::test
