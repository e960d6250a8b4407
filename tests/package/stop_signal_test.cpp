// Stop signals: a script run by the regina executable waits in ZOLKAGET
// for a message that never comes, and SIGINT or SIGTERM arrives.  The wait
// must end at once with KXRC_CONNECTION_STOPPING, take nothing, and leave
// the signal to Regina, which then raises HALT in the script.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

using Clock = std::chrono::steady_clock;

// Waits on Q for a message, unlimited, and reports how it ended.
constexpr std::string_view kWaitingScript =
    "signal on halt\n"
    "call ZOLKACONN 'TEST.QM'\n"
    "call ZOLKAOPEN 'Q', KXOO_INPUT_SHARED, 'H', 'OD.'\n"
    "GMO.OPT = KXGMO_WAIT; GMO.WAIT = KXWI_UNLIMITED; G.0 = 100\n"
    "call lineout '<stderr>', 'waiting'\n"
    "say 'RESULT' ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n"
    "say 'NO HALT'\n"
    "exit 0\n"
    "halt:\n"
    "say 'HALT' ZOLKA.LASTRC\n"
    "call ZOLKADISC\n"
    "exit 3\n";

// The system call a process sleeps in, from /proc ("" if it runs).
std::string sleeping_in(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  in >> number;
  return number;
}

struct Finished {
  int status = -1;
  std::string out;
  long ms_after_signal = 0;
};

class StopSignals : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    qm_.define("Q");
    char dir[] = "/tmp/zolka-stop-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    std::ofstream(dir_ + "/wait.rexx") << kLoadPackage << kWaitingScript;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the script, sends the signal once it sleeps in its wait, and
  // collects how it ended.
  Finished run_and_signal(int signal) {
    Finished f;
    int err_pipe[2];
    if (pipe(err_pipe) != 0) return f;
    const std::string out_path = dir_ + "/out";
    pid_t child = fork();
    if (child == 0) {
      if (!freopen(out_path.c_str(), "w", stdout)) _exit(126);
      dup2(err_pipe[1], 2);
      close(err_pipe[0]);
      close(err_pipe[1]);
#ifdef ZOLKA_REGINA_PRELOAD
      setenv("LD_PRELOAD", ZOLKA_REGINA_PRELOAD, 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
      const std::string script = dir_ + "/wait.rexx";
      execlp("regina", "regina", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err_pipe[1]);
    // The script says it is about to wait; then its one thread sleeps on
    // the queue's wake-up word.
    std::string err;
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (err.find("waiting") == std::string::npos && Clock::now() < give_up) {
      pollfd p{err_pipe[0], POLLIN, 0};
      char buf[256];
      if (poll(&p, 1, 1000) > 0) {
        ssize_t n = read(err_pipe[0], buf, sizeof buf);
        if (n <= 0) break;  // the script ended before it came to wait
        err.append(buf, static_cast<std::size_t>(n));
      }
    }
    EXPECT_NE(err.find("waiting"), std::string::npos) << err;
    const std::string futex = std::to_string(SYS_futex);
    while (sleeping_in(child) != futex && Clock::now() < give_up) usleep(10000);
    EXPECT_EQ(sleeping_in(child), futex);
    auto signalled = Clock::now();
    kill(child, signal);
    // An unlimited wait that ignores the signal never ends: give up after
    // a generous bound, well past the second it may take.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (Clock::now() - signalled > std::chrono::seconds(30)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      usleep(10000);
    }
    f.ms_after_signal = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled).count());
    close(err_pipe[0]);
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::ifstream in(out_path);
    std::stringstream text;
    text << in.rdbuf();
    f.out = text.str();
    return f;
  }

  ScratchQueueManager qm_{"TEST.QM"};
  std::string dir_;
};

TEST_P(StopSignals, EndAWaitingGetAndRaiseHalt) {
  Finished f = run_and_signal(GetParam());
  EXPECT_EQ(f.status, 3) << f.out;
  EXPECT_NE(f.out.find("RESULT 2203 2 2203 ZOLKAGET FAILED"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("HALT 2203"), std::string::npos) << f.out;
  EXPECT_EQ(f.out.find("NO HALT"), std::string::npos) << f.out;
  std::printf("stopped %ld ms after the signal\n", f.ms_after_signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string(signal.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
}  // namespace zolka_test
