// qm_fixture.cpp: the per-test queue manager and the call helpers.
#include "qm_fixture.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "engine/defaults.h"

namespace kxqm::test {

void PrintTo(const Codes& c, std::ostream* os) { *os << "{cc " << c.cc << ", reason " << c.reason << "}"; }

void QmTest::SetUp() {
  char dir[] = "/tmp/kxqm-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  home_ = dir;
  setenv("KXQM_HOME", home_.c_str(), 1);
  auto r = admin::create_qmgr("QM1", "test queue manager");
  ASSERT_TRUE(r.ok) << r.error;
  define("Q1");
}

void QmTest::TearDown() {
  for (KXHCONN h : connections_) {
    KXLONG cc, reason;
    KXDISC(&h, &cc, &reason);
  }
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

void QmTest::define(const std::string& name, std::vector<QueueIntChange> ints,
                    std::vector<QueueTextChange> texts) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open("QM1", &qm);
  ASSERT_TRUE(r.ok) << r.error;
  QueueDefinition q = default_local_queue(name);
  for (const auto& c : ints) q.set(c.attribute, c.value);
  for (const auto& c : texts) q.set_text(c.attribute, c.value);
  r = qm->define_queue(q);
  ASSERT_TRUE(r.ok) << r.error;
}

void QmTest::define_queue(const QueueDefinition& q, const std::string& qmgr) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open(qmgr, &qm);
  ASSERT_TRUE(r.ok) << r.error;
  r = qm->define_queue(q);
  ASSERT_TRUE(r.ok) << r.error;
}

void QmTest::define_process(const ProcessDefinition& p, const std::string& qmgr) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open(qmgr, &qm);
  ASSERT_TRUE(r.ok) << r.error;
  r = qm->define_process(p);
  ASSERT_TRUE(r.ok) << r.error;
}

void QmTest::alter_qmgr(const std::function<void(QmgrDefinition&)>& change,
                        const std::string& qmgr) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  auto r = admin::QmgrAdmin::open(qmgr, &qm);
  ASSERT_TRUE(r.ok) << r.error;
  QmgrDefinition d = qm->qmgr();
  change(d);
  r = qm->alter_qmgr(d);
  ASSERT_TRUE(r.ok) << r.error;
}

std::vector<Got> QmTest::drain(KXHCONN hconn, const std::string& queue) {
  std::vector<Got> out;
  KXHOBJ h = open_ok(hconn, queue, KXOO_INPUT_SHARED);
  for (;;) {
    Got g = get(hconn, h, 0, 64 * 1024);
    if (g.codes.reason == KXRC_NO_MSG_AVAILABLE) break;
    EXPECT_EQ(g.codes, kOk) << queue;
    if (g.codes.cc == KXCC_FAILED) break;
    out.push_back(std::move(g));
  }
  Codes c{};
  KXCLOSE(hconn, &h, KXCO_NONE, &c.cc, &c.reason);
  return out;
}

Codes QmTest::connect(KXHCONN* hconn, const char* name) {
  Codes c{};
  KXCONN(name, hconn, &c.cc, &c.reason);
  if (c.cc != KXCC_FAILED) connections_.push_back(*hconn);
  return c;
}

KXHCONN QmTest::connect_ok(const char* name) {
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, name), kOk);
  return h;
}

Codes QmTest::open(KXHCONN hconn, const std::string& name, KXLONG options, KXHOBJ* hobj,
                   KXLONG type) {
  KXOD od;
  kx_init_od(&od);
  od.ObjectType = type;
  std::memcpy(od.ObjectName, name.data(), std::min(name.size(), sizeof od.ObjectName));
  Codes c{};
  KXOPEN(hconn, &od, options, hobj, &c.cc, &c.reason);
  return c;
}

KXHOBJ QmTest::open_ok(KXHCONN hconn, const std::string& name, KXLONG options) {
  KXHOBJ h = 0;
  EXPECT_EQ(open(hconn, name, options, &h), kOk) << name;
  return h;
}

Codes QmTest::put(KXHCONN hconn, KXHOBJ hobj, const std::string& data, KXLONG pmo_options,
                  KXMD* md) {
  KXMD local;
  kx_init_md(&local);
  if (md == nullptr) md = &local;
  KXPMO pmo;
  kx_init_pmo(&pmo);
  pmo.Options = pmo_options;
  Codes c{};
  KXPUT(hconn, hobj, md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &c.cc, &c.reason);
  return c;
}

Got QmTest::get(KXHCONN hconn, KXHOBJ hobj, KXLONG gmo_options, KXLONG buffer_length,
                const KXMD* selector, KXLONG wait_ms) {
  Got g;
  kx_init_md(&g.md);
  if (selector != nullptr) g.md = *selector;
  KXGMO gmo;
  kx_init_gmo(&gmo);
  gmo.Options = gmo_options;
  gmo.WaitInterval = wait_ms;
  std::string buffer(static_cast<std::size_t>(std::max<KXLONG>(buffer_length, 0)), '\0');
  KXGET(hconn, hobj, &g.md, &gmo, buffer_length, buffer_length > 0 ? buffer.data() : nullptr,
        &g.data_length, &g.codes.cc, &g.codes.reason);
  if (g.codes.cc != KXCC_FAILED || g.codes.reason == KXRC_TRUNCATED_MSG_FAILED)
    g.data = buffer.substr(0, static_cast<std::size_t>(std::min(g.data_length, buffer_length)));
  return g;
}

KXLONG QmTest::depth(KXHCONN hconn, const std::string& queue) {
  KXHOBJ h = open_ok(hconn, queue, KXOO_INQUIRE);
  KXLONG selector = KXIA_CURRENT_Q_DEPTH;
  KXLONG value = -99;
  Codes c{};
  KXINQ(hconn, h, 1, &selector, 1, &value, 0, nullptr, &c.cc, &c.reason);
  EXPECT_EQ(c, kOk);
  KXCLOSE(hconn, &h, KXCO_NONE, &c.cc, &c.reason);
  return value;
}

}  // namespace kxqm::test
