// kxqm_test.cpp: the kxqm command, run as a program.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "kxqm_runner.h"
#include "qm_fixture.h"
#include "store/open_store.h"

namespace kxqm::test {
namespace {

// Joins the queue manager fixture with the command runner, so a test can change something with
// kxqm in a child process and look at it through calls made in its own process, or the other way
// round. Both sides work under the same home_, where the runner also puts its scratch files. Tests
// of this class are parameterised and repeat for the stores that the macro at the end of the file
// names.
class KxqmTest : public QmTest, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }
  // kxqm create's options that put queue manager name on the run's store.
  std::vector<std::string> place_options(const std::string& name) {
    // An empty list adds nothing to the command line, so callers can append the result without
    // asking which store the run uses.
    if (!on_server(name)) return {};
    admin::StorePlace place = new_place();
    return {"--url", place.url, "--schema", place.schema};
  }
};

// For tests that run once, on the embedded store: help texts and command-line mistakes, which need
// no repeating for other stores, and the check of where a store's file lies on disk.
class EmbeddedKxqmTest : public SqliteQmTest, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }
};

// Status 2 goes with a command line that is wrong in itself, status 1 with a well-formed request
// that the present objects do not allow. Defining Q1 again gives 1 because the name is taken; a
// priority of 10 gives 2 whatever exists.
TEST_P(KxqmTest, RefusalsAreOneLineErrorsThatChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Several values sit just past a limit: 104857601 is 100 MiB plus one byte, and 129 characters
  // of user data is one more than the 128 the message names. 99999999999 does not fit in 32 bits,
  // so it also tests number parsing. The literal with \x9b is split because a hex escape takes in
  // as many hex digits as follow, and would swallow the 31; the bytes c2 9b are the UTF-8 form of
  // the control character U+009B.
  const Case cases[] = {
      {{"define", "NOPE", "Q"}, 1, "kxqm create NOPE"},
      {{"define", "QM1", "Q1"}, 1, "already exists"},
      {{"define", "QM1", "NEW", "--max-depth", "-1"}, 2, "--max-depth"},
      {{"define", "QM1", "NEW", "--max-depth", "99999999999"}, 2, "--max-depth"},
      {{"define", "QM1", "NEW", "--priority", "10"}, 2, "--priority"},
      {{"define", "QM1", "NEW", "--persistent", "maybe"}, 2, "--persistent"},
      {{"define", "QM1", "bad name"}, 2, "invalid queue name"},
      {{"define", "QM1", std::string(49, 'Q')}, 2, "invalid queue name"},
      {{"define", "QM1", "NEW", "--colour", "red"}, 2, "unknown option"},
      {{"alter", "QM1", "Q1", "--max-msg-length", "104857601"}, 2, "--max-msg-length"},
      {{"alter", "QM1", "Q1"}, 2, "nothing to change"},
      {{"alter", "QM1", "MISSING", "--priority", "1"}, 1, "kxqm define QM1 MISSING"},
      {{"create", "QM1"}, 1, "already exists"},
      {{"create", "with space"}, 2, "invalid queue manager name"},
      {{"delete", "NOPE"}, 1, "does not exist"},
      {{"show", "QM1", "MISSING"}, 1, "does not exist"},
      {{"frobnicate"}, 2, "unknown command"},
      {{}, 2, "kxqm --help"},
      {{"remove", "QM1"}, 2, "usage"},
      {{"define", "QM1", "AL", "--type", "alias"}, 2, "--base"},
      {{"define", "QM1", "RQ", "--type", "remote", "--remote-queue", "X"}, 2, "--remote-qmgr"},
      {{"define", "QM1", "NEW", "--type", "topic"}, 2, "--type"},
      {{"define", "QM1", "NEW", "--trigger-type", "sometimes"}, 2, "'first'"},
      {{"alter", "QM1", "Q1", "--service-interval-event", "sometimes"}, 2, "'high'"},
      {{"alter", "QM1", "Q1", "--service-interval", "-5"}, 2, "--service-interval"},
      {{"define", "QM1", "NEW", "--process", "bad name"}, 2, "--process"},
      {{"define", "QM1", "AL", "--type", "alias", "--base", "Q1", "--usage", "transmission"},
       2,
       "only local queues"},
      {{"alter-qmgr", "QM1"}, 2, "nothing to change"},
      {{"alter-qmgr", "QM1", "--local-events", "yes"}, 2, "'enabled'"},
      {{"define-process", "QM1", "P", "--appl-type", "-3"}, 2, "--appl-type"},
      {{"define-process", "QM1", "P", "--user-data", std::string(129, 'u')}, 2, "128"},
      {{"alter-process", "QM1", "MISSING", "--appl-id", "x"}, 1, "kxqm define-process QM1 MISSING"},
      {{"remove-process", "QM1", "MISSING"}, 1, "does not exist"},
      {{"channel", "QM1", "Q1", "QM1"}, 2, "two different"},
      {{"channel", "QM1", "Q1", "NOPE"}, 1, "cannot connect"},
      {{"channel", "QM1", "Q1", "QM1X", "--batch", "0"}, 2, "--batch"},
      // Control characters of names and values come back escaped, never raw.
      {{"define", "QM1", "Q\x1b[31mRED"}, 2, "'Q\\x1B[31mRED'"},
      {{"define", "QM1",
        "Q\xc2\x9b"
        "31mRED"},
       2,
       "'Q\\u009B31mRED'"},
      {{"create", "QM\rX"}, 2, "QM\\x0DX"},
      {{"alter", "QM1", "Q1", "--max-depth", "1\x1b"}, 2, "'1\\x1B'"},
  };
  for (const auto& c : cases) {
    CommandRun r = kxqm(c.args);
    // One case has no arguments at all, so the label must not index args before checking.
    std::string what =
        c.args.empty() ? "(nothing)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << what;
    // This has to stop the test before the next check. On an empty string find gives npos and
    // size() - 1 wraps round to the same value, so the one-line check would pass with no message
    // at all.
    ASSERT_FALSE(r.err.empty()) << what;
    // The first newline must also be the last character, which proves both that there is just one
    // line and that it is ended.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
    // Leaves out the final newline. The cast matters where char is signed: bytes from 0x80 up, as
    // in UTF-8 text, would compare as negative and fail. Such bytes pass here, so the escaping of
    // U+009B is checked by the expected text instead.
    for (std::size_t i = 0; i + 1 < r.err.size(); ++i)
      EXPECT_TRUE(static_cast<unsigned char>(r.err[i]) >= 0x20 && r.err[i] != 0x7f)
          << what << ": a raw control character in " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
  }
  // Looks for traces of the refused commands: NEW must not exist after its many failed
  // definitions, and Q1 must still have 4194304 (4 MiB) rather than the length that alter was
  // refused.
  EXPECT_EQ(kxqm({"show", "QM1", "NEW"}).status, 1);
  CommandRun q1 = kxqm({"show", "QM1", "Q1", "--json"});
  EXPECT_EQ(nlohmann::json::parse(q1.out)["max_msg_length"], 4194304) << q1.out;
}

