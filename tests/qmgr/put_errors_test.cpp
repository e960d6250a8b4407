// put_errors_test.cpp: the reason codes of refused puts and gets.
#include <sys/mman.h>
#include <unistd.h>

#include "admin/admin.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using PutErrorsTest = QmTest;

// Drives puts and gets with bad arguments, bad options or messages over a limit, and compares the
// completion and reason codes with the expected ones. The tests work on queues through a
// connection handle and an object handle, and mix refused calls with accepted ones so that both
// sides of a rule are seen. Two of them also check that Q1 is still empty after refused puts. The
// last one follows message context from a get into a later put.
TEST_P(PutErrorsTest, InvalidDescriptorsAndOptions) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  struct Case {
    const char* what;
    void (*change)(KXMD*);
    KXLONG options;
    KXLONG reason;
  };
  const Case cases[] = {
      {"record id", [](KXMD* m) { std::memcpy(m->Structid, "XX  ", 4); }, 0, KXRC_MD_ERROR},
      {"priority -2", [](KXMD* m) { m->Priority = -2; }, 0, KXRC_PRIORITY_ERROR},
      {"persistence 3", [](KXMD* m) { m->Persistence = 3; }, 0, KXRC_PERSISTENCE_ERROR},
      {"expiry 0", [](KXMD* m) { m->Expiry = 0; }, 0, KXRC_EXPIRY_ERROR},
      {"expiry -7", [](KXMD* m) { m->Expiry = -7; }, 0, KXRC_EXPIRY_ERROR},
      {"message type 99", [](KXMD* m) { m->MsgType = 99; }, 0, KXRC_MSG_TYPE_ERROR},
      {"request without reply queue", [](KXMD* m) { m->MsgType = KXMT_REQUEST; }, 0,
       KXRC_MISSING_REPLY_TO_Q},
      {"report with feedback -1",
       [](KXMD* m) {
         m->MsgType = KXMT_REPORT;
         m->Feedback = -1;
       },
       0, KXRC_FEEDBACK_ERROR},
      {"unknown option", [](KXMD*) {}, 0x40000, KXRC_OPTIONS_ERROR},
      {"two context options", [](KXMD*) {}, KXPMO_NO_CONTEXT | KXPMO_DEFAULT_CONTEXT,
       KXRC_OPTIONS_ERROR},
      {"set all context", [](KXMD*) {}, KXPMO_SET_ALL_CONTEXT, KXRC_NOT_OPEN_FOR_SET_ALL},
      {"set identity context", [](KXMD*) {}, KXPMO_SET_IDENTITY_CONTEXT,
       KXRC_NOT_OPEN_FOR_SET_IDENT},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh descriptor, so the change made by one cannot cause the failure
    // expected of the next.
    KXMD md;
    kx_init_md(&md);
    c.change(&md);
    EXPECT_EQ(put(h, out, "x", c.options, &md), failed(c.reason)) << c.what;
  }
  // None of the refused puts may leave a message behind.
  EXPECT_EQ(depth(h, "Q1"), 0);
}

TEST_P(PutErrorsTest, BadLengthsAndBuffers) {
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  KXMD md;
  kx_init_md(&md);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  Codes c{};
  // Each call from here on spoils one argument and keeps the others valid, so the reason code can
  // be traced to that argument.
  KXPUT(h, q, &md, &pmo, -1, "x", &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_DATA_LENGTH_ERROR));
  KXPUT(h, q, &md, &pmo, 5, nullptr, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_BUFFER_ERROR));
  KXPUT(h, q, nullptr, &pmo, 1, "x", &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_MD_ERROR));
  KXPUT(h, q, &md, nullptr, 1, "x", &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_PMO_ERROR));
  // A message must be waiting, so that the gets below fail over their arguments and not for want
  // of a message.
  ASSERT_EQ(put(h, q, "x"), kOk);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  KXLONG length = 0;
  char buffer[8];
  KXGET(h, q, &md, &gmo, -1, buffer, &length, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_BUFFER_LENGTH_ERROR));
  KXGET(h, q, &md, &gmo, 8, nullptr, &length, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_BUFFER_ERROR));
  KXGET(h, q, &md, &gmo, 8, buffer, nullptr, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_DATA_LENGTH_ERROR));
  std::memcpy(gmo.Structid, "XXX ", 4);
  KXGET(h, q, &md, &gmo, 8, buffer, &length, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_GMO_ERROR));
  // Restores the structure id spoiled above, leaving the contradictory browse options as the only
  // error.
  kx_init_gmo(&gmo);
  gmo.Options = KXGMO_BROWSE_FIRST | KXGMO_BROWSE_NEXT;
  KXGET(h, q, &md, &gmo, 8, buffer, &length, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_OPTIONS_ERROR));
}

TEST_P(PutErrorsTest, QueueLimits) {
  define("SMALL", {{QueueInt::kMaxDepth, 2}, {QueueInt::kMaxMsgLength, 10}});
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "SMALL", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  // Eleven bytes against a limit of 10; the next put, of exactly 10, shows that the limit itself
  // is allowed.
  EXPECT_EQ(put(h, q, "eleven byte"), failed(KXRC_MSG_TOO_BIG_FOR_Q));
  ASSERT_EQ(put(h, q, "0123456789"), kOk);
  ASSERT_EQ(put(h, q, "second", KXPMO_SYNCPOINT), kOk);
  EXPECT_EQ(put(h, q, "third"), failed(KXRC_Q_FULL));  // uncommitted puts count
  Codes c{};
  // Backing out takes "second" away, so the depth falls from 2 to 1 and "third" now fits.
  KXBACK(h, &c.cc, &c.reason);
  EXPECT_EQ(put(h, q, "third"), kOk);
  ASSERT_EQ(get(h, q, KXGMO_SYNCPOINT).codes, kOk);
  EXPECT_EQ(put(h, q, "fourth"), kOk);  // a got message no longer counts
}

