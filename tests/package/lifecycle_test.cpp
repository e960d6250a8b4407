// Loading the package, re-initialising it, and taking it away again.
#include <gtest/gtest.h>

#include "package/function_table.h"
#include "tests/harness/rexx_host.h"

namespace zolka_test {
namespace {

// Loads the package, initialises it, publishes its constants again and takes it away, checking the
// result line, status variables or trace at each stage. ZOLKAINIT has to be registered with
// RxFuncAdd before it can be called; it then registers the other functions itself. ZOLKATERM
// removes them all, ZOLKAINIT included, so a script that wants the package back must begin with
// RxFuncAdd again. Tests not concerned with that first step start from run_with_package or
// kLoadPackage.
TEST(Lifecycle, InitAnswersWithBannerAndZeroStatus) {
  ScriptRun run = run_rexx(
      "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
      "ZOLKA.LASTRC = 'x'; ZOLKA.LASTOP = 'y'; ZOLKA.LASTMSG = 'z'\n"
      "r = ZOLKAINIT()\n");
  ASSERT_EQ(run.start_rc, 0);
  const std::string r = run.var("R");
  EXPECT_EQ(r.rfind("0 0 0 ZOLKAINIT OK ", 0), 0u) << r;
  EXPECT_NE(r.find("Version 3.0"), std::string::npos) << r;
  // Three of these hold other text beforehand, so their zeros must come from ZOLKAINIT. LASTOP and
  // LASTMSG become 0 too, although an ordinary call puts text there.
  for (const char* status :
       {"ZOLKA.LASTRC", "ZOLKA.LASTCC", "ZOLKA.LASTAC", "ZOLKA.LASTOP", "ZOLKA.LASTMSG"}) {
    EXPECT_EQ(run.var(status), "0") << status;
  }
}

TEST(Lifecycle, InitTwiceTracesAlreadyRegisteredAndStillSucceeds) {
  ScriptRun run = run_rexx_capturing(
      "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
      "first = ZOLKAINIT()\n"
      "ZOLKATRACE = 'INIT'\n"
      "second = ZOLKAINIT()\n");
  ASSERT_EQ(run.start_rc, 0);
  EXPECT_EQ(run.var("FIRST"), run.var("SECOND"));
  std::vector<std::string> lines = run.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Entering ZOLKAinit");
  EXPECT_EQ(lines.back(), "Leaving ZOLKAinit ");
  int registrations = 0;
  for (const std::string& line : lines) {
    if (line.rfind("Registration of ", 0) == 0) {
      ++registrations;
      EXPECT_NE(line.find(" RC "), std::string::npos);
      // On the second call the functions are already there, so each registration must report
      // something other than 0, and the result line is still that of the first call.
      EXPECT_EQ(line.find(" RC 0"), std::string::npos) << "already registered: " << line;
    }
  }
  // ZOLKAINIT does not register itself, which leaves 16 of the 17 functions.
  EXPECT_EQ(registrations, 16);
  EXPECT_EQ(lines[1], "Entering setcons");
}

TEST(Lifecycle, ArgumentsAreIgnored) {
  ScriptRun run = run_rexx(
      "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
      "a = ZOLKAINIT(1, , 'x')\n"
      "b = ZOLKACONS('p', 'q')\n"
      "c = ZOLKATERM(,)\n");
  ASSERT_EQ(run.start_rc, 0);
  EXPECT_EQ(run.var("A").rfind("0 0 0 ZOLKAINIT OK ", 0), 0u);
  EXPECT_EQ(run.var("B"), "0 0 0 ZOLKACONS OK ");
  EXPECT_EQ(run.var("C"), "0 0 0 ZOLKATERM OK Rexx KX Functions are no longer available ");
}

TEST(Lifecycle, ConsRepublishesAndResetsStatus) {
  // Both values are spoilt first, so the expected ones can only come from the call; 4294967295 is
  // the largest unsigned 32-bit number.
  ScriptRun run = run_with_package(
      "KXWI_UNLIMITED = 'changed'; ZOLKA.LASTRC = -5\n"
      "r = ZOLKACONS()\n");
  EXPECT_EQ(run.var("R"), "0 0 0 ZOLKACONS OK ");
  EXPECT_EQ(run.var("KXWI_UNLIMITED"), "4294967295");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "0");
}

TEST(Lifecycle, TermRemovesEveryFunctionAndKeepsStatus) {
  std::string script(kLoadPackage);
  script += "before = 0\n";
  // RxFuncQuery answers 0 for a registered function. The queries are generated from the package's
  // own table, so a new function is covered without a change here, but the count of 17 below must
  // follow.
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    script += "if RxFuncQuery('" + std::string(function.declaration.name) +
              "') = 0 then before = before + 1\n";
  }
  script +=
      "ZOLKA.LASTRC = 'kept'\n"
      "t = ZOLKATERM()\n";
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    const std::string name = function.declaration.name;
    // The list is assigned only when a function is still found, so an unset variable means that
    // none was left.
    script += "if RxFuncQuery('" + name + "') = 0 then callable = callable '" + name + "'\n";
  }
  ScriptRun run = run_rexx(script);
  ASSERT_EQ(run.start_rc, 0);
  EXPECT_EQ(run.var("T"), "0 0 0 ZOLKATERM OK Rexx KX Functions are no longer available ");
  EXPECT_EQ(run.var("BEFORE"), "17");
  EXPECT_EQ(run.var("CALLABLE"), "<unset>") << "still callable:" << run.var("CALLABLE");
  // Unlike ZOLKAINIT and ZOLKACONS, ZOLKATERM leaves the status variables alone.
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "kept");
}

TEST(Lifecycle, TermTracesDeregistrationsAndMutexDeletion) {
  ScriptRun run = run_with_package(
      "ZOLKATRACE = 'TERM INIT'\n"
      "call ZOLKATERM\n",
      true);
  std::vector<std::string> lines = run.lines();
  // The fixed positions below need 23 lines: one on entry, 17 deregistrations from ZOLKACONN to
  // ZOLKAINIT, four for the two mutexes and one on leaving. The mutexes go only after the last
  // function has been deregistered.
  ASSERT_GE(lines.size(), 23u);
  EXPECT_EQ(lines[0], "Entering ZOLKAterm");
  EXPECT_EQ(lines[1], "Deregistration of ZOLKACONN RC 0");
  EXPECT_EQ(lines[17], "Deregistration of ZOLKAINIT RC 0");
  EXPECT_EQ(lines[18], "Deleting the Mutex ");
  EXPECT_EQ(lines[19], " Mutex deletion rc 1 (F0 T1) ");
  EXPECT_EQ(lines[20], "Deleting the Mutex base ");
  EXPECT_EQ(lines[21], " Mutex base deletion rc 1 (F0 T1) ");
  EXPECT_EQ(lines[22], "Leaving ZOLKAterm ");
}

TEST(Lifecycle, InitAfterTermMakesThePackageUsableAgain) {
  ScriptRun run = run_with_package(
      "call ZOLKATERM\n"
      "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
      "call ZOLKAINIT\n"
      "r = ZOLKACONS()\n");
  ASSERT_EQ(run.start_rc, 0);
  EXPECT_EQ(run.var("R"), "0 0 0 ZOLKACONS OK ");
}

}  // namespace
}  // namespace zolka_test