// What would leave the queue manager unable to do its work is refused, and
// the queue stays: the queues it sends events, dead letters, trigger
// messages and messages for other queue managers to, and an alias's base.
TEST_P(KxqmTest, RefusesWhatWouldLeaveTheQueueManagerBroken) {
  // The order matters where one object names another: INITQ and APP come before TQ, BASEQ before
  // AL, XQ before RQ. RQ2 names no transmission queue and so relies on the one called after its
  // remote queue manager, QM2. The first element spells out its type because the compiler cannot
  // deduce one from nested braces alone.
  for (const std::vector<std::string>& setup :
       {std::vector<std::string>{"define", "QM1", "INITQ"},
        {"define-process", "QM1", "APP", "--appl-id", "/bin/true"},
        {"define", "QM1", "TQ", "--trigger", "on", "--initiation-queue", "INITQ", "--process",
         "APP"},
        {"define", "QM1", "BASEQ"},
        {"define", "QM1", "AL", "--type", "alias", "--base", "BASEQ"},
        {"define", "QM1", "XQ", "--usage", "transmission"},
        {"define", "QM1", "QM2", "--usage", "transmission"},
        {"define", "QM1", "DXQ", "--usage", "transmission"},
        {"define", "QM1", "RQ", "--type", "remote", "--remote-queue", "T", "--remote-qmgr", "QMX",
         "--xmit-queue", "XQ"},
        {"define", "QM1", "RQ2", "--type", "remote", "--remote-queue", "T", "--remote-qmgr", "QM2"},
        {"alter-qmgr", "QM1", "--default-xmit-queue", "DXQ"}}) {
    CommandRun r = kxqm(setup);
    // Stops at the first failure, since the refusals below depend on these objects. The label may
    // use setup[2] because the shortest setup command has three words.
    ASSERT_EQ(r.status, 0) << setup[0] << " " << setup[2] << ": " << r.err;
  }
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // These commands are well formed, so they are expected to end with 1, not 2. For a queue that
  // other objects use, the message must name the user, such as 'TQ' for INITQ, so that an operator
  // knows what to change first. An alias may not stand on another alias or on a model queue.
  const Case cases[] = {
      {{"remove", "QM1", "KX.DEAD.LETTER.QUEUE"}, "dead-letter queue of queue manager"},
      {{"remove", "QM1", "KX.QMGR.EVENT"}, "receives the events"},
      {{"remove", "QM1", "KX.PERFM.EVENT"}, "receives the events"},
      {{"remove", "QM1", "KX.CHANNEL.EVENT"}, "receives the events"},
      {{"remove", "QM1", "INITQ"}, "initiation queue of 'TQ'"},
      {{"remove", "QM1", "BASEQ"}, "base queue of alias 'AL'"},
      {{"remove", "QM1", "XQ"}, "transmission queue of remote queue 'RQ'"},
      {{"remove", "QM1", "QM2"}, "transmission queue of remote queue 'RQ2'"},
      {{"remove", "QM1", "DXQ"}, "default transmission queue"},
      {{"define", "QM1", "AL2", "--type", "alias", "--base", "MISSING"}, "does not exist"},
      {{"define", "QM1", "AL2", "--type", "alias", "--base", "AL"}, "is an alias queue"},
      {{"define", "QM1", "AL2", "--type", "alias", "--base", "KX.DEFAULT.MODEL.QUEUE"},
       "is a model queue"},
      {{"alter", "QM1", "AL", "--base", "MISSING"}, "does not exist"},
      {{"alter-qmgr", "QM1", "--dead-letter-queue", "MISSING"}, "does not exist"},
      {{"alter-qmgr", "QM1", "--dead-letter-queue", "KX.DEFAULT.MODEL.QUEUE"}, "model queue"},
  };
  for (const auto& c : cases) {
    CommandRun r = kxqm(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[2] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos)
        << c.args[0] << " " << c.args[2] << ": " << r.err;
  }
  // The status alone would not show a removal that took effect before the error was reported, so
  // the queues are looked up again. The same goes for AL2, which must not be left behind by its
  // refused definitions.
  const auto names = kxqm({"show", "QM1", "--names"}).out;
  for (const char* kept : {"KX.DEAD.LETTER.QUEUE", "KX.QMGR.EVENT", "INITQ", "BASEQ", "XQ", "DXQ"})
    EXPECT_NE(names.find(std::string(kept) + "\n"), std::string::npos) << kept;
  EXPECT_EQ(names.find("AL2\n"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(kxqm({"show", "QM1", "--json"}).out)["qmgr"]["dead_letter_queue"],
            "KX.DEAD.LETTER.QUEUE");
  // Once nothing relies on it, it goes.
  ASSERT_EQ(kxqm({"alter-qmgr", "QM1", "--dead-letter-queue", ""}).status, 0);
  CommandRun removed = kxqm({"remove", "QM1", "KX.DEAD.LETTER.QUEUE"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  // The alias has to go first: with AL still there, removing BASEQ is the refusal tested above.
  ASSERT_EQ(kxqm({"remove", "QM1", "AL"}).status, 0);
  EXPECT_EQ(kxqm({"remove", "QM1", "BASEQ"}).status, 0);
}

TEST_F(EmbeddedKxqmTest, NamesCannotEscapeTheHomeDirectory) {
  CommandRun r = kxqm({"create", "a/../../b"});
  EXPECT_EQ(r.status, 0) << r.err;
  KXHCONN h = 0;
  // The name still works exactly as it was given; only its form on disk differs.
  EXPECT_EQ(connect(&h, "a/../../b"), kOk);
  // Everything stayed inside KXQM_HOME/qmgrs.
  EXPECT_EQ(access((home_ + "/../b").c_str(), F_OK), -1);
  // A slash in the name is written as %2F, so the whole name becomes a single directory under
  // qmgrs and its dots no longer act as path steps.
  EXPECT_EQ(access((home_ + "/qmgrs/a%2F..%2F..%2Fb/store.db").c_str(), F_OK), 0);
}

// Follows one queue from definition to removal, switching between the command and an open handle
// in the test process, because what kxqm may do depends on who has the queue open and on what it
// holds.
TEST_P(KxqmTest, DefineAlterShowClearRemove) {
  ASSERT_EQ(kxqm({"define", "QM1", "ORDERS", "--max-depth", "3", "--sequence", "fifo",
                  "--persistent", "yes", "--description", "incoming orders"})
                .status,
            0);
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "ORDERS", KXOO_OUTPUT);
  ASSERT_EQ(put(h, q, "one"), kOk);
  ASSERT_EQ(put(h, q, "two"), kOk);

  CommandRun show = kxqm({"show", "QM1", "ORDERS", "--json"});
  ASSERT_EQ(show.status, 0) << show.err;
  const nlohmann::json orders = nlohmann::json::parse(show.out);
  EXPECT_EQ(orders["depth"], 2) << show.out;
  // The one output handle is q, held by the test process. kxqm runs in another process and still
  // counts it, so the open count is shared and not private to a program.
  EXPECT_EQ(orders["open_output"], 1) << show.out;
  EXPECT_EQ(orders["description"], "incoming orders");
  EXPECT_EQ(orders["default_persistent"], true);

  CommandRun table = kxqm({"show", "QM1"});
  ASSERT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("ORDERS"), std::string::npos);
  EXPECT_NE(table.out.find("QUEUE"), std::string::npos);

  // Clearing and removing wait until nobody has the queue open.
  EXPECT_EQ(kxqm({"clear", "QM1", "ORDERS"}).status, 1);
  EXPECT_EQ(kxqm({"remove", "QM1", "ORDERS"}).status, 1);
  Codes c{};
  KXCLOSE(h, &q, KXCO_NONE, &c.cc, &c.reason);
  // With the handle closed, removal is still refused, now for another reason: the two messages are
  // still there. The text has to offer --purge, which tells this refusal from the earlier one.
  EXPECT_EQ(kxqm({"remove", "QM1", "ORDERS"}).err.find("--purge") != std::string::npos, true);
  ASSERT_EQ(kxqm({"alter", "QM1", "ORDERS", "--put", "inhibited"}).status, 0);
  // Opening for output still succeeds on an inhibited queue; the refusal comes only when a message
  // is put.
  q = open_ok(h, "ORDERS", KXOO_OUTPUT);
  EXPECT_EQ(put(h, q, "three"), failed(KXRC_PUT_INHIBITED));
  // Needed before the clear below, which would be refused as before while this handle is open.
  KXCLOSE(h, &q, KXCO_NONE, &c.cc, &c.reason);
  CommandRun cleared = kxqm({"clear", "QM1", "ORDERS"});
  EXPECT_EQ(cleared.status, 0) << cleared.err;
  // Two and not three: the put of "three" was refused, so only "one" and "two" were stored.
  EXPECT_NE(cleared.out.find("2 message"), std::string::npos);
  EXPECT_EQ(kxqm({"remove", "QM1", "ORDERS"}).status, 0);
  // The connection was made before the queue was removed, so this also shows that it does not go
  // on using an old definition.
  EXPECT_EQ(open(h, "ORDERS", KXOO_OUTPUT, &q), failed(KXRC_UNKNOWN_OBJECT_NAME));
}

// Defines a chain of objects that refer to each other, reads their attributes back as JSON and as
// a table, and then puts messages to show that the definitions have an effect and are not merely
// stored.
TEST_P(KxqmTest, ObjectsForTriggersRemoteQueuesAndEvents) {
  ASSERT_EQ(kxqm({"define-process", "QM1", "APP", "--appl-type", "script", "--appl-id",
                  "/srv/app.rexx", "--user-data", "hello"})
                .status,
            0);
  // Sets only env_data. The checks below find user_data still "hello", so alter keeps the
  // attributes it is not given.
  ASSERT_EQ(kxqm({"alter-process", "QM1", "APP", "--env-data", "X=1"}).status, 0);
  ASSERT_EQ(
      kxqm({"define", "QM1", "TQ", "--trigger", "on", "--trigger-type", "depth", "--trigger-depth",
            "2", "--initiation-queue", "KX.DEFAULT.INITIATION.QUEUE", "--process", "APP"})
          .status,
      0);
  ASSERT_EQ(kxqm({"define", "QM1", "AL", "--type", "alias", "--base", "TQ"}).status, 0);
  ASSERT_EQ(kxqm({"define", "QM1", "QM2", "--usage", "transmission"}).status, 0);
  ASSERT_EQ(kxqm({"define", "QM1", "RQ", "--type", "remote", "--remote-queue", "T", "--remote-qmgr",
                  "QM2"})
                .status,
            0);
  ASSERT_EQ(
      kxqm({"alter-qmgr", "QM1", "--performance-events", "enabled", "--default-xmit-queue", "QM2"})
          .status,
      0);
  // A second change to TQ, after its trigger settings; both sets of attributes are read back
  // together below, so neither may overwrite the other.
  ASSERT_EQ(
      kxqm({"alter", "QM1", "TQ", "--service-interval", "1500", "--service-interval-event", "high"})
          .status,
      0);

  const auto process = nlohmann::json::parse(kxqm({"show-process", "QM1", "APP", "--json"}).out);
  EXPECT_EQ(process["appl_type"], "script") << process;
  EXPECT_EQ(process["env_data"], "X=1") << process;
  EXPECT_EQ(process["user_data"], "hello") << process;
  const auto tq = nlohmann::json::parse(kxqm({"show", "QM1", "TQ", "--json"}).out);
  EXPECT_EQ(tq["trigger_type"], "depth") << tq;
  EXPECT_EQ(tq["trigger"], true) << tq;
  EXPECT_EQ(tq["process"], "APP") << tq;
  EXPECT_EQ(tq["service_interval"], 1500) << tq;
  EXPECT_EQ(tq["service_interval_event"], "high") << tq;
  CommandRun all = kxqm({"show", "QM1"});
  // The two spaces are part of the match: both attribute names are 18 characters long and are
  // followed by the same padding, so a change to the table's column width breaks these checks.
  EXPECT_NE(all.out.find("performance_events  enabled"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("default_xmit_queue  QM2"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("alias"), std::string::npos);
  EXPECT_NE(all.out.find("remote"), std::string::npos);
  EXPECT_NE(all.out.find("APP"), std::string::npos);

  // What was defined works: two puts through the alias trigger once.
  KXHCONN h = connect_ok();
  KXHOBJ a = open_ok(h, "AL", KXOO_OUTPUT);
  ASSERT_EQ(put(h, a, "1"), kOk);
  ASSERT_EQ(put(h, a, "2"), kOk);
  // AL leads to TQ, whose trigger depth is 2. The first put brings the depth to 1 and triggers
  // nothing; the second brings it to 2 and puts one trigger message on the initiation queue.
  EXPECT_EQ(depth(h, "KX.DEFAULT.INITIATION.QUEUE"), 1);
  // Removal succeeds although TQ still names APP as its process. A process in use is not protected
  // in the way that base, initiation and transmission queues are.
  EXPECT_EQ(kxqm({"remove-process", "QM1", "APP"}).status, 0);
  EXPECT_EQ(kxqm({"show-process", "QM1", "APP"}).status, 1);
}

TEST_P(KxqmTest, CreateDefaultListAndDelete) {
  std::vector<std::string> create = {"create", "QM2", "--default"};
  for (auto& o : place_options("QM2")) create.push_back(o);
  ASSERT_EQ(kxqm(create).status, 0);
  CommandRun list = kxqm({"show", "--json"});
  bool listed = false;
  // Stays false both when QM2 is missing and when it is listed without being the default, so the
  // single check after the loop covers both.
  for (const auto& qm : nlohmann::json::parse(list.out))
    if (qm["name"] == "QM2") listed = qm["default"] == true;
  EXPECT_TRUE(listed) << list.out;
  EXPECT_EQ(kxqm({"default"}).out, "QM2\n");
  KXHCONN h = connect_ok("");
  CommandRun refused = kxqm({"delete", "QM2"});
  // Refused because of the connection just made; the message has to name the option that overrides
  // this.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  Codes c{};
  // Must come before the second delete, which does without --force and so succeeds only when
  // nobody is connected.
  KXDISC(&h, &c.cc, &c.reason);
  connections_.clear();
  EXPECT_EQ(kxqm({"delete", "QM2"}).status, 0);
  EXPECT_EQ(connect(&h, "QM2"), failed(KXRC_Q_MGR_NAME_ERROR));
  // Deleting the default queue manager leaves no default behind: the command fails instead of
  // printing the name of one that is gone.
  EXPECT_EQ(kxqm({"default"}).status, 1);
}

// A queue manager on a server that another machine deleted is left out of
// the list, with a note saying how to forget it here.
TEST_P(KxqmTest, ShowLeavesOutAQueueManagerDeletedElsewhere) {
  if (!on_server("QM2")) GTEST_SKIP() << "only queue managers on a server are shared";
  // Kept in a variable because the same URL and schema are needed again to drop the store behind
  // kxqm's back.
  const admin::StorePlace place = new_place();
  ASSERT_EQ(kxqm({"create", "QM2", "--url", place.url, "--schema", place.schema}).status, 0);
  EXPECT_NE(kxqm({"show", "--names"}).out.find("QM2\n"), std::string::npos);
  std::string error;
  // Drops the store directly and not through kxqm delete, so the local record of QM2 remains. That
  // is the state another machine's delete would leave here.
  ASSERT_EQ(drop_store(postgresql_location(place.url, place.schema), &error), StoreStatus::kOk)
      << error;
  // The three forms must agree: a queue manager that is gone is no error, the others are still
  // listed, and the note goes to standard error. That keeps it out of the JSON and the plain
  // names, which scripts read from standard output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show"}, {"show", "--json"}, {"show", "--names"}}) {
    CommandRun r = kxqm(args);
    EXPECT_EQ(r.status, 0) << args.back() << ": " << r.err;
    EXPECT_EQ(r.out.find("QM2"), std::string::npos) << args.back() << ": " << r.out;
    EXPECT_NE(r.out.find("QM1"), std::string::npos) << args.back() << ": " << r.out;
    EXPECT_NE(r.err.find("'QM2' was deleted from its database"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kxqm detach QM2"), std::string::npos) << r.err;
  }
  EXPECT_EQ(kxqm({"detach", "QM2"}).status, 0);
  // Once QM2 is detached the note is gone too, which shows that the local record was its only
  // source.
  EXPECT_EQ(kxqm({"show"}).err, "");
}

TEST_F(EmbeddedKxqmTest, HelpEverywhere) {
  for (std::string verb : {"create",        "attach",
                           "detach",        "delete",
                           "default",       "define",
                           "alter",         "show",
                           "clear",         "remove",
                           "alter-qmgr",    "define-process",
                           "alter-process", "remove-process",
                           "show-process",  "channel",
                           "put",           "get",
                           "browse",        "watch"}) {
    // This output is the reference for the command: the other ways of asking are compared with it
    // in full, so a difference of one character fails.
    const std::string help = kxqm({verb, "--help"}).out;
    EXPECT_NE(help.find("usage: kxqm " + verb), std::string::npos) << verb;
    // -h, --help after words, and kxqm help COMMAND say the same, even
    // where the words would be wrong.
    for (const std::vector<std::string>& asked : {std::vector<std::string>{verb, "-h"},
                                                  {verb, "QM1", "-h"},
                                                  {verb, "bad name", "--help"},
                                                  {"help", verb}}) {
      CommandRun r = kxqm(asked);
      EXPECT_EQ(r.status, 0) << verb << " " << asked[1] << ": " << r.err;
      EXPECT_EQ(r.out, help) << verb << " " << asked[1];
    }
  }
  CommandRun r = kxqm({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("kxqm define QM QUEUE"), std::string::npos);
}

// Every command the general help lists has help of its own, and every
// command that lists something can list it as JSON.
TEST_F(EmbeddedKxqmTest, EveryListedCommandHasHelpAndListingsTakeJson) {
  // The general help is the source of the command list, so a command added there is checked
  // without changing this test, and fails if it has no help of its own.
  CommandRun all = kxqm({"--help"});
  ASSERT_EQ(all.status, 0);
  std::vector<std::string> verbs;
  std::istringstream lines(all.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  kxqm ", 0) != 0) continue;
    // Position 7 is just after the two spaces and "kxqm ". In "  kxqm define QM QUEUE" the next
    // space is at 13, which gives the 6 characters of "define". For a command without operands
    // find returns npos, and substr stops at the end of the line.
    std::string verb = line.substr(7, line.find(' ', 7) - 7);
    verbs.push_back(verb);
    CommandRun help = kxqm({verb, "--help"});
    EXPECT_EQ(help.status, 0) << verb;
    // Dropping the two leading spaces turns the listed line into the usage line. The command's own
    // help must open with exactly that and then a blank line, so the two texts cannot drift apart.
    EXPECT_EQ(help.out.rfind("usage: " + line.substr(2) + "\n\n", 0), 0u) << verb << ":\n"
                                                                          << help.out;
  }
  // Guards the loop itself: if the layout of the help changed and no line matched the prefix any
  // more, the checks inside would never run and the test would pass.
  EXPECT_GE(verbs.size(), 20u) << all.out;
  // The README shows the same list.
  std::ifstream readme_file(ZOLKA_README);
  // If the file cannot be opened the text is empty, and the search below then fails for the listed
  // commands instead of passing unnoticed.
  const std::string readme(std::istreambuf_iterator<char>(readme_file), {});
  std::istringstream listed(all.out);
  for (std::string line; std::getline(listed, line);) {
    if (line.rfind("  kxqm ", 0) != 0) continue;
    // The newlines on both sides demand a whole line with the same indentation, so a README entry
    // with extra or outdated operands does not count.
    EXPECT_NE(readme.find("\n" + line + "\n"), std::string::npos) << "README lacks: " << line;
  }
  for (const std::string listing : {"show", "show-process", "get", "browse", "watch"}) {
    // Checks the name against the parsed list first, so a listing command that was renamed is
    // reported as missing rather than only as lacking --json.
    EXPECT_NE(std::find(verbs.begin(), verbs.end(), listing), verbs.end()) << listing;
    EXPECT_NE(kxqm({listing, "--help"}).out.find("--json"), std::string::npos) << listing;
  }
}

// Every mistake on the command line ends with status 2 and one line that
// says what was wrong, and what was probably meant.
TEST_F(EmbeddedKxqmTest, UsageErrorsSayWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    // Fragments that must all appear in the one line: usually what was wrong, and then the
    // suggestion or the usage.
    std::vector<const char*> says;
  };
  // Options may be shortened as long as the short form is unique. --depth-hi is refused because
  // more than one option begins that way, while --desc is accepted near the end of this test. A
  // misspelling that is close to two commands, like defin, has to suggest both.
  const Case cases[] = {
      {{"defin", "QM1", "Q"},
       {"unknown command 'defin'", "did you mean define or define-process?"}},
      {{"shwo"}, {"did you mean show?"}},
      {{"help", "brose"}, {"unknown command 'brose'", "did you mean browse?"}},
      {{"--jsn"}, {"unknown option --jsn", "options follow the command"}},
      {{"show", "QM1", "--jsn"}, {"unknown option --jsn", "did you mean --json?"}},
      {{"show", "QM1", "-json"}, {"unknown option -json", "did you mean --json?"}},
      {{"get", "QM1", "Q1", "--cuont", "2"}, {"unknown option --cuont", "did you mean --count?"}},
      {{"define", "QM1", "Q", "--depth-hi", "50"}, {"--depth-hi is short for more than one"}},
      {{"show", "QM1", "--json=yes"}, {"--json takes no value"}},
      {{"get", "QM1", "Q1", "--count"}, {"--count needs a value"}},
      {{"remove", "QM1"}, {"remove needs QUEUE", "usage: kxqm remove QM QUEUE"}},
      {{"channel", "QM1"}, {"channel needs XMITQ TOQM"}},
      {{"clear", "QM1", "Q1", "Q2"}, {"unexpected 'Q2'", "usage: kxqm clear"}},
      {{"create", "with space"}, {"invalid queue manager name 'with space'"}},
      {{"browse", "QM1", "bad/name!"}, {"invalid queue name 'bad/name!'"}},
      {{"remove-process", "QM1", "a b"}, {"invalid process name 'a b'"}},
      {{"create", "QM9", "--url", "mysql://db/x"}, {"--url", "postgresql://"}},
      {{"create", "QM9", "--schema", "s"}, {"--schema goes with --url"}},
      {{"define", "QM1", "RQ", "--type", "remote"}, {"--remote-queue NAME and --remote-qmgr NAME"}},
      {{"watch", "QM1", "--interval", "0"}, {"--interval needs a number of seconds"}},
  };
  for (const auto& c : cases) {
    // A build without PostgreSQL support refuses every URL alike, with status 1.
    if (!store_kind_built(StoreLocation::Kind::kPostgresql) &&
        std::find(c.args.begin(), c.args.end(), "--url") != c.args.end())
      continue;
    CommandRun r = kxqm(c.args);
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.status, 2) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
    // Together with the next check this fixes the form: one line that starts with the program's
    // name, so it can be told apart in a script's mixed output.
    EXPECT_EQ(r.err.rfind("kxqm: ", 0), 0u) << what << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
    for (std::size_t i = 0; i + 1 < r.err.size(); ++i)
      EXPECT_TRUE(static_cast<unsigned char>(r.err[i]) >= 0x20 && r.err[i] != 0x7f)
          << what << ": a raw control character in " << r.err;
    for (const char* part : c.says)
      EXPECT_NE(r.err.find(part), std::string::npos) << what << ": " << r.err;
  }
  // QM1 alone remains, so the create commands refused above left no half-made queue manager.
  EXPECT_EQ(kxqm({"show", "--names"}).out, "QM1\n") << "nothing was created";
  // Message texts may start with a dash; so may option values.
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "-5", "--description"}).status, 2);
  // The words -5 and - are taken as texts by themselves. The -- ends the options and is not
  // stored, which lets --x after it be a text as well.
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "-5", "-", "--", "--x"}).status, 0);
  // Three messages and no more: the refused put before this one did not store its -5 before it
  // found the bad option.
  EXPECT_EQ(kxqm({"browse", "QM1", "Q1"}).out, "-5\n-\n--x\n");
  // Here -h is the value of --desc and not a request for help; reading the description back proves
  // it, since printing help would also have ended with status 0.
  ASSERT_EQ(kxqm({"define", "QM1", "DASHED", "--desc", "-h"}).status, 0) << "an abbreviation";
  EXPECT_EQ(nlohmann::json::parse(kxqm({"show", "QM1", "DASHED", "--json"}).out)["description"],
            "-h");
}

