// qm_fixture.cpp: the per-test queue manager and the call helpers.
#include "qm_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "admin/admin_text.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "engine/store_location.h"
#include "store/open_store.h"

namespace kxqm::test {

// Gives each test a temporary home directory with its own queue manager, and wraps the client
// calls so that both result codes come back as one comparable value. SetUp builds this state and
// TearDown undoes it, working from what the helpers recorded: connect notes handles and new_place
// notes schemas. Definitions normally go through the admin interface, opened afresh for each call,
// while message helpers work on handles the test passes in.
void PrintTo(const Codes& c, std::ostream* os) {
  *os << "{cc " << c.cc << ", reason " << c.reason << "}";
}

std::string test_pg_url() {
  const char* url = std::getenv("ZOLKA_TEST_PG_URL");
  return url ? url : "";
}

std::string store_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string n;
  // The cast matters because isalnum is undefined for negative char values. "sqlite+postgresql"
  // becomes "sqlite_postgresql", since googletest rejects a plus sign in a test name.
  for (char c : info.param) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

bool QmBase::on_server(const std::string& name) const {
  const std::string s = stores();
  return s == "postgresql" || (s == "sqlite+postgresql" && name != "QM1");
}

admin::StorePlace QmBase::new_place() {
  // Seeded once per process, so successive calls go on drawing from one sequence. The process id
  // in the name keeps test programs running at the same time apart.
  static std::mt19937_64 random(std::random_device{}());
  std::string schema =
      "kxt_" + std::to_string(getpid()) + "_" + std::to_string(random() % 1000000000);
  // Recorded before anything is created there, so TearDown also drops a schema whose queue manager
  // was only partly made.
  schemas_.push_back(schema);
  return {test_pg_url(), schema};
}

admin::Result QmBase::create_qmgr(const std::string& name, const std::string& description) {
  return admin::create_qmgr(name, description, on_server(name) ? new_place() : admin::StorePlace{});
}

void QmBase::SetUp() {
  // Both skips leave home_ empty. Googletest still runs TearDown after a skip, which then finds
  // nothing to remove.
  if (stores() != "sqlite" && !store_kind_built(StoreLocation::Kind::kPostgresql))
    GTEST_SKIP() << "this build has no PostgreSQL support";
  if (stores() != "sqlite" && test_pg_url().empty())
    GTEST_SKIP() << "no PostgreSQL server configured: set ZOLKA_TEST_PG_URL (and PGPASSFILE), "
                    "e.g. from scripts/pg_test_server.sh start DIR";
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char dir[] = "/tmp/kxqm-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  home_ = dir;
  // Must come before create_qmgr, so that QM1 is made under this test's directory.
  setenv("KXQM_HOME", home_.c_str(), 1);
  auto r = create_qmgr("QM1", "test queue manager");
  ASSERT_TRUE(r.ok) << r.error;
  define("Q1");
}

void QmBase::TearDown() {
  // Connections end before their stores are removed. The codes are not looked at, as a test may
  // have disconnected a handle itself.
  for (KXHCONN h : connections_) {
    KXLONG cc, reason;
    KXDISC(&h, &cc, &reason);
  }
  std::string ignored;
  for (const auto& schema : schemas_)
    drop_store(postgresql_location(test_pg_url(), schema), &ignored);
  if (!home_.empty()) {
    std::error_code ec;
    // With an error_code, a failed removal does not throw out of TearDown.
    std::filesystem::remove_all(home_, ec);
  }
}

void QmBase::define(const std::string& name, std::vector<QueueIntChange> ints,
                    std::vector<QueueTextChange> texts) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open("QM1", &qm);
  // A fatal assertion returns from this helper only; the calling test runs on unless it checks for
  // the failure.
  ASSERT_TRUE(r.ok) << r.error;
  QueueDefinition q = default_local_queue(name);
  for (const auto& c : ints) q.set(c.attribute, c.value);
  for (const auto& c : texts) q.set_text(c.attribute, c.value);
  r = qm->define_queue(q);
  ASSERT_TRUE(r.ok) << r.error;
}

void QmBase::define_queue(const QueueDefinition& q, const std::string& qmgr) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open(qmgr, &qm);
  ASSERT_TRUE(r.ok) << r.error;
  r = qm->define_queue(q);
  ASSERT_TRUE(r.ok) << r.error;
}

void QmBase::store_queue_unchecked(const QueueDefinition& q) {
  const std::string dir = qmgr_path(kxqm_home(), "QM1");
  StoreLocation location;
  ASSERT_TRUE(read_store_location(dir, &location));
  StoreStatus s = StoreStatus::kOk;
  // Declared before the session, so the session is destroyed first.
  std::unique_ptr<Store> store = open_store(location, &s);
  ASSERT_TRUE(store) << admin::status_text(s);
  std::unique_ptr<StoreSession> session = store->open_session(&s);
  ASSERT_TRUE(session) << admin::status_text(s);
  // create_queue takes a pointer to a non-const definition, so it gets a copy and the caller's
  // stays as it was.
  QueueDefinition copy = q;
  ASSERT_EQ(session->create_queue(&copy), StoreStatus::kOk);
}

void QmBase::define_process(const ProcessDefinition& p, const std::string& qmgr) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open(qmgr, &qm);
  ASSERT_TRUE(r.ok) << r.error;
  r = qm->define_process(p);
  ASSERT_TRUE(r.ok) << r.error;
}

