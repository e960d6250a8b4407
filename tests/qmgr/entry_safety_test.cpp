// entry_safety_test.cpp: a queue manager whose way under KXQM_HOME someone
// else owns or may write is refused, by a connect and by kxqm; one the user
// may not reach is reported as such; a group that shares queue managers on
// purpose can use them, and the swap of a queue manager's directory is
// refused there too.  Other users are played by uids without an entry in
// the user database, given to files with chown and taken on by child
// processes with setuid, so the test runs as root (and is skipped
// otherwise).
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "kxqm/kxqm_runner.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

constexpr uid_t kOtherUser = 4242;
constexpr uid_t kStranger = 4244;
constexpr gid_t kShareGroup = 4243;

class EntrySafetyTest : public SqliteQmTest, public KxqmRunner {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to play other users";
    SqliteQmTest::SetUp();
    char runs[] = "/tmp/kxqm-entry-runs-XXXXXX";
    ASSERT_NE(mkdtemp(runs), nullptr);
    runs_ = runs;
  }
  void TearDown() override {
    SqliteQmTest::TearDown();
    if (!runs_.empty()) std::filesystem::remove_all(runs_);
  }
  const std::string& home() const override { return runs_; }
  std::string qmgrs() const { return home_ + "/qmgrs"; }
  std::string qm1() const { return home_ + "/qmgrs/QM1"; }

  // Runs work in a child process as user uid in group gid (uid 0: root, in
  // that group too) and returns its exit status, -1 if it could not.
  static int run_as(uid_t uid, gid_t gid, const std::function<int()>& work) {
    pid_t pid = fork();
    if (pid == 0) {
      gid_t groups[] = {gid};
      if (setgroups(1, groups) != 0 || setgid(gid) != 0 || (uid != 0 && setuid(uid) != 0))
        _exit(255);
      _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
  }

  // The reason code of a connect to qmgr made as user uid in group gid.
  static KXLONG connect_as(uid_t uid, gid_t gid, const char* qmgr = "QM1") {
    int status = run_as(uid, gid, [qmgr] {
      KXHCONN h = 0;
      KXLONG cc, reason;
      KXCONN(qmgr, &h, &cc, &reason);
      if (reason == KXRC_NONE) KXDISC(&h, &cc, &reason);
      return reason == KXRC_NONE ? 0 : static_cast<int>(reason - 2000);
    });
    return status <= 0 ? status : 2000 + status;
  }

  // Runs kxqm with args as user uid in group gid: its exit status and
  // what it wrote on standard error.
  std::pair<int, std::string> kxqm_as(uid_t uid, gid_t gid, std::vector<std::string> args) {
    const std::string err = runs_ + "/err";
    std::ofstream(err).flush();
    chmod(runs_.c_str(), 0777);
    chmod(err.c_str(), 0666);
    args.insert(args.begin(), "kxqm");
    int status = run_as(uid, gid, [&] {
      if (freopen(err.c_str(), "w", stderr) == nullptr) return 254;
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(KXQM_BINARY, argv.data());
      return 253;
    });
    std::ifstream in(err);
    return {status, std::string((std::istreambuf_iterator<char>(in)), {})};
  }

  std::string runs_;  // kxqm's output, outside the home the tests spoil
};

struct Spoiled {
  const char* what;
  std::function<void(const std::string& home)> spoil;
  const char* path_end;  // the step kxqm names
  const char* says;
};

