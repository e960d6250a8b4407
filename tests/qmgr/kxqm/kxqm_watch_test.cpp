// kxqm_watch_test.cpp: kxqm watch, run as a program: a timestamped table of
// queue depths per refresh when its output is not a terminal, JSON lines
// with --json, the screen redrawn in place on a terminal, and a clean end
// after --count refreshes or on a signal.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "kxqm_runner.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// Runs the kxqm program against QM1 and judges it by its exit status, its output and how soon it
// ends. SetUp gives every test the queue WQ with room for ten messages and four already in it, and
// the expected numbers build on that. Short runs go through kxqm and are read when over; tests
// that must act while watch is running use start_kxqm, wait for output_so_far to show a refresh,
// act, and then collect the rest with finish. lines_of and row_of pick table rows out of the text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line that starts with word followed by a blank.
std::string row_of(const std::vector<std::string>& lines, const std::string& word) {
  for (const auto& l : lines)
    if (l.rfind(word + " ", 0) == 0) return l;
  return "";
}

class KxqmWatchTest : public QmTest, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }
  void SetUp() override {
    QmTest::SetUp();
    // A fatal failure or skip in the base SetUp only leaves that function, so it has to be checked
    // here before the queue manager is used.
    if (IsSkipped() || HasFatalFailure()) return;
    define("WQ", {{QueueInt::kMaxDepth, 10}});
    KXHCONN h = connect_ok();
    KXHOBJ q = open_ok(h, "WQ", KXOO_OUTPUT);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(put(h, q, "m"), kOk);
    Codes c{};
    // Closes the handle so that it does not count as an open of WQ; the JSON test expects exactly
    // one opener for output, its own.
    KXCLOSE(h, &q, KXCO_NONE, &c.cc, &c.reason);
  }
};