// A caller that states a length longer than its buffer and longer than the
// limits: the put is refused before a byte past the buffer is read.  The
// 16 bytes stand right before a page that cannot be read, so reading on
// kills the test.
TEST_P(PutErrorsTest, AnOversizedLengthIsRefusedBeforeTheBytesAreRead) {
  define("SMALL", {{QueueInt::kMaxMsgLength, 100}});
  const long page = sysconf(_SC_PAGESIZE);
  auto* pages = static_cast<char*>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  // With a 4096-byte page the data starts at offset 4080, and its seventeenth byte would already
  // lie in the protected page.
  char* data = pages + page - 16;
  std::memset(data, 'd', 16);
  KXHCONN h = connect_ok();
  struct Case {
    const char* queue;
    KXLONG stated;
    KXLONG reason;
  };
  // Each stated length is one byte over a limit: 4 MiB, 100 bytes and 100 MiB. The last is over
  // the 4 MiB queue limit as well, yet the queue manager's reason is the one expected.
  const Case cases[] = {
      {"Q1", 4 * 1024 * 1024 + 1, KXRC_MSG_TOO_BIG_FOR_Q},
      {"SMALL", 101, KXRC_MSG_TOO_BIG_FOR_Q},
      {"Q1", 100 * 1024 * 1024 + 1, KXRC_MSG_TOO_BIG_FOR_Q_MGR},
  };
  for (const auto& c : cases) {
    KXHOBJ q = open_ok(h, c.queue, KXOO_OUTPUT);
    KXMD md;
    kx_init_md(&md);
    KXPMO pmo;
    kx_init_pmo(&pmo);
    Codes got{};
    KXPUT(h, q, &md, &pmo, c.stated, data, &got.cc, &got.reason);
    EXPECT_EQ(got, failed(c.reason)) << c.queue << " " << c.stated;
  }
  EXPECT_EQ(depth(h, "Q1"), 0);
  munmap(pages, 2 * page);
}

// The limit noted when the queue was opened does not outlive a change.
TEST_P(PutErrorsTest, ARaisedLimitHoldsForAnOpenHandle) {
  define("SMALL", {{QueueInt::kMaxMsgLength, 4}});
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "SMALL", KXOO_OUTPUT);
  EXPECT_EQ(put(h, q, "12345"), failed(KXRC_MSG_TOO_BIG_FOR_Q));
  std::unique_ptr<admin::QmgrAdmin> qm;
  // The limit is altered through a separate administration object while q stays open throughout.
  ASSERT_TRUE(admin::QmgrAdmin::open("QM1", &qm).ok);
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kMaxMsgLength, 8}}, {}).ok);
  EXPECT_EQ(put(h, q, "12345"), kOk);
  // Lowering works the same way: three bytes fitted the limit of 4 in force at the open, but not
  // the new limit of 2. The five-byte message already on the queue does not prevent the change.
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kMaxMsgLength, 2}}, {}).ok);
  EXPECT_EQ(put(h, q, "123"), failed(KXRC_MSG_TOO_BIG_FOR_Q));
}

TEST_P(PutErrorsTest, ContextIsPassedFromASavedGet) {
  KXHCONN h = connect_ok();
  // The put below can set the context only because the handle was opened for it; without that
  // option it is refused with KXRC_NOT_OPEN_FOR_SET_ALL.
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_SET_ALL_CONTEXT);
  // Saving context on this handle is what lets a later put name it as the source.
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED | KXOO_SAVE_ALL_CONTEXT);
  KXMD md;
  kx_init_md(&md);
  std::memcpy(md.UserIdentifier, "someoneelse ", 12);
  std::memcpy(md.PutApplName, "original-program            ", 28);
  ASSERT_EQ(put(h, out, "first", KXPMO_SET_ALL_CONTEXT, &md), kOk);
  Got g = get(h, in);
  ASSERT_EQ(g.codes, kOk);
  EXPECT_EQ(std::string(g.md.UserIdentifier, 12), "someoneelse ");
  KXPMO pmo;
  kx_init_pmo(&pmo);
  pmo.Options = KXPMO_PASS_ALL_CONTEXT;
  pmo.Context = in;
  // Clears the user and program names set earlier, so those found on the second message can only
  // come from the context saved by the get.
  kx_init_md(&md);
  Codes c{};
  KXPUT(h, out, &md, &pmo, 6, "second", &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  g = get(h, in);
  EXPECT_EQ(std::string(g.md.UserIdentifier, 12), "someoneelse ");
  EXPECT_EQ(std::string(g.md.PutApplName, 16), "original-program");
  // This handle was opened for output only and has no saved context to pass on.
  pmo.Context = out;
  KXPUT(h, out, &md, &pmo, 6, "third!", &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_CONTEXT_HANDLE_ERROR));
}

KXQM_ON_EVERY_STORE(PutErrorsTest);

}  // namespace
}  // namespace kxqm::test