// Each case spoils one step of the way to QM1, then puts it right again.
TEST_F(EntrySafetyTest, AStepSomeoneElseOwnsOrMayWriteIsRefused) {
  const Spoiled cases[] = {
      {"home writable by all", [](const std::string& h) { chmod(h.c_str(), 0777); }, "",
       "chmod o-w"},
      {"qmgrs writable by all", [](const std::string& h) { chmod((h + "/qmgrs").c_str(), 0703); },
       "/qmgrs", "every user may write it"},
      {"qmgrs writable by a group of others",
       [](const std::string& h) {
         chown((h + "/qmgrs").c_str(), 0, kShareGroup);
         chmod((h + "/qmgrs").c_str(), 0770);
       },
       "/qmgrs", "its group 4243 may write it"},
      {"queue manager directory swapped for another user's",
       [](const std::string& h) { chown((h + "/qmgrs/QM1").c_str(), kOtherUser, 0); }, "/qmgrs/QM1",
       "belongs to user 4242"},
      {"home owned by another user", [](const std::string& h) { chown(h.c_str(), kOtherUser, 0); },
       "", "belongs to user 4242"},
  };
  for (const auto& c : cases) {
    c.spoil(home_);
    EXPECT_EQ(connect_as(0, 0), KXRC_NOT_AUTHORIZED) << c.what;
    CommandRun shown = kxqm({"show", "QM1"});
    EXPECT_EQ(shown.status, 1) << c.what;
    EXPECT_NE(shown.err.find("refusing queue manager 'QM1': " + home_ + c.path_end + ": "),
              std::string::npos)
        << c.what << ": " << shown.err;
    EXPECT_NE(shown.err.find(c.says), std::string::npos) << c.what << ": " << shown.err;
    // Put right: everything root's and private again.
    for (const std::string& p : {home_, qmgrs(), qm1()}) {
      chown(p.c_str(), 0, 0);
      chmod(p.c_str(), 0700);
    }
    ASSERT_EQ(connect_as(0, 0), KXRC_NONE) << c.what;
  }
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A file of the store put in its place by someone who may write the
// queue manager's directory.
struct Swapped {
  const char* file;
  // Puts something in the place of path; target is a file of the victim.
  std::function<void(const std::string& path, const std::string& target)> swap;
  const char* says;
};

// Each case swaps one file of QM1, then puts the original back.  Before,
// the boards were opened through links and then extended and overwritten:
// the victim's own file became a board.
TEST_F(EntrySafetyTest, AStoreFileThatIsALinkOrSomeoneElsesIsRefusedAndLeftAlone) {
  auto link_to = [](const std::string& path, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  };
  auto copy_as = [](uid_t owner, gid_t group, mode_t mode) {
    return [owner, group, mode](const std::string& path, const std::string& /*target*/) {
      std::filesystem::copy_file(path + ".kept", path);
      ASSERT_EQ(chown(path.c_str(), owner, group), 0);
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
  };
  const Swapped cases[] = {
      {"live", link_to, "it is a symbolic link"},
      {"wake", link_to, "it is a symbolic link"},
      {"store.db", link_to, "it is a symbolic link"},
      {"store.db-shm", link_to, "it is a symbolic link"},
      {"live",
       [](const std::string& path, const std::string& target) {
         ASSERT_EQ(link(target.c_str(), path.c_str()), 0);
       },
       "it has 2 names (hard links)"},
      {"live", copy_as(kStranger, 0, 0600), "it belongs to user 4244"},
      {"wake", copy_as(0, 0, 0666), "every user may write it"},
      {"store.db", copy_as(0, kShareGroup, 0620), "its group 4243 may write it"},
  };
  KXHCONN h = connect_ok();  // makes the database's log files
  const std::string target = runs_ + "/victims-own";
  for (const auto& c : cases) {
    const std::string path = qm1() + "/" + c.file;
    std::ofstream(target) << "precious";
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    std::filesystem::rename(path, path + ".kept");
    c.swap(path, target);
    EXPECT_EQ(connect_as(0, 0), KXRC_NOT_AUTHORIZED) << c.file << ": " << c.says;
    CommandRun shown = kxqm({"show", "QM1"});
    EXPECT_EQ(shown.status, 1) << c.file;
    EXPECT_NE(shown.err.find("refusing queue manager 'QM1': " + path + ": " + c.says),
              std::string::npos)
        << shown.err;
    EXPECT_EQ(file_text(target), "precious") << c.file << ": " << c.says;
    std::filesystem::remove(path);
    std::filesystem::rename(path + ".kept", path);
    ASSERT_EQ(connect_as(0, 0), KXRC_NONE) << c.file << ": " << c.says;
  }
  KXLONG cc, reason;
  KXDISC(&h, &cc, &reason);
}

// KXQM_HOME may be a link (to another disk, say); the queue manager's own
// directory may not.
TEST_F(EntrySafetyTest, TheHomeMayBeALinkTheQueueManagersDirectoryMayNot) {
  const std::string home_link = runs_ + "/home-link";
  ASSERT_EQ(symlink(home_.c_str(), home_link.c_str()), 0);
  setenv("KXQM_HOME", home_link.c_str(), 1);
  EXPECT_EQ(connect_as(0, 0), KXRC_NONE);
  EXPECT_EQ(kxqm({"show", "QM1"}).status, 0);
  setenv("KXQM_HOME", home_.c_str(), 1);

  const std::string elsewhere = runs_ + "/QM1-elsewhere";
  std::filesystem::rename(qm1(), elsewhere);
  ASSERT_EQ(symlink(elsewhere.c_str(), qm1().c_str()), 0);
  EXPECT_EQ(connect_as(0, 0), KXRC_NOT_AUTHORIZED);
  CommandRun shown = kxqm({"show", "QM1"});
  EXPECT_EQ(shown.status, 1);
  EXPECT_NE(shown.err.find(qm1() + ": it is a symbolic link"), std::string::npos) << shown.err;
  // Deleting it removes the link, never what it leads to.
  EXPECT_EQ(kxqm({"delete", "QM1", "--force"}).status, 1);
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "/store.db"));
  std::filesystem::remove(qm1());
  std::filesystem::rename(elsewhere, qm1());
  EXPECT_EQ(connect_as(0, 0), KXRC_NONE);
}

