// Many script threads on the one object table at the same time.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"
#include "tests/harness/script_thread.h"

namespace zolka_test {
namespace {

class Threads : public ::testing::Test {
 protected:
  void SetUp() override { qm_.define("Q1"); }
  ScratchQueueManager qm_{"TEST.QM"};
};

constexpr char kConnectAndOpen[] =
    "c = ZOLKACONN('TEST.QM')\n"
    "o = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H', 'OD.')\n";

TEST_F(Threads, ThreadsConnectingAtOnceGetDifferentRecords) {
  constexpr int kThreads = 6;
  std::vector<std::unique_ptr<ScriptThread>> threads;
  for (int i = 0; i < kThreads; ++i) threads.push_back(std::make_unique<ScriptThread>());
  std::vector<std::future<ScriptRun>> runs;
  for (auto& thread : threads) runs.push_back(thread->start(kConnectAndOpen));
  std::set<std::string> handles;
  for (auto& run : runs) {
    ScriptRun done = run.get();
    EXPECT_EQ(done.var("O"), "0 0 0 ZOLKAOPEN OK") << done.var("C");
    handles.insert(done.var("H"));
  }
  EXPECT_EQ(handles.size(), static_cast<size_t>(kThreads));
}

TEST_F(Threads, ConnectOpenDisconnectLoopsLeaveTheTableConsistent) {
  constexpr int kThreads = 6;
  const std::string loop =
      "bad = 0\n"
      "do i = 1 to 25\n"
      "  if word(ZOLKACONN('TEST.QM'), 1) <> 0 then bad = bad + 1\n"
      "  do j = 1 to 3\n"
      "    if ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H.' || j, 'OD.') <> '0 0 0 ZOLKAOPEN OK' then "
      "bad = bad + 1\n"
      "  end\n"
      "  if H.1 = H.2 | H.2 = H.3 | H.1 = H.3 then bad = bad + 1\n"
      "  if ZOLKACLOSE(H.2, 0) <> '0 0 0 ZOLKACLOSE OK' then bad = bad + 1\n"
      "  if ZOLKADISC() <> '0 0 0 ZOLKADISC OK' then bad = bad + 1\n"
      "end\n";
  std::vector<std::unique_ptr<ScriptThread>> threads;
  for (int i = 0; i < kThreads; ++i) threads.push_back(std::make_unique<ScriptThread>());
  std::vector<std::future<ScriptRun>> runs;
  for (auto& thread : threads) runs.push_back(thread->start(loop));
  for (auto& run : runs) EXPECT_EQ(run.get().var("BAD"), "0");

  // Every record is free again: one thread can take all hundred.
  ScriptRun all = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "do i = 1 to 100\n"
      "  if ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H.' || i, 'OD.') <> '0 0 0 ZOLKAOPEN OK' then leave\n"
      "end\n"
      "opened = i - 1\n");
  EXPECT_EQ(all.var("OPENED"), "100");
}

// One thread opens and closes its object over and over while another names
// that record's handle: the other is refused as not the owner every time,
// whatever the record holds at that moment, and never reads the fields
// the owner is writing (ThreadSanitizer watches this in its stage).
TEST_F(Threads, AnotherThreadsRecordIsRefusedWhileItsOwnerOpensAndCloses) {
  ScriptThread owner;
  ScriptThread other;
  ASSERT_EQ(owner.run("c = ZOLKACONN('TEST.QM')\n").var("C").rfind("0 0 0", 0), 0u);
  ASSERT_EQ(other.run("c = ZOLKACONN('TEST.QM')\n").var("C").rfind("0 0 0", 0), 0u);
  std::future<ScriptRun> cycling = owner.start(
      "bad = 0\n"
      "do i = 1 to 300\n"
      "  if ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H', 'OD.') <> '0 0 0 ZOLKAOPEN OK' then bad = bad + 1\n"
      "  if ZOLKACLOSE(H, 0) <> '0 0 0 ZOLKACLOSE OK' then bad = bad + 1\n"
      "end\n");
  ScriptRun refused = other.run(
      "seen. = 0\n"
      "do i = 1 to 300\n"
      "  r = ZOLKACLOSE(1, 0); seen.r = seen.r + 1\n"
      "  M.1 = 'x'; M.0 = 1\n"
      "  r = ZOLKAPUT(1, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'); seen.r = seen.r + 1\n"
      "end\n"
      "k = '-97 0 0 ZOLKACLOSE Handle not owned by current thread '; close_refused = seen.k\n"
      "k = '-97 0 0 ZOLKAPUT Handle not owned by current thread '; put_refused = seen.k\n");
  EXPECT_EQ(cycling.get().var("BAD"), "0");
  EXPECT_EQ(refused.var("CLOSE_REFUSED"), "300");
  EXPECT_EQ(refused.var("PUT_REFUSED"), "300");
}

}  // namespace
}  // namespace zolka_test
