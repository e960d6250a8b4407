// attributes_test.cpp: inquire and set on queues and the queue manager.
#include "engine/defaults.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// Thin wrappers over KXINQ and KXSET that turn their output parameters into a Codes value the
// tests can compare. Both work through h_, so a test must connect before it calls either of them.
class AttributesTest : public QmTest {
 protected:
  // The caller sizes ints before the call, because that size is the integer count the call is told
  // about; an empty vector therefore asks with room for none. chars needs no preparation: it is
  // resized here to char_length NUL bytes.
  Codes inq(KXHOBJ o, std::vector<KXLONG> sel, std::vector<KXLONG>* ints, std::string* chars,
            KXLONG char_length) {
    Codes c{};
    chars->assign(static_cast<std::size_t>(char_length), '\0');
    KXINQ(h_, o, static_cast<KXLONG>(sel.size()), sel.data(), static_cast<KXLONG>(ints->size()),
          ints->data(), char_length, chars->data(), &c.cc, &c.reason);
    return c;
  }
  // Integer values and character data travel in separate buffers, and their sizes are passed as
  // given, so a test provokes a count or length error simply by handing over too little.
  Codes set(KXHOBJ o, std::vector<KXLONG> sel, std::vector<KXLONG> ints, std::string chars = "") {
    Codes c{};
    KXSET(h_, o, static_cast<KXLONG>(sel.size()), sel.data(), static_cast<KXLONG>(ints.size()),
          ints.data(), static_cast<KXLONG>(chars.size()), chars.data(), &c.cc, &c.reason);
    return c;
  }
  KXHCONN h_ = 0;
};

TEST_P(AttributesTest, QueueAttributes) {
  define("ATTRS", {{QueueInt::kMaxDepth, 42}, {QueueInt::kDefPriority, 3}},
         {{QueueText::kDescription, "a queue"}});
  h_ = connect_ok();
  KXHOBJ q = open_ok(h_, "ATTRS", KXOO_INQUIRE | KXOO_OUTPUT);
  ASSERT_EQ(put(h_, q, "x"), kOk);
  std::vector<KXLONG> ints(6);
  std::string chars;
  ASSERT_EQ(inq(q,
                {KXIA_CURRENT_Q_DEPTH, KXIA_MAX_Q_DEPTH, KXCA_Q_NAME, KXIA_DEF_PRIORITY,
                 KXIA_Q_TYPE, KXCA_Q_DESC, KXIA_OPEN_OUTPUT_COUNT, KXIA_INHIBIT_PUT},
                &ints, &chars, 48 + 64),
            kOk);
  // Integers come back in selector order with the character selectors left out, so eight selectors
  // fill six places. The depth of 1 is the message just put, and the output count of 1 is this
  // test's own handle.
  EXPECT_EQ(ints, (std::vector<KXLONG>{1, 42, 3, KXQT_LOCAL, 1, KXQA_PUT_ALLOWED}));
  // Character attributes lie back to back at full width, padded with blanks: 5 + 43 = 48 bytes for
  // the name, then 7 + 57 = 64 for the description.
  EXPECT_EQ(chars.substr(0, 48), "ATTRS" + std::string(43, ' '));
  EXPECT_EQ(chars.substr(48), "a queue" + std::string(57, ' '));
}

TEST_P(AttributesTest, QueueManagerAttributes) {
  h_ = connect_ok();
  KXHOBJ m = 0;
  // The queue manager is opened with an empty object name; the object type alone selects it.
  ASSERT_EQ(open(h_, "", KXOO_INQUIRE, &m, KXOT_Q_MGR), kOk);
  std::vector<KXLONG> ints(3);
  std::string chars;
  ASSERT_EQ(inq(m,
                {KXIA_PLATFORM, KXCA_Q_MGR_NAME, KXIA_MAX_PRIORITY, KXCA_DEAD_LETTER_Q_NAME,
                 KXIA_COMMAND_LEVEL},
                &ints, &chars, 96),
            kOk);
  EXPECT_EQ(ints, (std::vector<KXLONG>{KXPL_POSIX, 9, kCommandLevel}));
  EXPECT_EQ(chars.substr(0, 48), "QM1" + std::string(45, ' '));
  EXPECT_EQ(chars.substr(48), "KX.DEAD.LETTER.QUEUE" + std::string(28, ' '));
}

