// Load: many script threads and several regina processes putting and
// getting on one queue manager for a bounded time, with every message
// accounted for at the end; and the 100-record object table filled and
// emptied again and again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"
#include "tests/harness/script_thread.h"

namespace zolka_test {
namespace {

// Runs one worker script on several threads and in several regina processes at once, then compares
// the depth of the shared queue with the sum of what the workers say they added. Each worker
// counts only work that was kept, so a lost or doubled message shows up as a difference. The depth
// is read after all threads and processes have ended, as it would still be moving before. A second
// test fills the object table, empties it partly by closing and leaves the rest to the disconnect.
class Load : public ::testing::Test {
 protected:
  void SetUp() override { qm_.define("LOAD.Q"); }
  ScratchQueueManager qm_{"TEST.QM"};
};

// Puts and gets for `seconds`; under syncpoint every third round, backing out
// every fifth unit.  Returns the number of messages it added to the queue.
std::string worker_script(int seconds) {
  // Dropping the stems each round clears the syncpoint options of an earlier one. Reason 2033 is
  // no error, since another worker may have emptied the queue. Rounds 3, 6, 9, 12 and 15 run under
  // syncpoint, and 15, also divisible by 5, is backed out: its put and get both vanish, so neither
  // is counted. In other rounds a put with a successful get adds 0, and a put whose get found
  // nothing adds 1.
  return "call ZOLKACONN 'TEST.QM'\n"
         "call ZOLKAOPEN 'LOAD.Q', KXOO_OUTPUT + KXOO_INPUT_SHARED, 'H', 'OD.'\n"
         "put = 0; got = 0; bad = 0; round = 0\n"
         "call time 'R'\n"
         "do while time('E') < " +
         std::to_string(seconds) +
         "\n"
         "  round = round + 1\n"
         "  sync = (round // 3 = 0)\n"
         "  drop PMO. GMO. GMD.\n"
         "  if sync then do; PMO.OPT = KXPMO_SYNCPOINT; GMO.OPT = KXGMO_SYNCPOINT; end\n"
         "  M.1 = 'load' round; M.0 = length(M.1)\n"
         "  if word(ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'), 1) <> 0 then bad = bad + 1\n"
         "  G.0 = 100\n"
         "  r = ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n"
         "  gotone = (word(r, 1) = 0)\n"
         "  if \\gotone & word(r, 1) <> 2033 then bad = bad + 1\n"
         "  if sync & round // 5 = 0 then call ZOLKABACK\n"
         "  else do\n"
         "    if sync then call ZOLKACMIT\n"
         "    put = put + 1; got = got + gotone\n"
         "  end\n"
         "end\n"
         "call ZOLKADISC\n"
         "added = put - got\n";
}

TEST_F(Load, ThreadsAndProcessesAccountForEveryMessage) {
  constexpr int kThreads = 4;
#if defined(__SANITIZE_THREAD__)
  constexpr int kProcesses = 0;  // the regina executable cannot carry this runtime
#else
  constexpr int kProcesses = 2;
#endif
  constexpr int kSeconds = 4;

  // Processes: regina running the same loop, reporting its count on stdout.
  char dir_pattern[] = "/tmp/zolka-load-XXXXXX";
  // mkdtemp writes the final name into the array it is given, which is why the pattern is a
  // writable array and not a pointer to a literal.
  const std::string dir = mkdtemp(dir_pattern);
  const std::string script_path = dir + "/worker.rexx";
  {
    // The inner block closes the stream, so the whole script is on disk before a child can read
    // it.
    std::ofstream script(script_path);
    script << kLoadPackage << worker_script(kSeconds)
           << "say 'ADDED' added 'BAD' bad 'ROUNDS' round\n";
  }
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    // The children are forked before this test creates its script threads, because a fork carries
    // over only the calling thread.
    pid_t child = fork();
    if (child == 0) {
      const std::string out = dir + "/out." + std::to_string(i);
      // Leaving through _exit keeps the child from running the parent's exit handlers or flushing
      // its copied buffers. The codes 126 and 127 fail the status check further down.
      if (!freopen(out.c_str(), "w", stdout)) _exit(126);
#ifdef ZOLKA_REGINA_PRELOAD
      setenv("LD_PRELOAD", ZOLKA_REGINA_PRELOAD, 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
      execlp("regina", "regina", script_path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    children.push_back(child);
  }

  std::vector<std::unique_ptr<ScriptThread>> threads;
  for (int i = 0; i < kThreads; ++i) threads.push_back(std::make_unique<ScriptThread>());
  std::vector<std::future<ScriptRun>> runs;
  // start hands back a future, so all the workers run side by side, together with the processes.
  for (auto& thread : threads) runs.push_back(thread->start(worker_script(kSeconds)));

  long added = 0;
  long rounds = 0;
  for (auto& run : runs) {
    ScriptRun done = run.get();
    EXPECT_EQ(done.var("BAD"), "0");
    added += std::atol(done.var("ADDED").c_str());
    rounds += std::atol(done.var("ROUND").c_str());
  }
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    waitpid(children[i], &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream out(dir + "/out." + std::to_string(i));
    std::string word_added, word_bad, word_rounds;
    long process_added = 0, process_bad = 0, process_rounds = 0;
    // The line reads like "ADDED 12 BAD 0 ROUNDS 900". With an empty file the numbers stay 0, and
    // the check on the first word catches it.
    out >> word_added >> process_added >> word_bad >> process_bad >> word_rounds >> process_rounds;
    EXPECT_EQ(word_added, "ADDED");
    EXPECT_EQ(process_bad, 0);
    added += process_added;
    rounds += process_rounds;
  }
  // Removed only now, since the output files have just been read.
  std::filesystem::remove_all(dir);

  ScriptRun count = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'LOAD.Q', KXOO_INQUIRE, 'H', 'OD.'\n"
      "call ZOLKAINQ H, KXIA_CURRENT_Q_DEPTH, 'DEPTH'\n");
  EXPECT_EQ(std::atol(count.var("DEPTH").c_str()), added);
  // Guards against a run that balances merely because hardly anything was done.
  EXPECT_GT(rounds, 100);
  std::printf("load: %ld put-then-get rounds in %d s by %d threads and %d processes\n", rounds,
              kSeconds, kThreads, kProcesses);
}

TEST_F(Load, TheObjectTableFillsAndEmptiesRepeatedly) {
  // A new thread each time must again get all 100 records, which fails if the round before left
  // one behind. Only the 50 odd handles are closed by hand; ZOLKADISC has to release the others.
  // After a complete loop i is 101, so opened is 100; leaving at i = 40 would give 39.
  for (int round = 0; round < 5; ++round) {
    ScriptThread thread;
    ScriptRun run = thread.run(
        "call ZOLKACONN 'TEST.QM'\n"
        "do i = 1 to 100\n"
        "  if ZOLKAOPEN('LOAD.Q', KXOO_OUTPUT, 'H.' || i, 'OD.') <> '0 0 0 ZOLKAOPEN OK' then "
        "leave\n"
        "end\n"
        "opened = i - 1\n"
        "full = ZOLKAOPEN('LOAD.Q', KXOO_OUTPUT, 'X', 'OD.')\n"
        "do i = 1 to 100 by 2; call ZOLKACLOSE H.i, 0; end\n"
        "d = ZOLKADISC()\n");
    EXPECT_EQ(run.var("OPENED"), "100") << "round " << round;
    EXPECT_EQ(run.var("FULL"), "-10 0 0 ZOLKAOPEN No available Q objects");
    EXPECT_EQ(run.var("D"), "0 0 0 ZOLKADISC OK");
  }
}

}  // namespace
}  // namespace zolka_test
