// process_identity_test.cpp: telling ended processes from running ones,
// the judgement behind recovering abandoned units of work.
#include "engine/process_identity.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kxqm::test {
namespace {

TEST(ProcessIdentity, EndedRunningAndForeignProcesses) {
  const ProcessIdentity me = current_process();
  EXPECT_TRUE(process_alive(me));

  ProcessIdentity reused = me;
  reused.start_ticks += 1;  // the pid now names a process started at another time
  EXPECT_FALSE(process_alive(reused));

  ProcessIdentity old_boot = me;
  old_boot.boot_id = "not-this-boot";
  EXPECT_FALSE(process_alive(old_boot));

  ProcessIdentity elsewhere = reused;
  elsewhere.host = me.host + "-other";
  EXPECT_TRUE(process_alive(elsewhere));

  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  ProcessIdentity gone = me;
  gone.pid = child;
  EXPECT_FALSE(process_alive(gone));
}

}  // namespace
}  // namespace kxqm::test
