// The stems page against the stems the package really writes: after real
// calls, every output stem holds every suffix the page lists for it, and its
// ZLIST is the one the page shows.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "decoders/header_decoder.h"
#include "decoders/trigger_decoder.h"
#include "record_names.h"
#include "records/record_layout.h"
#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

// Runs REXX scripts through the package and compares the variables they leave behind with the
// suffix tables of the record layouts and decoders. Each test runs its whole script first, then
// asks the returned ScriptRun for ZLIST and the variables it should name. ZLIST itself is compared
// as exact text; words_of turns a list into a set for the checks on single suffixes, where order,
// repeats and extra blanks no longer count.
std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

class DocumentedStems : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so Q1 is defined again before each script; an
  // open of it depends on that.
  void SetUp() override { qm_.define("Q1"); }
  ScratchQueueManager qm_{"TEST.QM"};
};

TEST_F(DocumentedStems, TheFourRecordStemsHoldTheirSuffixesAndZlist) {
  // Q1 is opened for output and shared input together, so the one handle H can put the message and
  // then get it back. M.0 is the length of M.1, and G.0 = 10 leaves room for its 3 bytes.
  ScriptRun run = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT + KXOO_INPUT_SHARED, 'H', 'OD.'\n"
      "M.1 = 'abc'; M.0 = 3\n"
      "call ZOLKAPUT H, 'M.', 'MD.', 'PMD.', 'PMO.', 'OPMO.'\n"
      "G.0 = 10\n"
      "call ZOLKAGET H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
      "call ZOLKADISC\n");
  // Five stems share four layouts: the put and the get both return a message descriptor.
  const struct {
    const char* stem;
    const zolka::RecordLayout& layout;
  } written[] = {{"OD.", zolka::kObjectDescriptorLayout},
                 {"PMD.", zolka::kMessageDescriptorLayout},
                 {"OPMO.", zolka::kPutOptionsLayout},
                 {"OGMD.", zolka::kMessageDescriptorLayout},
                 {"OGMO.", zolka::kGetOptionsLayout}};
  for (const auto& w : written) {
    SCOPED_TRACE(w.stem);
    EXPECT_EQ(run.var(std::string(w.stem) + "ZLIST"), w.layout.zlist);
    const std::vector<std::string> suffixes = zolka_docs::write_suffixes(w.layout);
    // Comparing sets fails on a suffix missing from either side.
    EXPECT_EQ(std::set<std::string>(suffixes.begin(), suffixes.end()), words_of(w.layout.zlist));
    for (const std::string& suffix : suffixes) EXPECT_TRUE(run.has(w.stem + suffix)) << suffix;
  }
}

TEST_F(DocumentedStems, HeaderStemsHoldTheirFieldsAndZlist) {
  // The int routine yields four bytes, lowest first: int(1) is '01000000'x. The exit before it
  // keeps the script from running on into the routine. The headers take 172 and 428 bytes, each
  // followed by 'after'.
  ScriptRun run = run_with_package(
      "D.1 = 'DLH ' || int(1) || int(2053) || copies('q', 96) || int(546) || int(819) ||,\n"
      "  copies('f', 8) || int(0) || copies('n', 44) || 'after'; D.0 = length(D.1)\n"
      "call ZOLKAHXT 'D.', 'DLH.'\n"
      "X.1 = 'XQH ' || int(1) || copies('r', 96) || copies('00'x, 324) || 'after'\n"
      "X.0 = length(X.1)\n"
      "call ZOLKAHXT 'X.', 'XQH.'\n"
      "exit\n"
      "int: return reverse(d2c(arg(1), 4))\n");
  const struct {
    const char* stem;
    zolka::HeaderKind kind;
  } headers[] = {{"DLH.", zolka::HeaderKind::kDeadLetter},
                 {"XQH.", zolka::HeaderKind::kTransmission}};
  for (const auto& h : headers) {
    SCOPED_TRACE(h.stem);
    EXPECT_EQ(run.var(std::string(h.stem) + "ZLIST"), zolka::header_zlist(h.kind));
    for (const zolka::MessageField& field : zolka::header_fields(h.kind)) {
      EXPECT_TRUE(run.has(std::string(h.stem) + field.suffix)) << field.suffix;
    }
    // Walks the list as well as the field table, so a suffix named only in ZLIST must be set too.
    for (const std::string& suffix : words_of(zolka::header_zlist(h.kind))) {
      EXPECT_TRUE(run.has(h.stem + suffix)) << suffix;
    }
    // A header length wrong by even one byte would change this text.
    EXPECT_EQ(run.var(std::string(h.stem) + "1"), "after");
  }
}

TEST_F(DocumentedStems, TriggerStemsHoldEveryFieldThatIsNotBlank) {
  // Every character field is filled with letters, so none is left out as blank. T.1 comes to 684
  // bytes, and the second call passes its 732 bytes directly instead of through a stem.
  ScriptRun run = run_with_package(
      "T.1 = 'TM  ' || int(1) || copies('q', 48) || copies('p', 48) || copies('d', 64) ||,\n"
      "  int(2) || copies('a', 256) || copies('e', 128) || copies('u', 128); T.0 = length(T.1)\n"
      "call ZOLKATM 'T.', 'M.'\n"
      "call ZOLKATM 'TMC    2' || copies('x', 724), 'C.'\n"
      "exit\n"
      "int: return reverse(d2c(arg(1), 4))\n");
  // A space follows each suffix, the last included, so the exact comparison also fixes table order
  // and the trailing space.
  std::string message_list, data_list;
  for (const zolka::MessageField& f : zolka::trigger_message_fields()) {
    message_list += std::string(f.suffix) + " ";
  }
  for (const zolka::MessageField& f : zolka::trigger_data_fields()) {
    data_list += std::string(f.suffix) + " ";
  }
  EXPECT_EQ(run.var("M.ZLIST"), message_list);
  EXPECT_EQ(run.var("C.ZLIST"), data_list);
  // The loops below show only that variables exist, so the length of PL is checked here.
  EXPECT_EQ(run.var("M.PL").size(), zolka::kTriggerDataLength);
  for (const std::string& suffix : words_of(message_list)) EXPECT_TRUE(run.has("M." + suffix));
  for (const std::string& suffix : words_of(data_list)) EXPECT_TRUE(run.has("C." + suffix));
}

}  // namespace
}  // namespace zolka_test
