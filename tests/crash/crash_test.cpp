// Killing a process at random moments while it puts and gets persistent
// messages under units of work: after every kill the store opens cleanly,
// every committed message is there exactly once, nothing uncommitted is
// left, and a unit caught in its commit is either all there or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kxic.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

struct Unit {
  std::vector<std::string> puts;
  std::vector<std::string> gets;
  bool committed = false;
};

// Reads the journal: every unit that began, and whether it committed.
std::map<long, Unit> read_journal(const std::string& path) {
  std::map<long, Unit> units;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    long number = 0;
    words >> kind >> number;
    if (kind == "COMMIT") {
      units[number].committed = true;
      continue;
    }
    if (kind != "BEGIN") continue;
    Unit& unit = units[number];
    std::vector<std::string>* list = nullptr;
    for (std::string word; words >> word;) {
      if (word == "puts")
        list = &unit.puts;
      else if (word == "gets")
        list = &unit.gets;
      else if (list)
        list->push_back(word);
    }
  }
  return units;
}

// Every message on the queue, browsed through the client calls.
std::multiset<std::string> queue_contents(const std::string& qmgr, const char* queue) {
  std::multiset<std::string> contents;
  KXHCONN hconn = 0;
  KXLONG cc = 0, reason = 0;
  KXCONN(qmgr.c_str(), &hconn, &cc, &reason);
  EXPECT_EQ(cc, KXCC_OK) << "the store opens cleanly after the kill (" << reason << ")";
  if (cc != KXCC_OK) return contents;
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, queue, std::min(std::strlen(queue), sizeof od.ObjectName));
  KXHOBJ hobj = 0;
  KXOPEN(hconn, &od, KXOO_BROWSE, &hobj, &cc, &reason);
  EXPECT_EQ(cc, KXCC_OK);
  for (;;) {
    KXMD md;
    KXGMO gmo;
    kx_init_md(&md);
    kx_init_gmo(&gmo);
    gmo.Options = KXGMO_BROWSE_NEXT;
    char buffer[64];
    KXLONG length = 0;
    KXGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
    if (cc != KXCC_OK) {
      EXPECT_EQ(reason, KXRC_NO_MSG_AVAILABLE);
      break;
    }
    contents.insert(std::string(buffer, static_cast<size_t>(length)));
  }
  KXCLOSE(hconn, &hobj, KXCO_NONE, &cc, &reason);
  KXDISC(&hconn, &cc, &reason);
  return contents;
}

// The messages committed units leave on the queue.
std::multiset<std::string> expected_contents(const std::map<long, Unit>& units) {
  std::multiset<std::string> contents;
  for (const auto& [number, unit] : units) {
    if (!unit.committed) continue;
    for (const std::string& put : unit.puts) contents.insert(put);
  }
  for (const auto& [number, unit] : units) {
    if (!unit.committed) continue;
    for (const std::string& got : unit.gets) {
      auto it = contents.find(got);
      EXPECT_NE(it, contents.end()) << "a committed get took a message that was committed: " << got;
      if (it != contents.end()) contents.erase(it);
    }
  }
  return contents;
}

TEST(Crash, KilledWorkerLosesOnlyItsUncommittedWork) {
  ScratchQueueManager qm("CRASH.QM");
  // Every unit leaves one message more: room for long runs (ZOLKA_CRASH_ROUNDS).
  qm.define("CRASH.Q", {"--max-depth", "999999999"});
  const std::string journal = qm.home() + "/journal";
  std::mt19937 random(20261215);
  const int rounds =
      std::getenv("ZOLKA_CRASH_ROUNDS") ? std::atoi(std::getenv("ZOLKA_CRASH_ROUNDS")) : 25;
  long next_unit = 1;
  int caught_in_commit = 0;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      const std::string first = std::to_string(next_unit);
      execl(ZOLKA_CRASH_WORKER, "crash_worker", "CRASH.QM", "CRASH.Q", journal.c_str(),
            first.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 400));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the worker was still working when killed (exit "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";

    std::map<long, Unit> units = read_journal(journal);
    std::multiset<std::string> actual = queue_contents(qm.name(), "CRASH.Q");
    std::multiset<std::string> expected = expected_contents(units);
    // A unit that began its commit but did not journal the end: all or nothing.
    auto last = units.empty() ? units.end() : std::prev(units.end());
    if (actual != expected && last != units.end() && !last->second.committed) {
      last->second.committed = true;
      expected = expected_contents(units);
      ++caught_in_commit;
      // Settle it in the journal, so later rounds count it as committed.
      std::ofstream(journal, std::ios::app) << "COMMIT " << last->first << "\n";
    }
    ASSERT_EQ(actual, expected) << "round " << round;
    for (const std::string& message : actual) {
      ASSERT_EQ(actual.count(message), 1u) << "delivered twice: " << message;
    }
    next_unit = units.empty() ? next_unit : units.rbegin()->first + 1;
  }
  std::string output;
  EXPECT_EQ(qm.kxqm({"show", qm.name()}, &output), 0) << output;
  std::printf("crash: %d rounds killed, %ld units begun, %d caught between commit and journal\n",
              rounds, next_unit - 1, caught_in_commit);
}

}  // namespace
}  // namespace zolka_test