TEST_P(KxqmTest, ShowConnectionsListsWhoIsConnected) {
  CommandRun none = kxqm({"show", "QM1", "--connections"});
  ASSERT_EQ(none.status, 0) << none.err;
  // The command must not list itself, although it has to look into the queue manager to answer.
  // With --json an empty list is still an array, so a script needs no special case.
  EXPECT_EQ(none.out, "no connections\n");
  EXPECT_EQ(kxqm({"show", "QM1", "--connections", "--json"}).out, "[]\n");
  // The connection belongs to the test process, which is why the pid expected below is getpid().
  connect_ok();
  CommandRun one = kxqm({"show", "QM1", "--connections"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.rfind("ID  ", 0), 0u) << one.out;
  // The spaces around the number keep a pid such as 123 from matching inside 41234.
  EXPECT_NE(one.out.find(" " + std::to_string(getpid()) + "  "), std::string::npos) << one.out;
  const auto json = nlohmann::json::parse(kxqm({"show", "QM1", "--connections", "--json"}).out);
  ASSERT_EQ(json.size(), 1u) << json;
  EXPECT_EQ(json[0]["pid"], getpid()) << json;
  // The option needs a queue manager and takes no queue, so one word too few and one too many are
  // both usage errors.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"show", "--connections"},
                                                {"show", "QM1", "Q1", "--connections"}}) {
    CommandRun r = kxqm(wrong);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("kxqm show QM --connections"), std::string::npos) << r.err;
  }
}

