// pg_store_test.cpp: what only a queue manager in a PostgreSQL database
// does: attaching it on other machines, refusing passwords in URLs, schema
// names, recovering the work of a vanished machine, and the faults of a
// server that is far away (a statement timing out, the network dropping).
// The server restarting in the middle of a run is in pg_restart_test.cpp.
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/defaults.h"
#include "engine/names.h"
#include "engine/process_identity.h"
#include "engine/store_location.h"
#include "kxqm/kxqm_runner.h"
#include "process_util.h"
#include "qm_fixture.h"
#include "server_sql.h"
#include "tcp_proxy.h"

namespace kxqm::test {
namespace {

// The port of a URL, as libpq reads it.
int url_port(const std::string& url) {
  PQconninfoOption* options = PQconninfoParse(url.c_str(), nullptr);
  int port = 5432;
  for (PQconninfoOption* o = options; o && o->keyword; ++o)
    if (std::string(o->keyword) == "port" && o->val) port = std::atoi(o->val);
  PQconninfoFree(options);
  return port;
}

// The URL with another port.
std::string with_port(const std::string& url, int port) {
  std::string out = url;
  auto at = out.find('@');
  auto colon = out.find(':', at == std::string::npos ? 13 : at);
  auto slash = out.find('/', colon);
  return out.substr(0, colon + 1) + std::to_string(port) + out.substr(slash);
}

std::string with_option(const std::string& url, const std::string& option) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + option;
}

class PgStoreTest : public QmBase, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }
  std::string stores() const override { return "postgresql"; }

  // Runs body with KXQM_HOME set to another directory: another machine.
  void on_other_machine(const std::function<void()>& body) {
    std::string other = home_ + "/other-machine";
    std::filesystem::create_directories(other);
    setenv("KXQM_HOME", other.c_str(), 1);
    body();
    setenv("KXQM_HOME", home_.c_str(), 1);
  }

  // Whether the depth of queue reaches expected within a few seconds, as
  // seen by new connections (each of which recovers what ended sessions
  // left behind).
  bool depth_becomes(const char* qmgr, const std::string& queue, KXLONG expected) {
    for (int i = 0; i < 100; ++i) {
      KXHCONN h = 0;
      Codes c{};
      KXCONN(qmgr, &h, &c.cc, &c.reason);
      if (c.cc != KXCC_OK) return false;
      KXLONG d = depth(h, queue);
      KXDISC(&h, &c.cc, &c.reason);
      if (d == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(PgStoreTest, AttachedOnAnotherMachineBothShareTheQueues) {
  admin::StorePlace place = new_place();
  CommandRun created = kxqm({"create", "SHARED", "--url", place.url, "--schema", place.schema});
  ASSERT_EQ(created.status, 0) << created.err;
  ASSERT_EQ(kxqm({"define", "SHARED", "WORK"}).status, 0);
  CommandRun shown = kxqm({"show", "SHARED"});
  EXPECT_NE(
      shown.out.find("store               postgresql " + place.url + " schema " + place.schema),
      std::string::npos)
      << shown.out;
  // Creating it again, here or elsewhere, is refused; attaching is the way.
  EXPECT_EQ(kxqm({"create", "SHARED", "--url", place.url, "--schema", place.schema}).status, 1);
  on_other_machine([&] {
    CommandRun again = kxqm({"create", "SHARED", "--url", place.url, "--schema", place.schema});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("kxqm attach SHARED"), std::string::npos) << again.err;
    CommandRun wrong = kxqm({"attach", "OTHER", "--url", place.url, "--schema", place.schema});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("holds queue manager 'SHARED'"), std::string::npos) << wrong.err;
    CommandRun attached = kxqm({"attach", "SHARED", "--url", place.url, "--schema", place.schema});
    ASSERT_EQ(attached.status, 0) << attached.err;
    KXHCONN there = connect_ok("SHARED");
    KXHOBJ q = open_ok(there, "WORK", KXOO_OUTPUT);
    ASSERT_EQ(put(there, q, "from the other machine"), kOk);
  });
  KXHCONN here = connect_ok("SHARED");
  auto got = drain(here, "WORK");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, "from the other machine");

  // Detaching forgets it there only; deleting removes it for everyone.
  on_other_machine([&] {
    EXPECT_EQ(kxqm({"detach", "SHARED"}).status, 0);
    KXHCONN h = 0;
    EXPECT_EQ(connect(&h, "SHARED"), failed(KXRC_Q_MGR_NAME_ERROR));
    ASSERT_EQ(kxqm({"attach", "SHARED", "--url", place.url, "--schema", place.schema}).status, 0);
  });
  // Connections of any machine keep it from being deleted.
  CommandRun refused = kxqm({"delete", "SHARED"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("2 connected"), std::string::npos) << refused.err;
  for (KXHCONN h : connections_) {
    Codes c{};
    KXDISC(&h, &c.cc, &c.reason);
    EXPECT_EQ(c, kOk);
  }
  connections_.clear();
  CommandRun deleted = kxqm({"delete", "SHARED"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  on_other_machine([&] {
    KXHCONN h = 0;
    EXPECT_EQ(connect(&h, "SHARED"), failed(KXRC_Q_MGR_NAME_ERROR));
    CommandRun gone = kxqm({"show", "SHARED"});
    EXPECT_NE(gone.err.find("kxqm detach SHARED"), std::string::npos) << gone.err;
    EXPECT_EQ(kxqm({"detach", "SHARED"}).status, 0);
  });
}

TEST_F(PgStoreTest, EmbeddedQueueManagersAreNotDetached) {
  ASSERT_TRUE(admin::create_qmgr("LOCAL", "").ok);
  CommandRun r = kxqm({"detach", "LOCAL"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kxqm delete LOCAL"), std::string::npos) << r.err;
  EXPECT_EQ(kxqm({"detach", "NOPE"}).status, 1);
}

// No password ever enters a URL, an entry, an error message or the output.
TEST_F(PgStoreTest, UrlsWithPasswordsAreRefusedWithoutRepeatingThem) {
  const std::string secret = "Sw0rdf1sh";
  const std::string base = test_pg_url();
  const std::string with_user =
      "postgresql://kxtest:" + secret + "@" + base.substr(base.find('@') + 1);
  const std::vector<std::string> urls = {
      with_user,
      with_option(base, "password=" + secret),
      "postgres://kxtest:" + secret + "@localhost/kxtest",
      with_option(base, "sslpassword=" + secret),
  };
  // Should one be taken after all, its schema is dropped with the test's.
  const std::string schema = new_place().schema;
  for (const auto& url : urls) {
    for (std::string verb : {"create", "attach"}) {
      CommandRun r = kxqm({verb, "SECRET", "--url", url, "--schema", schema});
      EXPECT_EQ(r.status, 2) << verb << ": the command line is wrong";
      EXPECT_NE(r.err.find("must not carry a password"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find(secret), std::string::npos) << verb;
      EXPECT_EQ(r.out.find(secret), std::string::npos) << verb;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(qmgr_path(home_, "SECRET")));
  // Other things that are not database URLs.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"create", "X", "--url", "host=localhost dbname=kxtest"}, 2, "postgresql://"},
      {{"create", "X", "--url", "postgresql://a@b/c\nschema evil"}, 2, "control characters"},
      {{"create", "X", "--url", "postgresql://[::1"}, 2, "not a valid"},
      {{"create", "X", "--schema", "s"}, 2, "--schema goes with --url"},
      {{"create", "X", "--url", ""}, 2, "--url needs"},
      {{"attach", "X"}, 2, "--url"},
  };
  for (const auto& c : cases) {
    CommandRun r = kxqm(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[3 % c.args.size()] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // An entry edited by hand to hold a password is not used.
  std::string dir = qmgr_path(home_, "EDITED");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/postgresql") << "url " << with_user << "\nschema kxqm_edited\n";
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, "EDITED"), failed(KXRC_Q_MGR_NOT_AVAILABLE));
  CommandRun shown = kxqm({"show", "EDITED"});
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err.find(secret), std::string::npos) << shown.err;
}

// Schema names are checked, and always reach SQL quoted by libpq, so a
// name can neither break out of the statement nor lose its case.
TEST_F(PgStoreTest, SchemaNamesAreCheckedAndQuoted) {
  const std::string url = test_pg_url();
  for (std::string bad :
       std::vector<std::string>{"a;drop", "x\"y", "robert'); DROP SCHEMA public; --", "pg_mine",
                                "public", "1st", std::string(64, 's'), "space name"}) {
    CommandRun r = kxqm({"create", "BADSCHEMA", "--url", url, "--schema", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("schema"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(qmgr_path(home_, "BADSCHEMA")));
  admin::StorePlace place = new_place();
  place.schema += "_MiXeD";
  schemas_.push_back(place.schema);
  ASSERT_TRUE(admin::create_qmgr("MIXED", "", place).ok);
  ServerSql raw(url);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw.run("SELECT count(*) FROM pg_namespace WHERE nspname = '" + place.schema + "'"),
            "1");
  // Object names with every character they may hold travel as values.
  QueueDefinition q = default_local_queue("A/B%C.D_E");
  define_queue(q, "MIXED");
  KXHCONN h = connect_ok("MIXED");
  KXHOBJ o = open_ok(h, "A/B%C.D_E", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  ASSERT_EQ(put(h, o, "odd names"), kOk);
  EXPECT_EQ(get(h, o).data, "odd names");
  // Free text keeps every byte, as in the embedded store.
  std::unique_ptr<admin::QmgrAdmin> admin;
  ASSERT_TRUE(admin::QmgrAdmin::open("MIXED", &admin).ok);
  const std::string text = std::string("it's \xff\x01 -- ') ;", 14);
  ASSERT_TRUE(admin->alter_queue("A/B%C.D_E", {}, {{QueueText::kDescription, text}}).ok);
  QueueDefinition back;
  ASSERT_TRUE(admin->find_queue("A/B%C.D_E", &back).ok);
  EXPECT_EQ(back.text(QueueText::kDescription), text);
}

// A connection lives as long as its database session: when the session
// ends, its unit of work is backed out by whoever connects next, whatever
// machine either of them is on.
TEST_F(PgStoreTest, WorkOfAVanishedMachineIsRecoveredFromAnyMachine) {
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  ASSERT_EQ(put(h, q, "taken by the vanished machine"), kOk);
  StoreLocation where;
  ASSERT_TRUE(read_store_location(qmgr_path(home_, "QM1"), &where));
  StoreStatus s;
  std::unique_ptr<Store> store = open_store(where, &s);
  ASSERT_TRUE(store);
  std::unique_ptr<StoreSession> far = store->open_session(&s);
  ASSERT_TRUE(far) << store->last_error();
  // Registered from a machine this one knows nothing about.
  ProcessIdentity elsewhere{4242, 1, "another-boot", current_process().host + "-far-away"};
  std::int64_t id = 0;
  ASSERT_EQ(far->register_connection(elsewhere, "far", &id), StoreStatus::kOk);
  QueueDefinition q1;
  ASSERT_EQ(far->find_queue("Q1", &q1), StoreStatus::kOk);
  std::vector<std::uint8_t> buffer(100);
  FoundMessage found;
  MessageQuery query;
  query.queue_id = q1.id;
  ASSERT_EQ(far->take_message(query, TakeMode::kRemovePending, id, buffer, false, &found),
            StoreStatus::kOk);
  std::uint8_t msg_id[24] = {1}, correl_id[24] = {};
  NewMessage m;
  m.queue_id = q1.id;
  m.owner = id;
  m.msg_id = msg_id;
  m.correl_id = correl_id;
  std::string data = "never committed";
  m.data = {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
  m.descriptor = m.data;
  PutResult put_result;
  ASSERT_EQ(far->put_message(m, &put_result), StoreStatus::kOk);
  // While its session lives, nobody takes its work away.
  KXHCONN other = connect_ok();
  EXPECT_EQ(depth(other, "Q1"), 1);
  EXPECT_EQ(get(other, open_ok(other, "Q1", KXOO_INPUT_SHARED)).codes,
            failed(KXRC_NO_MSG_AVAILABLE));
  far.reset();  // the machine vanishes: its session ends
  // The server lets the session go a moment later; a waiting get is woken
  // by the recovery it runs while it waits.
  KXHCONN after = connect_ok();
  Got g = get(after, open_ok(after, "Q1", KXOO_INPUT_SHARED), KXGMO_WAIT, 100, nullptr, 10000);
  EXPECT_EQ(g.codes, kOk);
  EXPECT_EQ(g.data, "taken by the vanished machine");
  EXPECT_EQ(g.md.BackoutCount, 1);
  EXPECT_EQ(get(after, open_ok(after, "Q1", KXOO_INPUT_SHARED)).codes,
            failed(KXRC_NO_MSG_AVAILABLE));
}

// A statement that runs into the time limit ends the call with a broken
// connection; the unit of work is backed out and a new connection works.
TEST_F(PgStoreTest, StatementTimingOutBreaksTheConnection) {
  admin::StorePlace place = new_place();
  place.url = with_option(place.url, "options=-c%20statement_timeout%3D300");
  ASSERT_TRUE(admin::create_qmgr("SLOW", "", place).ok);
  QueueDefinition q = default_local_queue("Q");
  define_queue(q, "SLOW");
  KXHCONN h = connect_ok("SLOW");
  KXHOBJ o = open_ok(h, "Q", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  ASSERT_EQ(put(h, o, "uncommitted", KXPMO_SYNCPOINT), kOk);
  // Another session holds the queue's row, so the next put must wait.
  ServerSql holder(test_pg_url());
  ASSERT_TRUE(holder.ok());
  ASSERT_EQ(holder.run("BEGIN"), "");
  ASSERT_EQ(holder.run("SELECT 1 FROM " + holder.quote(place.schema) +
                       ".queues WHERE name = 'Q' FOR UPDATE"),
            "1");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(put(h, o, "stuck", KXPMO_SYNCPOINT), failed(KXRC_CONNECTION_BROKEN));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The connection stays broken: no call pretends otherwise.
  EXPECT_EQ(get(h, o).codes, failed(KXRC_CONNECTION_BROKEN));
  Codes c{};
  KXCMIT(h, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_CONNECTION_BROKEN));
  KXDISC(&h, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_CONNECTION_BROKEN));
  EXPECT_EQ(h, 0);
  connections_.clear();
  ASSERT_EQ(holder.run("ROLLBACK"), "");
  EXPECT_TRUE(depth_becomes("SLOW", "Q", 0)) << "the broken connection's put was backed out";
}

// The server ends a session on its own and says why ("FATAL: terminating
// connection ..."): the program hears of it as a broken connection, and
// nothing of the server's words reaches its standard error.
TEST_F(PgStoreTest, TheServersNoticesNeverReachTheProgramsStandardError) {
  admin::StorePlace place = new_place();
  // An idle session ends after 300 ms: a waiting get is idle to the server.
  place.url = with_option(place.url, "options=-c%20idle_session_timeout%3D300");
  ASSERT_TRUE(admin::create_qmgr("QUIET", "", place).ok);
  define_queue(default_local_queue("Q"), "QUIET");
  const std::string err = home_ + "/child.err";
  pid_t pid = fork();
  if (pid == 0) {
    if (freopen(err.c_str(), "w", stderr) == nullptr) _exit(99);
    KXHCONN h = 0;
    KXLONG cc, reason;
    KXCONN("QUIET", &h, &cc, &reason);
    if (reason != KXRC_NONE) _exit(98);
    KXOD od;
    kx_init_od(&od);
    std::memcpy(od.ObjectName, "Q", 1);
    KXHOBJ o = 0;
    KXOPEN(h, &od, KXOO_INPUT_SHARED, &o, &cc, &reason);
    KXMD md;
    kx_init_md(&md);
    KXGMO gmo;
    kx_init_gmo(&gmo);
    gmo.Options = KXGMO_WAIT;
    gmo.WaitInterval = 60000;
    char buffer[8];
    KXLONG length = 0;
    KXGET(h, o, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
    _exit(reason == KXRC_CONNECTION_BROKEN ? 0 : 97);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(err), "");
}

// The network between a client and the server drops: calls in flight and
// calls after answer with a broken connection, a waiting get included, and
// once the network is back the next connect works and finds only what was
// committed.
TEST_F(PgStoreTest, NetworkDroppingBreaksConnectionsAndLosesNothingCommitted) {
  TcpProxy proxy(url_port(test_pg_url()));
  admin::StorePlace place = new_place();
  place.url = with_port(place.url, proxy.port());
  ASSERT_TRUE(admin::create_qmgr("FAR", "", place).ok);
  define_queue(default_local_queue("Q"), "FAR");
  KXHCONN h = connect_ok("FAR");
  KXHOBJ o = open_ok(h, "Q", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  ASSERT_EQ(put(h, o, "committed"), kOk);
  ASSERT_EQ(put(h, o, "not committed", KXPMO_SYNCPOINT), kOk);
  KXHCONN waiter = connect_ok("FAR");
  KXHOBJ w = open_ok(waiter, "Q", KXOO_INPUT_SHARED);
  ASSERT_EQ(get(waiter, w, KXGMO_SYNCPOINT).data, "committed");
  std::atomic<bool> waiting{false};
  Got waited;
  std::thread t([&] {
    waiting = true;
    waited = get(waiter, w, KXGMO_WAIT, 100, nullptr, 20000);
  });
  while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto start = std::chrono::steady_clock::now();
  proxy.cut(true);
  t.join();
  EXPECT_EQ(waited.codes, failed(KXRC_CONNECTION_BROKEN));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(put(h, o, "after the drop"), failed(KXRC_CONNECTION_BROKEN));
  KXHCONN refused = 0;
  EXPECT_EQ(connect(&refused, "FAR"), failed(KXRC_Q_MGR_NOT_AVAILABLE));
  proxy.allow();
  KXHCONN back = connect_ok("FAR");
  // The waiter's get of "committed" was never committed: it comes back
  // once the server has let the dropped sessions go.
  KXHOBJ q = open_ok(back, "Q", KXOO_INPUT_SHARED);
  Got again = get(back, q, KXGMO_WAIT, 100, nullptr, 10000);
  EXPECT_EQ(again.codes, kOk);
  EXPECT_EQ(again.data, "committed");
  EXPECT_EQ(again.md.BackoutCount, 1);
  EXPECT_EQ(get(back, q).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(depth(back, "Q"), 0);
}

// A session of the test's own on QM1's schema.
std::unique_ptr<ServerSql> qm1_tables(const std::string& schema) {
  return std::make_unique<ServerSql>(test_pg_url(), schema);
}

// Puts data on QM1's queue Q1 from a connection of its own, after a
// moment, on a thread of its own; put_at (read after the join) is when the
// put returned.
std::thread put_soon(const std::string& data,
                     std::chrono::steady_clock::time_point* put_at = nullptr) {
  return std::thread([data, put_at] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    KXHCONN p = 0;
    KXLONG cc, reason;
    KXCONN("QM1", &p, &cc, &reason);
    KXOD od;
    kx_init_od(&od);
    std::memcpy(od.ObjectName, "Q1", 2);
    KXHOBJ o = 0;
    KXOPEN(p, &od, KXOO_OUTPUT, &o, &cc, &reason);
    KXMD md;
    kx_init_md(&md);
    KXPMO pmo;
    kx_init_pmo(&pmo);
    pmo.Options = KXPMO_NO_SYNCPOINT;
    KXPUT(p, o, &md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &cc, &reason);
    if (put_at != nullptr) *put_at = std::chrono::steady_clock::now();
    EXPECT_EQ(cc, KXCC_OK);
    KXDISC(&p, &cc, &reason);
  });
}

// A put outside a unit of work notifies only while a session listens for
// its queue; a session counts itself in when it starts to wait and out
// when it goes, and recovery counts out sessions the server no longer has.
TEST_F(PgStoreTest, WaitersAreCountedWhileTheyListenAndNoLonger) {
  auto raw = qm1_tables(schemas_.front());
  ASSERT_TRUE(raw->ok());
  const std::string waiters = "SELECT waiters FROM queues WHERE name = 'Q1'";
  KXHCONN h = connect_ok();
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  EXPECT_EQ(raw->run(waiters), "0");
  EXPECT_EQ(get(h, in, KXGMO_WAIT, 100, nullptr, 10).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(raw->run(waiters), "1");
  // Counted once however often it waits.
  EXPECT_EQ(get(h, in, KXGMO_WAIT, 100, nullptr, 10).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(raw->run(waiters), "1");
  // Woken by a put from another connection, well before the wait's slice
  // of two seconds would have looked again.
  // Timed from the put's return, so a slow connect of the producer on a
  // busy machine cannot count against the wake-up.
  std::chrono::steady_clock::time_point put_at;
  std::thread producer = put_soon("wake", &put_at);
  Got g = get(h, in, KXGMO_WAIT, 100, nullptr, 20000);
  const auto returned = std::chrono::steady_clock::now();
  producer.join();
  EXPECT_EQ(g.data, "wake");
  EXPECT_LT(returned - put_at, std::chrono::milliseconds(1800));
  Codes c{};
  KXDISC(&h, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  connections_.clear();
  EXPECT_EQ(raw->run(waiters), "0");
  // A server process that is gone leaves a count behind, until recovery.
  raw->run(
      "INSERT INTO listeners(queue_id, pid) SELECT id, 2147483647 FROM queues WHERE name = 'Q1'");
  raw->run("UPDATE queues SET waiters = waiters + 1 WHERE name = 'Q1'");
  EXPECT_EQ(raw->run(waiters), "1");
  KXHCONN after = connect_ok();  // connecting recovers
  EXPECT_EQ(raw->run(waiters), "0");
  EXPECT_EQ(raw->run("SELECT count(*) FROM listeners"), "0");
  EXPECT_EQ(depth(after, "Q1"), 0);
}

// A store made before waiters were counted gets the count when it is next
// opened, and keeps its messages.
TEST_F(PgStoreTest, AStoreWithoutWaiterCountsIsUpgradedInPlace) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  ASSERT_EQ(put(h, out, "kept"), kOk);
  ASSERT_EQ(put(h, out, "kept too", KXPMO_SYNCPOINT), kOk);
  Codes c{};
  KXDISC(&h, &c.cc, &c.reason);  // commits
  ASSERT_EQ(c, kOk);
  connections_.clear();
  {
    auto raw = qm1_tables(schemas_.front());
    ASSERT_TRUE(raw->ok());
    EXPECT_EQ(raw->run("DROP TABLE listeners; ALTER TABLE queues DROP COLUMN waiters"), "");
  }
  KXHCONN again = connect_ok();
  KXHOBJ in = open_ok(again, "Q1", KXOO_INPUT_SHARED);
  EXPECT_EQ(depth(again, "Q1"), 2);
  EXPECT_EQ(get(again, in).data, "kept");
  EXPECT_EQ(get(again, in).data, "kept too");
  // Waiting works on the upgraded store.
  std::thread producer = put_soon("woken");
  Got g = get(again, in, KXGMO_WAIT, 100, nullptr, 20000);
  producer.join();
  EXPECT_EQ(g.data, "woken");
  auto raw = qm1_tables(schemas_.front());
  EXPECT_EQ(raw->run("SELECT waiters FROM queues WHERE name = 'Q1'"), "1");
}

}  // namespace
}  // namespace kxqm::test