// A queue manager in the database is reached through its pointer file: one
// that another user wrote would send connections to a database of theirs.
TEST_F(EntrySafetyTest, APointerFileOfAnotherUserIsRefused) {
  const std::string dir = qmgrs() + "/FAR";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string pointer = dir + "/postgresql";
  std::ofstream(pointer) << "url postgresql://someone@127.0.0.1:1/theirs\nschema kxqm_far\n";
  ASSERT_EQ(chown(pointer.c_str(), kOtherUser, 0), 0);
  CommandRun shown = kxqm({"show", "FAR"});
  EXPECT_EQ(shown.status, 1);
  EXPECT_NE(shown.err.find(pointer + ": it belongs to user 4242"), std::string::npos) << shown.err;
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, "FAR"), failed(KXRC_NOT_AUTHORIZED));
}

// Permission denied is told apart from "does not exist".
TEST_F(EntrySafetyTest, AQueueManagerTheUserMayNotReachIsNotAuthorized) {
  chmod(home_.c_str(), 0711);  // others may pass through the home, no further
  EXPECT_EQ(connect_as(kOtherUser, kShareGroup), KXRC_NOT_AUTHORIZED);
  auto [status, said] = kxqm_as(kOtherUser, kShareGroup, {"show", "QM1"});
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("cannot use queue manager 'QM1': " + qmgrs() + ": permission denied"),
            std::string::npos)
      << said;
  chmod(home_.c_str(), 0700);
}