TEST_P(AttributesTest, InquireProblems) {
  h_ = connect_ok();
  KXHOBJ q = open_ok(h_, "Q1", KXOO_INQUIRE);
  KXHOBJ out = open_ok(h_, "Q1", KXOO_OUTPUT);
  std::vector<KXLONG> ints(1);
  std::string chars;
  EXPECT_EQ(inq(out, {KXIA_CURRENT_Q_DEPTH}, &ints, &chars, 0), failed(KXRC_NOT_OPEN_FOR_INQUIRE));
  // An unknown selector fails the call, while one that belongs to another kind of object only
  // warns and leaves a marker value in its place.
  EXPECT_EQ(inq(q, {55}, &ints, &chars, 0), failed(KXRC_SELECTOR_ERROR));
  EXPECT_EQ(inq(q, {KXIA_PLATFORM}, &ints, &chars, 0), warned(KXRC_SELECTOR_NOT_FOR_TYPE));
  EXPECT_EQ(ints[0], KXIAV_NOT_APPLICABLE);
  // Too little room for characters still returns what fits: ten bytes hold "Q1" and eight of its
  // padding blanks.
  EXPECT_EQ(inq(q, {KXCA_Q_NAME}, &ints, &chars, 10), warned(KXRC_CHAR_ATTRS_TOO_SHORT));
  EXPECT_EQ(chars, "Q1        ");
  std::vector<KXLONG> none;
  EXPECT_EQ(inq(q, {KXIA_CURRENT_Q_DEPTH}, &none, &chars, 0),
            warned(KXRC_INT_ATTR_COUNT_TOO_SMALL));
}

TEST_P(AttributesTest, SetInhibitsPutAndGet) {
  h_ = connect_ok();
  KXHOBJ q = open_ok(h_, "Q1", KXOO_SET | KXOO_OUTPUT | KXOO_INPUT_SHARED);
  ASSERT_EQ(put(h_, q, "x"), kOk);
  ASSERT_EQ(set(q, {KXIA_INHIBIT_PUT, KXIA_INHIBIT_GET}, {KXQA_PUT_INHIBITED, KXQA_GET_INHIBITED}),
            kOk);
  // The handle was opened before the change, so inhibiting acts on handles already open and not
  // just on later opens.
  EXPECT_EQ(put(h_, q, "y"), failed(KXRC_PUT_INHIBITED));
  EXPECT_EQ(get(h_, q).codes, failed(KXRC_GET_INHIBITED));
  ASSERT_EQ(set(q, {KXIA_INHIBIT_PUT, KXIA_INHIBIT_GET}, {KXQA_PUT_ALLOWED, KXQA_GET_ALLOWED}),
            kOk);
  // The refused get left "x" on the queue, and the refused put added nothing ahead of it.
  EXPECT_EQ(get(h_, q).data, "x");
}

TEST_P(AttributesTest, SetChecksEverythingFirst) {
  h_ = connect_ok();
  KXHOBJ q = open_ok(h_, "Q1", KXOO_SET | KXOO_INQUIRE);
  KXHOBJ in = open_ok(h_, "Q1", KXOO_INQUIRE);
  EXPECT_EQ(set(in, {KXIA_INHIBIT_PUT}, {1}), failed(KXRC_NOT_OPEN_FOR_SET));
  EXPECT_EQ(set(q, {KXIA_MAX_Q_DEPTH}, {7}), failed(KXRC_SELECTOR_ERROR));
  // The first value is valid and the second is not. The inquire below shows that the valid one was
  // not applied either.
  EXPECT_EQ(set(q, {KXIA_INHIBIT_PUT, KXIA_TRIGGER_CONTROL}, {1, 5}),
            failed(KXRC_TRIGGER_CONTROL_ERROR));
  EXPECT_EQ(set(q, {KXIA_INHIBIT_PUT}, {2}), failed(KXRC_INHIBIT_VALUE_ERROR));
  EXPECT_EQ(set(q, {KXIA_INHIBIT_PUT}, {}), failed(KXRC_INT_ATTR_COUNT_ERROR));
  // Five bytes are given where the attribute takes its full 64.
  EXPECT_EQ(set(q, {KXCA_TRIGGER_DATA}, {}, "short"), failed(KXRC_CHAR_ATTR_LENGTH_ERROR));
  std::vector<KXLONG> ints(1);
  std::string chars;
  ASSERT_EQ(inq(q, {KXIA_INHIBIT_PUT}, &ints, &chars, 0), kOk);
  EXPECT_EQ(ints[0], KXQA_PUT_ALLOWED);  // the failed calls changed nothing

  std::string data = "start me";
  // The value is filled up to the attribute's width with NULs; it is read back below with blanks
  // from the first NUL on.
  data.resize(64, '\0');
  ASSERT_EQ(set(q, {KXCA_TRIGGER_DATA, KXIA_TRIGGER_DEPTH}, {5}, data), kOk);
  ASSERT_EQ(inq(q, {KXCA_TRIGGER_DATA, KXIA_TRIGGER_DEPTH}, &ints, &chars, 64), kOk);
  EXPECT_EQ(chars, "start me" + std::string(56, ' '));
  EXPECT_EQ(ints[0], 5);
}

KXQM_ON_EVERY_STORE(AttributesTest);

}  // namespace
}  // namespace kxqm::test