// Every listing that takes --json writes JSON a strict parser reads, in one
// style: two-valued attributes as true and false (never "yes" or "on"),
// times as ISO-8601 with their zone, "qmgr" for a queue manager, and
// valid UTF-8 whatever bytes a description holds.
TEST_P(KxqmTest, EveryJsonListingParsesInOneStyle) {
  // The byte ff never occurs in valid UTF-8, so this description cannot be written to JSON
  // unchanged.
  ASSERT_EQ(kxqm({"alter", "QM1", "Q1", "--description", "caf\xff bytes"}).status, 0);
  ASSERT_EQ(kxqm({"define-process", "QM1", "APP", "--appl-id", "/bin/true"}).status, 0);
  ASSERT_EQ(kxqm({"define", "QM1", "QM2", "--usage", "transmission"}).status, 0);
  ASSERT_EQ(kxqm({"define", "QM1", "RQ", "--type", "remote", "--remote-queue", "T", "--remote-qmgr",
                  "QM2"})
                .status,
            0);
  // Messages and a connection have to exist before the loop, because browse, get and --connections
  // must each show at least one time.
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "text", "more text"}).status, 0);
  connect_ok();
  // browse stands before get because get takes messages off the queue. watch is limited to one
  // round, as the test waits for the command to end.
  const std::vector<std::vector<std::string>> listings = {
      {"show"},
      {"show", "QM1"},
      {"show", "QM1", "Q1"},
      {"show", "QM1", "RQ"},
      {"show", "QM1", "--connections"},
      {"show-process", "QM1"},
      {"show-process", "QM1", "APP"},
      {"browse", "QM1", "Q1"},
      {"get", "QM1", "Q1"},
      {"watch", "QM1", "--count", "1"},
  };
  // The fraction of a second may be left out, but the zone may not: a local time without Z or an
  // offset fails.
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d))");
  // Copied and not referenced, because --json is appended to it.
  for (auto args : listings) {
    args.push_back("--json");
    CommandRun r = kxqm(args);
    const std::string what = args[0] + " " + (args.size() > 2 ? args[2] : "");
    ASSERT_EQ(r.status, 0) << what << ": " << r.err;
    nlohmann::json v;
    ASSERT_NO_THROW(v = nlohmann::json::parse(r.out)) << what << ":\n" << r.out;
    int times = 0;
    // A lambda cannot name itself, so it is held in a std::function that it captures by reference
    // and calls for nested values.
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& j, const std::string& key) {
          EXPECT_NE(key, "queue_manager") << what;
          if (j.is_structured()) {
            // An array's elements have no key of their own and take that of the array; asking for
            // it.key() there would throw.
            for (auto it = j.begin(); it != j.end(); ++it)
              walk(*it, j.is_object() ? it.key() : key);
          } else if (j.is_string()) {
            const std::string s = j.get<std::string>();
            // This looks at message texts and descriptions too, not only at attributes, so the
            // data set up in this test must not consist of one of these words.
            for (const char* word : {"yes", "no", "on", "off"})
              EXPECT_NE(s, word) << what << ": " << key << " is a word, not true or false";
            if (key == "created" || key == "started" || key == "time" || key == "put_time") {
              EXPECT_TRUE(std::regex_match(s, iso)) << what << ": " << key << " = " << s;
              ++times;
            }
          }
        };
    walk(v, "");
    // args already includes --json, so a bare show has two words and is exempt, as is
    // show-process; the other listings must contain a time. Without this, a renamed time key would
    // skip the format check unnoticed.
    if (args[0] != "show-process" && args.size() > 2) {
      EXPECT_GT(times, 0) << what << ": no time in\n" << r.out;
    }
  }
  const auto q1 = nlohmann::json::parse(kxqm({"show", "QM1", "Q1", "--json"}).out);
  // The three bytes ef bf bd are U+FFFD, the replacement character, standing in for the single bad
  // byte; the text around it is kept.
  EXPECT_EQ(q1["description"], "caf\xef\xbf\xbd bytes");
  const auto rq = nlohmann::json::parse(kxqm({"show", "QM1", "RQ", "--json"}).out);
  EXPECT_EQ(rq["remote_qmgr"], "QM2");
  // Attributes without meaning for this type are left out altogether, so a reader can tell "does
  // not apply" from zero or false.
  for (const char* local_only : {"depth", "max_depth", "trigger", "initiation_queue", "base"}) {
    EXPECT_FALSE(rq.contains(local_only)) << local_only << " does not apply to a remote queue";
  }
}

// Parameterised tests run only when they are instantiated, which happens here. EmbeddedKxqmTest
// uses TEST_F and needs no such line.
KXQM_ON_EVERY_STORE(KxqmTest);

}  // namespace
}  // namespace kxqm::test