// The list of queue managers of a home the user may not read is no empty
// list: it is refused, naming the directory.
TEST_F(EntrySafetyTest, AListOfQueueManagersTheUserMayNotReadIsRefused) {
  struct Unreadable {
    mode_t home_mode;
    std::string named;  // the directory the refusal names
  };
  const Unreadable cases[] = {
      {0711, qmgrs()},  // may pass through the home, but not read qmgrs/
      {0700, home_},    // may not even look into the home
  };
  for (const Unreadable& c : cases) {
    chmod(home_.c_str(), c.home_mode);
    for (const char* form : {"", "--names", "--json"}) {
      std::vector<std::string> args = {"show"};
      if (*form) args.push_back(form);
      auto [status, said] = kxqm_as(kOtherUser, kShareGroup, args);
      EXPECT_EQ(status, 1) << c.home_mode << " " << form;
      EXPECT_NE(said.find("cannot list the queue managers: " + c.named + ": permission denied"),
                std::string::npos)
          << c.home_mode << " " << form << ": " << said;
    }
  }
  chmod(home_.c_str(), 0700);
  // A home without queue managers yet lists none, and that is no failure.
  std::filesystem::remove_all(home_);
  CommandRun empty = kxqm({"show"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_NE(empty.out.find("no queue managers"), std::string::npos) << empty.out;
}

// The documented way for a group to share: root (or the owner) makes
// qmgrs/ a set-group-ID directory of the group, and the queue managers
// made in it belong to the group.  Members use them; a directory swapped in
// by someone outside the group is still refused.
TEST_F(EntrySafetyTest, AGroupSharesOnPurposeAndASwapIsStillRefused) {
  chmod(home_.c_str(), 0755);
  ASSERT_EQ(chown(qmgrs().c_str(), 0, kShareGroup), 0);
  ASSERT_EQ(chmod(qmgrs().c_str(), 02770), 0);
  // Made by a member of the group (here root, in it for the moment).
  ASSERT_EQ(run_as(0, kShareGroup, [] { return admin::create_qmgr("SHARED", "").ok ? 0 : 1; }), 0);
  const std::string shared = qmgrs() + "/SHARED";
  struct stat st {};
  ASSERT_EQ(stat((shared + "/store.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(st.st_gid, kShareGroup);
  ASSERT_EQ(stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02770u);

  EXPECT_EQ(connect_as(kOtherUser, kShareGroup, "SHARED"), KXRC_NONE);
  EXPECT_EQ(connect_as(kStranger, kStranger, "SHARED"), KXRC_NOT_AUTHORIZED);  // not a member

  // A member swaps the live board for a link to a file of another member,
  // which the first may not write: that member's next connect is refused,
  // and the file stays as it was.
  const std::string victims = runs_ + "/member";
  ASSERT_EQ(mkdir(victims.c_str(), 0700), 0);
  ASSERT_EQ(chown(victims.c_str(), kOtherUser, kShareGroup), 0);
  const std::string own = victims + "/notes";
  std::ofstream(own) << "the member's own";
  ASSERT_EQ(chown(own.c_str(), kOtherUser, kShareGroup), 0);
  ASSERT_EQ(chmod(own.c_str(), 0600), 0);
  std::filesystem::rename(shared + "/live", shared + "/live.kept");
  ASSERT_EQ(symlink(own.c_str(), (shared + "/live").c_str()), 0);
  EXPECT_EQ(connect_as(kOtherUser, kShareGroup, "SHARED"), KXRC_NOT_AUTHORIZED);
  EXPECT_EQ(file_text(own), "the member's own");
  std::filesystem::remove(shared + "/live");
  std::filesystem::rename(shared + "/live.kept", shared + "/live");
  EXPECT_EQ(connect_as(kOtherUser, kShareGroup, "SHARED"), KXRC_NONE);

  // The swap: SHARED replaced by a directory of someone outside the group,
  // whose pointer file names a database of theirs.
  std::filesystem::rename(shared, qmgrs() + "/.kept");
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  std::ofstream(shared + "/postgresql") << "url postgresql://x@127.0.0.1:1/theirs\nschema kxqm_x\n";
  ASSERT_EQ(chown((shared + "/postgresql").c_str(), kStranger, kShareGroup), 0);
  ASSERT_EQ(chown(shared.c_str(), kStranger, kShareGroup), 0);
  EXPECT_EQ(connect_as(kOtherUser, kShareGroup, "SHARED"), KXRC_NOT_AUTHORIZED);
  EXPECT_EQ(connect_as(0, 0, "SHARED"), KXRC_NOT_AUTHORIZED);
}

}  // namespace
}  // namespace kxqm::test