TEST_P(KxqmWatchTest, PrintsATimestampedTablePerRefreshWhenNotOnATerminal) {
  CommandRun r = kxqm({"watch", "QM1", "--count", "2", "--interval", "0.2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no terminal controls in a file";
  const std::vector<std::string> lines = lines_of(r.out);
  const std::regex heading(R"(QM1 at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  int headings = 0;
  int headers = 0;
  for (const auto& l : lines) {
    // regex_match has to cover the whole line, so a heading with anything before or after it is
    // not counted. Each match adds one, and two refreshes must give two headings.
    headings += std::regex_match(l, heading);
    headers += l.rfind("QUEUE ", 0) == 0;
  }
  EXPECT_EQ(headings, 2) << r.out;
  EXPECT_EQ(headers, 2) << r.out;

  // Local queues only, numbers right-aligned under their headers.
  const std::string header = row_of(lines, "QUEUE");
  const std::string wq = row_of(lines, "WQ");
  std::istringstream cells(wq);
  std::vector<std::string> words{std::istream_iterator<std::string>(cells), {}};
  // The four messages of SetUp were put since the counters began; rates
  // need a refresh before.
  const std::vector<std::string> expected = {
      "WQ", "local", "4", "10", "[####......]", "40%", "0", "0", "0", "4", "0", "-", "-"};
  // The row has one cell more than the list, the age of the oldest message, which depends on
  // timing and is matched by pattern below. This check is fatal because words.back() and end() - 1
  // need at least one word. Depth 4 of 10 gives 40% and four marks in a bar of ten.
  ASSERT_EQ(words.size(), expected.size() + 1) << wq;
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.end() - 1), expected) << wq;
  EXPECT_TRUE(std::regex_match(words.back(), std::regex(R"(\d+s)"))) << "OLDEST: " << wq;
  // Compares the columns where header and number end. "DEPTH" is five long, and the 4 in " 4 "
  // ends two past the match. The first "DEPTH" found is the column of that name, as MAXDEPTH
  // stands further right.
  EXPECT_EQ(header.find("DEPTH") + 5, wq.find(" 4 ") + 2) << header << "\n" << wq;
  EXPECT_EQ(header.find("MAXDEPTH") + 8, wq.find(" 10 ") + 3) << header << "\n" << wq;
  EXPECT_EQ(header.size(), wq.size()) << "OLDEST ends where its numbers end";
  EXPECT_NE(row_of(lines, "Q1"), "");
  EXPECT_EQ(row_of(lines, "KX.DEFAULT.MODEL.QUEUE"), "") << "a model queue holds no messages";
}

TEST_P(KxqmWatchTest, JsonIsOneObjectPerRefreshWithWhoHoldsTheQueue) {
  KXHCONN h = connect_ok();
  // A single handle opened both ways, which is why open_input and open_output are each expected to
  // be 1.
  KXHOBJ q = open_ok(h, "WQ", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  // Put under syncpoint and not committed in this test, so it is still pending at all three
  // refreshes.
  ASSERT_EQ(put(h, q, "uncommitted", KXPMO_SYNCPOINT), kOk);
  CommandRun r = kxqm({"watch", "QM1", "--json", "--count", "3", "--interval", "0.1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  for (const auto& line : lines) {
    const nlohmann::json v = nlohmann::json::parse(line);
    EXPECT_EQ(v["qmgr"], "QM1");
    EXPECT_TRUE(std::regex_match(v["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << v["time"];
    // Points into v, so it is good only within this pass of the loop; null afterwards means WQ was
    // not listed.
    const nlohmann::json* wq = nullptr;
    for (const auto& each : v["queues"])
      if (each["name"] == "WQ") wq = &each;
    ASSERT_NE(wq, nullptr) << line;
    EXPECT_EQ((*wq)["type"], "local");
    EXPECT_EQ((*wq)["usage"], "normal");
    EXPECT_EQ((*wq)["max_depth"], 10);
    EXPECT_EQ((*wq)["open_input"], 1);
    EXPECT_EQ((*wq)["open_output"], 1);
    EXPECT_EQ((*wq)["uncommitted"], 1);
    // With a maximum of 10 each message is ten percent, so the two must agree whatever the depth:
    // 4 gives 40, 5 gives 50.
    EXPECT_EQ((*wq)["depth"].get<int>() * 10, (*wq)["percent_full"].get<int>());
  }
}

TEST_P(KxqmWatchTest, EndsCleanlyOnInterruptOrTerminate) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    Background watching = start_kxqm({"watch", "QM1", "--interval", "0.1"});
    ASSERT_GT(watching.pid, 0);
    // Signal once the first table is out, however long the start took.
    ASSERT_TRUE(
        eventually([&] { return output_so_far(watching).find("WQ ") != std::string::npos; }));
    ASSERT_EQ(kill(watching.pid, signal_number), 0);
    // Taken right after the signal, so the two second limit covers only the shutdown and not the
    // start of the program.
    auto asked = std::chrono::steady_clock::now();
    CommandRun r = finish(watching);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_EQ(r.status, 0) << strsignal(signal_number) << ": " << r.err;
    EXPECT_NE(r.out.find("WQ "), std::string::npos) << r.out;
    // The last table is whole.
    EXPECT_EQ(r.out.back(), '\n');
  }
}

// show and watch tell how many messages were put and got since the
// counters began, how many per second, and how long the oldest has waited;
// watch --queues shows only the queues asked for.
TEST_P(KxqmWatchTest, CountsRatesAndTheOldestMessage) {
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "WQ", KXOO_INPUT_SHARED);
  // Takes one of the four messages from SetUp, hence four put and one got in the output of show.
  ASSERT_EQ(get(h, q, KXGMO_NO_WAIT).codes, kOk);
  auto show = nlohmann::json::parse(kxqm({"show", "QM1", "WQ", "--json"}).out);
  EXPECT_EQ(show["put_count"], 4) << show;
  EXPECT_EQ(show["got_count"], 1) << show;
  EXPECT_TRUE(show["oldest_age_seconds"].is_number_integer()) << show;
  EXPECT_TRUE(show["put_rate"].is_number()) << show;
  EXPECT_TRUE(show["counted_since"].is_string()) << show;
  EXPECT_EQ(nlohmann::json::parse(kxqm({"show", "QM1", "Q1", "--json"}).out)["oldest_age_seconds"],
            nullptr)
      << "an empty queue has no oldest message";
  EXPECT_FALSE(nlohmann::json::parse(kxqm({"show", "QM1", "KX.DEFAULT.MODEL.QUEUE", "--json"}).out)
                   .contains("put_count"))
      << "a model queue holds no messages";

  // Ten puts between two refreshes show as a rate in the second.
  Background watching =
      start_kxqm({"watch", "QM1", "--json", "--count", "2", "--interval", "1", "--queues", "W*"});
  // A newline means the first JSON line is complete, so the puts below fall after the first
  // refresh. The interval of one second leaves time for them before the second.
  ASSERT_TRUE(eventually([&] { return output_so_far(watching).find('\n') != std::string::npos; }))
      << "no first refresh";
  KXHOBJ out = open_ok(h, "WQ", KXOO_OUTPUT);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(put(h, out, "more"), kOk);
  CommandRun r = finish(watching);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  const auto first = nlohmann::json::parse(lines[0]);
  const auto second = nlohmann::json::parse(lines[1]);
  ASSERT_EQ(first["queues"].size(), 1u) << "only WQ matches W*: " << lines[0];
  EXPECT_EQ(first["queues"][0]["name"], "WQ");
  EXPECT_EQ(first["queues"][0]["put_rate"], nullptr) << "no rate before a second refresh";
  // Four puts from SetUp and five from the loop above make nine. The single get came before watch
  // started, so the rate of gets between the refreshes is 0.
  EXPECT_EQ(second["queues"][0]["put_count"], 9);
  EXPECT_GT(second["queues"][0]["put_rate"].get<double>(), 0) << lines[1];
  EXPECT_EQ(second["queues"][0]["got_rate"], 0) << lines[1];

  const std::string several = kxqm({"watch", "QM1", "--count", "1", "--queues", "Q1,KX.DEAD*"}).out;
  // The newline in front ties the name to the start of a row, so a longer name that merely ends in
  // Q1 cannot match.
  EXPECT_NE(several.find("\nQ1 "), std::string::npos) << several;
  EXPECT_NE(several.find("\nKX.DEAD.LETTER.QUEUE "), std::string::npos) << several;
  EXPECT_EQ(several.find("\nWQ "), std::string::npos) << several;
  // A list with only a comma names no queue and is refused as a usage error.
  EXPECT_EQ(kxqm({"watch", "QM1", "--queues", ","}).status, 2);
}

TEST_P(KxqmWatchTest, RedrawsInPlaceOnATerminal) {
  CommandRun r = kxqm_on_terminal({"watch", "QM1", "--count", "2", "--interval", "0.1"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::size_t clears = 0;
  // Counts how often the cursor is sent home and the screen cleared, which must happen once per
  // refresh. Searching on from at + 1 keeps the same match from being found again.
  for (std::size_t at = r.out.find("\x1b[H\x1b[2J"); at != std::string::npos;
       at = r.out.find("\x1b[H\x1b[2J", at + 1))
    ++clears;
  EXPECT_EQ(clears, 2u);
  EXPECT_NE(r.out.find("Ctrl-C to stop"), std::string::npos);
  // The cursor is hidden while drawing and given back at the end.
  EXPECT_LT(r.out.find("\x1b[?25l"), r.out.find("\x1b[?25h"));
  EXPECT_NE(r.out.find("WQ "), std::string::npos);
}

TEST_P(KxqmWatchTest, RefusesWhatItCannotWatch) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 stands for arguments that are wrong in themselves, status 1 for a well-formed command
  // whose queue manager does not exist; that message names the command that would create it. In
  // each case standard output must stay empty.
  const Case cases[] = {
      {{"watch", "NOPE", "--count", "1"}, 1, "kxqm create NOPE"},
      {{"watch", "QM1", "--interval", "0.05"}, 2, "--interval"},
      {{"watch", "QM1", "--interval", "soon"}, 2, "--interval"},
      {{"watch", "QM1", "--count", "0"}, 2, "--count"},
      {{"watch"}, 2, "usage: kxqm watch"},
  };
  for (const auto& c : cases) {
    CommandRun r = kxqm(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// googletest runs TEST_P bodies only for a suite that has been given parameters, so this line has
// to stay with the class.
KXQM_ON_EVERY_STORE(KxqmWatchTest);

}  // namespace
}  // namespace kxqm::test
