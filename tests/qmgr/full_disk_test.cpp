// full_disk_test.cpp: an embedded queue manager whose file system fills up.
//
// KXQM_HOME is a small tmpfs mounted for the test (root only; skipped
// elsewhere), filled to the last block by a filler file and freed again by
// removing it.  A full disk must never kill a caller, must be named as a
// lack of space, and once space is back the store must work again without
// anybody's help.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "kxqm/kxqm_runner.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

class FullDiskTest : public SqliteQmTest, public KxqmRunner {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kxqm-full-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mount_point_ = dir;
    if (mount("tmpfs", dir, "tmpfs", 0, "size=2m,mode=0700") != 0) {
      rmdir(dir);
      mount_point_.clear();
      GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    char runner_dir[] = "/tmp/kxqm-full-runs-XXXXXX";
    ASSERT_NE(mkdtemp(runner_dir), nullptr);
    runner_dir_ = runner_dir;
    home_ = mount_point_ + "/home";
    ASSERT_EQ(mkdir(home_.c_str(), 0700), 0);
    setenv("KXQM_HOME", home_.c_str(), 1);
    auto r = create_qmgr("QM1");
    ASSERT_TRUE(r.ok) << r.error;
    define("Q1");
  }

  void TearDown() override {
    SqliteQmTest::TearDown();
    home_.clear();
    if (!runner_dir_.empty()) std::filesystem::remove_all(runner_dir_);
    if (!mount_point_.empty()) {
      umount2(mount_point_.c_str(), MNT_DETACH);
      rmdir(mount_point_.c_str());
    }
  }

  // kxqm's output is caught outside the full file system.
  const std::string& home() const override { return runner_dir_; }

  // Writes a filler file until the file system has no block left.
  void fill_disk() {
    int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // Whatever is left is smaller than a block: take it byte by byte.
    while (write(fd, block.data(), 1) == 1) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  void free_disk() { std::remove(filler().c_str()); }
  std::string filler() const { return mount_point_ + "/filler"; }

  std::string mount_point_;
  std::string runner_dir_;
};

// Runs calls in a child process, which answers with the reason code of
// its last call as exit status (reason codes less 2000); a signal that
// kills it is reported as such.
template <class Calls>
int in_child(Calls&& calls) {
  pid_t pid = fork();
  if (pid == 0) _exit(calls());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

int exit_code(KXLONG reason) {
  return reason == KXRC_NONE ? 0 : static_cast<int>(reason - 2000);
}

TEST_F(FullDiskTest, AWaitingGetOnAFullDiskAnswersAndDoesNotCrash) {
  int outcome = in_child([&] {
    KXHCONN h = 0;
    KXLONG cc, reason;
    KXCONN("QM1", &h, &cc, &reason);
    if (reason != KXRC_NONE) return 100;
    KXOD od;
    kx_init_od(&od);
    std::memcpy(od.ObjectName, "Q1", 2);
    KXHOBJ o = 0;
    KXOPEN(h, &od, KXOO_INPUT_SHARED, &o, &cc, &reason);
    if (reason != KXRC_NONE) return 101;
    fill_disk();
    KXMD md;
    kx_init_md(&md);
    KXGMO gmo;
    kx_init_gmo(&gmo);
    gmo.Options = KXGMO_WAIT;
    gmo.WaitInterval = 200;
    char buffer[16];
    KXLONG length = 0;
    KXGET(h, o, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
    return exit_code(reason);
  });
  EXPECT_TRUE(outcome == exit_code(KXRC_NO_MSG_AVAILABLE) ||
              outcome == exit_code(KXRC_Q_SPACE_NOT_AVAILABLE))
      << "the waiting get ended with " << outcome << " (negative: killed by that signal)";
}

// A store made before the board's blocks were allocated up front: its
// board file is sparse, and a full disk cannot supply its page.
TEST_F(FullDiskTest, ASparseWakeBoardOnAFullDiskIsReportedAsNoSpace) {
  const std::string board = home_ + "/qmgrs/QM1/wake";
  ASSERT_EQ(truncate(board.c_str(), 0), 0);
  ASSERT_EQ(truncate(board.c_str(), 2048), 0);
  fill_disk();
  int outcome = in_child([] {
    KXHCONN h = 0;
    KXLONG cc, reason;
    KXCONN("QM1", &h, &cc, &reason);
    return exit_code(reason);
  });
  EXPECT_EQ(outcome, exit_code(KXRC_Q_SPACE_NOT_AVAILABLE));
  CommandRun shown = kxqm({"show", "QM1"});
  EXPECT_NE(shown.status, 0);
  EXPECT_NE(shown.err.find("no space left on the device holding " + home_ + "/qmgrs/QM1"),
            std::string::npos)
      << shown.err;
}

// Small puts fill a small disk with the store's log long before the
// database itself is big; once there is room to empty the log into the
// database, the store must go on by itself.
TEST_F(FullDiskTest, AFullDiskIsNamedAndTheStoreRecoversOnceSpaceIsFreed) {
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED | KXOO_BROWSE);
  fill_disk();
  ASSERT_EQ(truncate(filler().c_str(), std::filesystem::file_size(filler()) - 600 * 1024), 0);
  const std::string small(200, 's');
  Codes last = kOk;
  for (int i = 0; i < 20000 && last == kOk; ++i) last = put(h, q, small);
  EXPECT_EQ(last, failed(KXRC_Q_SPACE_NOT_AVAILABLE));
  // Room for what the log holds to move into the database, and more.
  ASSERT_EQ(truncate(filler().c_str(), std::filesystem::file_size(filler()) - 1024 * 1024), 0);
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(put(h, q, small), kOk) << "round " << round;
    EXPECT_EQ(get(h, q, KXGMO_BROWSE_FIRST, 1024).codes, kOk) << "round " << round;
    ASSERT_EQ(get(h, q, 0, 1024).codes, kOk) << "round " << round;
  }
  EXPECT_EQ(kxqm({"show", "QM1"}).status, 0);
}

}  // namespace
}  // namespace kxqm::test