void QmBase::alter_qmgr(const std::function<void(QmgrDefinition&)>& change,
                        const std::string& qmgr) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open(qmgr, &qm);
  ASSERT_TRUE(r.ok) << r.error;
  // The whole definition is written back, so attributes that change leaves alone keep the values
  // read here.
  QmgrDefinition d = qm->qmgr();
  change(d);
  r = qm->alter_qmgr(d);
  ASSERT_TRUE(r.ok) << r.error;
}

std::vector<Got> QmBase::drain(KXHCONN hconn, const std::string& queue) {
  std::vector<Got> out;
  KXHOBJ h = open_ok(hconn, queue, KXOO_INPUT_SHARED);
  for (;;) {
    Got g = get(hconn, h, 0, 64 * 1024);
    // An empty queue is the normal end, so it is tested before success is expected.
    if (g.codes.reason == KXRC_NO_MSG_AVAILABLE) break;
    EXPECT_EQ(g.codes, kOk) << queue;
    // A warning fails the test but its message is kept. A failed get has to end the loop, which
    // could otherwise repeat forever.
    if (g.codes.cc == KXCC_FAILED) break;
    out.push_back(std::move(g));
  }
  Codes c{};
  KXCLOSE(hconn, &h, KXCO_NONE, &c.cc, &c.reason);
  return out;
}

Codes QmBase::connect(KXHCONN* hconn, const char* name) {
  Codes c{};
  KXCONN(name, hconn, &c.cc, &c.reason);
  // A warning still counts as connected, so its handle is recorded for TearDown too.
  if (c.cc != KXCC_FAILED) connections_.push_back(*hconn);
  return c;
}

KXHCONN QmBase::connect_ok(const char* name) {
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, name), kOk);
  return h;
}

Codes QmBase::open(KXHCONN hconn, const std::string& name, KXLONG options, KXHOBJ* hobj,
                   KXLONG type) {
  KXOD od;
  kx_init_od(&od);
  od.ObjectType = type;
  // Copies at most the size of the field, without a terminator; a longer name is cut.
  std::memcpy(od.ObjectName, name.data(), std::min(name.size(), sizeof od.ObjectName));
  Codes c{};
  KXOPEN(hconn, &od, options, hobj, &c.cc, &c.reason);
  return c;
}

KXHOBJ QmBase::open_ok(KXHCONN hconn, const std::string& name, KXLONG options) {
  KXHOBJ h = 0;
  EXPECT_EQ(open(hconn, name, options, &h), kOk) << name;
  return h;
}

Codes QmBase::put(KXHCONN hconn, KXHOBJ hobj, const std::string& data, KXLONG pmo_options,
                  KXMD* md) {
  KXMD local;
  kx_init_md(&local);
  // A caller's descriptor is passed on itself, not copied, so the caller sees whatever the put
  // writes into it.
  if (md == nullptr) md = &local;
  KXPMO pmo;
  kx_init_pmo(&pmo);
  pmo.Options = pmo_options;
  Codes c{};
  KXPUT(hconn, hobj, md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &c.cc, &c.reason);
  return c;
}

Got QmBase::get(KXHCONN hconn, KXHOBJ hobj, KXLONG gmo_options, KXLONG buffer_length,
                const KXMD* selector, KXLONG wait_ms) {
  Got g;
  kx_init_md(&g.md);
  if (selector != nullptr) g.md = *selector;
  KXGMO gmo;
  kx_init_gmo(&gmo);
  gmo.Options = gmo_options;
  gmo.WaitInterval = wait_ms;
  // A negative length allocates nothing but still reaches KXGET unchanged, so tests can try
  // invalid lengths.
  std::string buffer(static_cast<std::size_t>(std::max<KXLONG>(buffer_length, 0)), '\0');
  KXGET(hconn, hobj, &g.md, &gmo, buffer_length, buffer_length > 0 ? buffer.data() : nullptr,
        &g.data_length, &g.codes.cc, &g.codes.reason);
  // A get that fails by truncation still hands back the part that fitted. For a 10-byte message
  // and a 4-byte buffer, data holds 4 bytes while data_length stays 10.
  if (g.codes.cc != KXCC_FAILED || g.codes.reason == KXRC_TRUNCATED_MSG_FAILED)
    g.data = buffer.substr(0, static_cast<std::size_t>(std::min(g.data_length, buffer_length)));
  return g;
}

KXLONG QmBase::depth(KXHCONN hconn, const std::string& queue) {
  return inquire_number(hconn, queue, KXIA_CURRENT_Q_DEPTH);
}

KXLONG QmBase::open_input_count(KXHCONN hconn, const std::string& queue) {
  return inquire_number(hconn, queue, KXIA_OPEN_INPUT_COUNT);
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it gets one more look after the last sleep, and
  // one that already holds succeeds even with a zero limit.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    usleep(5000);
  }
  return true;
}

KXLONG QmBase::inquire_number(KXHCONN hconn, const std::string& queue, KXLONG selector) {
  KXHOBJ h = open_ok(hconn, queue, KXOO_INQUIRE);
  // Returned as it is if KXINQ stores no value.
  KXLONG value = -99;
  Codes c{};
  KXINQ(hconn, h, 1, &selector, 1, &value, 0, nullptr, &c.cc, &c.reason);
  EXPECT_EQ(c, kOk);
  KXCLOSE(hconn, &h, KXCO_NONE, &c.cc, &c.reason);
  return value;
}

}  // namespace kxqm::test
