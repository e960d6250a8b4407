// kxqm_messages_test.cpp: kxqm put, get and browse, run as programs against
// real queue managers: what they put arrives as an application's put would,
// what they print is each message exactly once, in text, hex or JSON, and
// their refusals say what to do.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/defaults.h"
#include "engine/names.h"
#include "kxqm_runner.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// Runs the kxqm program through the runner's kxqm() and start_kxqm() and compares its exit status,
// output and error text with what this process sees through its own connection to QM1. Within a
// test the queue's content carries over from one command to the next, so depths and expected
// listings depend on the order of the steps. hex_of and listing bring raw bytes and JSON output
// into a form that can be compared, and write_file supplies input for --file. The last line
// instantiates the suite, and each test relies on the fixture for QM1 and Q1.
std::string hex_of(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // The loop variable is unsigned because a plain char may be signed: 0xc3 would then be negative
  // and c >> 4 would index before kDigits. As it is, 0xc3 gives 'c' and then '3'. The digits are
  // lowercase because the results are compared exactly with what kxqm prints.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0f];
  }
  return out;
}

class KxqmMessagesTest : public QmTest, public KxqmRunner {
 protected:
  // The programs must work in the same directory as this process, or depth() and open_ok() would
  // not see what kxqm put.
  const std::string& home() const override { return home_; }

  // The JSON array a get or browse printed; fails the test when it is not one.
  nlohmann::json listing(const CommandRun& r) {
    // parse throws on malformed text and on anything that follows the value, and GoogleTest
    // reports the exception as a failure. The array check below does not stop the test, so a
    // caller still gets a value that is well formed but no array.
    nlohmann::json v = nlohmann::json::parse(r.out);
    EXPECT_TRUE(v.is_array()) << r.out;
    return v;
  }

  std::string write_file(const std::string& name, const std::string& bytes) {
    std::string path = home_ + "/" + name;
    // Binary mode keeps newlines and zero bytes as given. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before the path reaches a kxqm that opens
    // the file. A second call with the same name replaces the first file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_P(KxqmMessagesTest, WordsLinesAndFilesComeBackInOrderOnce) {
  CommandRun put = kxqm({"put", "QM1", "Q1", "one", "two words"});
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "put 2 message(s) on Q1\n");
  // Lines: the newline is not part of a message, an empty line is an empty
  // message and a last line without newline still counts.
  put = kxqm({"put", "QM1", "Q1"}, "a\nb\n\nlast");
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "put 4 message(s) on Q1\n");
  // Unlike standard input, a file is not split into lines: its whole content, newline included,
  // becomes one message.
  put = kxqm({"put", "QM1", "Q1", "--file", write_file("f.txt", "file\ncontent")});
  ASSERT_EQ(put.status, 0) << put.err;
  // '--' ends the options: what follows is a message even if it looks like one.
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "--", "--not-an-option"}).status, 0);
  // Input with no bytes holds no line at all, so nothing is put; that differs from the empty line
  // above, which made an empty message.
  EXPECT_EQ(kxqm({"put", "QM1", "Q1"}, "").out, "put 0 message(s) on Q1\n");

  KXHCONN h = connect_ok();
  // Two words, four lines, one file and one message after '--' make 8; the put with empty input
  // adds none.
  EXPECT_EQ(depth(h, "Q1"), 8);
  CommandRun browse = kxqm({"browse", "QM1", "Q1"});
  ASSERT_EQ(browse.status, 0) << browse.err;
  // The file's message holds a newline and would look like two messages if printed as text, so it
  // is expected in hex, with 0a between the bytes of "file" and "content". The prefix tells it
  // apart from a message that is plain text.
  EXPECT_EQ(browse.out,
            "one\ntwo words\na\nb\n\nlast\nhex:66696c650a636f6e74656e74\n--not-an-option\n");
  EXPECT_EQ(kxqm({"browse", "QM1", "Q1", "--count", "2"}).out, "one\ntwo words\n");
  EXPECT_EQ(depth(h, "Q1"), 8) << "browse takes nothing";

  CommandRun get = kxqm({"get", "QM1", "Q1"});
  EXPECT_EQ(get.out, "one\n");
  get = kxqm({"get", "QM1", "Q1", "--count", "3"});
  EXPECT_EQ(get.out, "two words\na\nb\n");
  // One message went to the get without --count and three to --count 3, so 8 - 1 - 3 = 4 are left,
  // the empty one first.
  EXPECT_EQ(depth(h, "Q1"), 4);
  get = kxqm({"get", "QM1", "Q1", "--all"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "\nlast\nhex:66696c650a636f6e74656e74\n--not-an-option\n");
  EXPECT_EQ(get.err, "");
  EXPECT_EQ(depth(h, "Q1"), 0);
}

TEST_P(KxqmMessagesTest, AnEmptyQueueIsNoFailure) {
  for (const std::string verb : {"get", "browse"}) {
    CommandRun r = kxqm({verb, "QM1", "Q1"});
    EXPECT_EQ(r.status, 0) << verb;
    EXPECT_EQ(r.out, "") << verb;
    // The note goes to the error stream so that a script reading the output sees no line that
    // could pass for a message. With --json the output must still be a JSON value, hence an empty
    // array below.
    EXPECT_EQ(r.err, "no messages on Q1\n") << verb;
    r = kxqm({verb, "QM1", "Q1", "--json"});
    EXPECT_EQ(r.status, 0) << verb;
    EXPECT_EQ(r.out, "[]\n") << verb;
  }
  // --count asks for at most so many: fewer is no failure either.
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "only"}).status, 0);
  CommandRun r = kxqm({"get", "QM1", "Q1", "--count", "5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "only\n");
}

TEST_P(KxqmMessagesTest, BinaryAndLongMessagesRoundTripThroughHexAndJson) {
  std::string every_byte;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // Longer than the first buffer a get tries, so it must grow.
  std::string long_text(200000, 'x');
  // A last byte unlike the others makes a lost or misplaced tail show up in the comparison.
  long_text[199999] = 'y';
  ASSERT_EQ(
      kxqm({"put", "QM1", "Q1", "--file", write_file("bin", every_byte), "--format", "BIN"}).status,
      0);
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "--file", write_file("long", long_text)}).status, 0);

  CommandRun browse = kxqm({"browse", "QM1", "Q1"});
  EXPECT_EQ(browse.out, "hex:" + hex_of(every_byte) + "\n" + long_text + "\n");
  // With --hex every message is in hex, so the "hex:" mark that the plain listing needs is left
  // out.
  browse = kxqm({"browse", "QM1", "Q1", "--hex"});
  EXPECT_EQ(browse.out, hex_of(every_byte) + "\n" + hex_of(long_text) + "\n");

  CommandRun get = kxqm({"get", "QM1", "Q1", "--all", "--json"});
  ASSERT_EQ(get.status, 0) << get.err;
  nlohmann::json v = listing(get);
  ASSERT_EQ(v.size(), 2u) << get.out;
  // data_hex tells a reader which form data has. The length below counts the message's bytes, 256,
  // and not the 512 hex digits that stand for them.
  EXPECT_TRUE(v[0]["data_hex"].get<bool>());
  EXPECT_EQ(v[0]["data"].get<std::string>(), hex_of(every_byte));
  EXPECT_EQ(v[0]["length"].get<double>(), 256);
  EXPECT_EQ(v[0]["format"].get<std::string>(), "BIN");
  EXPECT_FALSE(v[1]["data_hex"].get<bool>());
  EXPECT_EQ(v[1]["data"].get<std::string>(), long_text);
  // This message was put without --format, so kxqm's default shows here, even though the content
  // came from a file.
  EXPECT_EQ(v[1]["format"].get<std::string>(), "KXSTR");
  KXHCONN h = connect_ok();
  EXPECT_EQ(depth(h, "Q1"), 0);
}

TEST_P(KxqmMessagesTest, JsonCarriesTheDescriptorAndExactText) {
  // The text holds what JSON must escape (quotes, a tab, a backslash) and a character of two UTF-8
  // bytes. It is 24 characters but 25 bytes long, and the length checked further down is the 25.
  const std::string text = "say \"hi\"\tback\\slash caf\xc3\xa9";
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "--priority", "7", "--persistent", "yes", "--correl-id",
                  "0A0b", "--format", "MYFMT", text})
                .status,
            0);
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "--persistent", "no", "--format=", "plain"}).status, 0);

  // What the queue manager holds, read as an application reads it.
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_BROWSE);
  // Browsing leaves both messages on the queue for the kxqm browse below, which is checked against
  // this descriptor.
  Got first = get(h, q, KXGMO_BROWSE_FIRST);
  ASSERT_EQ(first.codes, kOk);
  EXPECT_EQ(first.data, text);
  EXPECT_EQ(first.md.Priority, 7);
  EXPECT_EQ(first.md.Persistence, KXPER_PERSISTENT);
  // The field is eight characters padded with blanks and has no terminating zero, so the string is
  // built with an explicit length. An empty --format= therefore reads back as eight blanks, and as
  // an empty string in the JSON.
  EXPECT_EQ(std::string(first.md.Format, 8), "MYFMT   ");
  EXPECT_EQ(first.md.CorrelId[0], 0x0a);
  EXPECT_EQ(first.md.CorrelId[1], 0x0b);
  EXPECT_EQ(first.md.CorrelId[2], 0);
  Got second = get(h, q, KXGMO_BROWSE_NEXT);
  EXPECT_EQ(second.md.Persistence, KXPER_NOT_PERSISTENT);
  EXPECT_EQ(std::string(second.md.Format, 8), "        ");

  CommandRun browse = kxqm({"browse", "QM1", "Q1", "--json"});
  ASSERT_EQ(browse.status, 0) << browse.err;
  nlohmann::json v = listing(browse);
  ASSERT_EQ(v.size(), 2u);
  const nlohmann::json& m = v[0];
  EXPECT_EQ(m["data"].get<std::string>(), text);
  EXPECT_FALSE(m["data_hex"].get<bool>());
  EXPECT_EQ(m["length"].get<double>(), static_cast<double>(text.size()));
  EXPECT_EQ(m["priority"].get<double>(), 7);
  EXPECT_TRUE(m["persistent"].get<bool>());
  // The identifier has 24 bytes, which is 48 hex digits: the four given, in lowercase, and 44
  // zeros that fill the rest.
  EXPECT_EQ(m["correl_id"].get<std::string>(), "0a0b" + std::string(44, '0'));
  // The message identifier is not known beforehand, so the expected value comes from the
  // descriptor browsed above.
  EXPECT_EQ(m["msg_id"].get<std::string>(),
            hex_of(std::string(reinterpret_cast<const char*>(first.md.MsgId), 24)));
  EXPECT_EQ(m["format"].get<std::string>(), "MYFMT");
  EXPECT_EQ(m["put_application"].get<std::string>(), "kxqm");
  // Both fields are eight digits without separators, and the time ends in hundredths of a second:
  // 14052637 becomes 14:05:26.37 in the expected text.
  const std::string date(first.md.PutDate, 8), time(first.md.PutTime, 8);
  EXPECT_EQ(m["put_time"].get<std::string>(),
            date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + "T" +
                time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2) + "." +
                time.substr(6, 2) + "Z");
  EXPECT_EQ(m["backout_count"].get<double>(), 0);
  EXPECT_EQ(m["msg_type"].get<double>(), KXMT_DATAGRAM);
  EXPECT_FALSE(v[1]["persistent"].get<bool>());
  EXPECT_EQ(v[1]["format"].get<std::string>(), "");
}

// A request/reply service can be tried from the shell: put sets the
// descriptor's reply-to queue and queue manager, type, expiry and reports.
TEST_P(KxqmMessagesTest, PutSetsReplyToTypeExpiryAndReports) {
  CommandRun put = kxqm({"put", "QM1", "Q1", "--msg-type", "request", "--reply-to", "REPLIES",
                         "--reply-to-qmgr", "QM9", "--expiry", "30.5", "--report",
                         "coa,exception-with-data,pass-correl-id", "what is the answer?"});
  ASSERT_EQ(put.status, 0) << put.err;
  ASSERT_EQ(
      kxqm({"put", "QM1", "Q1", "--msg-type", "70000", "--reply-to", "REPLIES", "plain"}).status,
      0);
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_BROWSE);
  Got request = get(h, q, KXGMO_BROWSE_FIRST);
  ASSERT_EQ(request.codes, kOk);
  EXPECT_EQ(request.md.MsgType, KXMT_REQUEST);
  EXPECT_EQ(name_from_field(request.md.ReplyToQ, 48), "REPLIES");
  EXPECT_EQ(name_from_field(request.md.ReplyToQMgr, 48), "QM9");
  // The lower bound leaves room for a slow machine: from 305 down to 250 is 55 tenths, so up to
  // about 5.5 s may pass between the put and this browse.
  EXPECT_GT(request.md.Expiry, 250);  // 305 tenths when put, counting down since
  EXPECT_LE(request.md.Expiry, 305);
  EXPECT_EQ(request.md.Report, KXRO_COA | KXRO_EXCEPTION_WITH_DATA | KXRO_PASS_CORREL_ID);
  Got other = get(h, q, KXGMO_BROWSE_NEXT);
  EXPECT_EQ(other.md.MsgType, 70000);
  EXPECT_EQ(name_from_field(other.md.ReplyToQMgr, 48), "QM1") << "the local queue manager";
  EXPECT_EQ(other.md.Expiry, KXEI_UNLIMITED);
  const auto listed = listing(kxqm({"browse", "QM1", "Q1", "--json"}));
  EXPECT_EQ(listed[0]["msg_type"], KXMT_REQUEST);
  EXPECT_EQ(listed[0]["reply_to_queue"], "REPLIES");
  EXPECT_EQ(listed[0]["report"], KXRO_COA | KXRO_EXCEPTION_WITH_DATA | KXRO_PASS_CORREL_ID);

  struct Case {
    std::vector<std::string> options;
    const char* says;
  };
  // Each row is refused for a reason of its own. An expiry of 1.25 s would be 12.5 tenths, which
  // is no whole number, and a cod report is refused because no reply-to queue says where it should
  // go.
  const Case refused[] = {
      {{"--msg-type", "question"}, "--msg-type needs"},
      {{"--msg-type", "0"}, "--msg-type needs"},
      {{"--expiry", "0"}, "--expiry"},
      {{"--expiry", "1.25"}, "tenths"},
      {{"--report", "coa,sometimes"}, "not 'sometimes'"},
      {{"--report", ""}, "--report"},
      {{"--report", "cod,pass-msg-id"}, "--reply-to"},
      {{"--reply-to", "bad name"}, "--reply-to needs a name"},
      {{"--reply-to-qmgr", "QM9"}, "goes with --reply-to"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"put", "QM1", "Q1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // A message text completes the command, so the options under test are the only thing left to
    // refuse.
    args.push_back("x");
    CommandRun r = kxqm(args);
    EXPECT_EQ(r.status, 2) << c.options[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.options[0] << ": " << r.err;
  }
  EXPECT_EQ(depth(h, "Q1"), 2) << "a refused put puts nothing";
}

TEST_P(KxqmMessagesTest, PutsFireTriggersAndGoThroughAliasesLikeAnyApplication) {
  ASSERT_EQ(kxqm({"define-process", "QM1", "APP", "--appl-id", "/bin/true"}).status, 0);
  ASSERT_EQ(kxqm({"define", "QM1", "TQ", "--trigger", "on", "--trigger-type", "first",
                  "--initiation-queue", "KX.DEFAULT.INITIATION.QUEUE", "--process", "APP"})
                .status,
            0);
  ASSERT_EQ(kxqm({"define", "QM1", "AL", "--type", "alias", "--base", "TQ"}).status, 0);
  CommandRun put = kxqm({"put", "QM1", "AL", "through the alias"});
  ASSERT_EQ(put.status, 0) << put.err;
  KXHCONN h = connect_ok();
  EXPECT_EQ(depth(h, "TQ"), 1);
  // The put through the alias must count as an arrival on TQ and leave one trigger message here.
  // No step of this test reads the initiation queue, so the message is still there to be counted.
  EXPECT_EQ(depth(h, "KX.DEFAULT.INITIATION.QUEUE"), 1);
  EXPECT_EQ(kxqm({"get", "QM1", "AL"}).out, "through the alias\n");
}

TEST_P(KxqmMessagesTest, PutStopsAtTheFirstRefusalAndSaysHowManyItPut) {
  // The limit falls inside the second group of a hundred: messages 101 to 150 fit, the next is
  // refused, and backing out the group leaves 100. A limit of exactly 100 would leave nothing to
  // back out.
  ASSERT_EQ(kxqm({"define", "QM1", "SMALL", "--max-depth", "150"}).status, 0);
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += std::to_string(i) + "\n";
  CommandRun put = kxqm({"put", "QM1", "SMALL"}, lines);
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.out, "");
  // The first hundred were committed; the unfinished second group was backed out.
  EXPECT_NE(put.err.find("put 100 message(s) on SMALL, then stopped: queue 'SMALL' is full"),
            std::string::npos)
      << put.err;
  KXHCONN h = connect_ok();
  EXPECT_EQ(depth(h, "SMALL"), 100);
  EXPECT_EQ(kxqm({"get", "QM1", "SMALL"}).out, "0\n");
}

TEST_P(KxqmMessagesTest, AMessageThatCannotBePrintedStaysOnTheQueue) {
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "precious"}).status, 0);
  // In both cases the program cannot deliver its output. The second pass and the final get need
  // the same message again, so they also show that a failed get gave it back.
  for (Stdout where : {Stdout::kFull, Stdout::kClosedPipe}) {
    CommandRun r = kxqm({"get", "QM1", "Q1"}, "", where);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the message stays on Q1"), std::string::npos) << r.err;
    KXHCONN h = connect_ok();
    EXPECT_EQ(depth(h, "Q1"), 1);
  }
  EXPECT_EQ(kxqm({"get", "QM1", "Q1"}).out, "precious\n");
}

TEST_P(KxqmMessagesTest, GetWaitsForAMessageOnlyAsLongAsAsked) {
  auto started = std::chrono::steady_clock::now();
  CommandRun none = kxqm({"get", "QM1", "Q1", "--wait", "0.3"});
  EXPECT_EQ(none.status, 0);
  // Only a lower bound is checked, since the time measured includes starting the program.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(none.err, "no messages on Q1\n");

  Background waiting = start_kxqm({"get", "QM1", "Q1", "--wait", "20"});
  // This gives the program time to start and wait on the empty queue. Should it be slower than
  // that, it finds the message already there and the test still passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT);
  started = std::chrono::steady_clock::now();
  ASSERT_EQ(put(h, q, "late"), kOk);
  CommandRun got = finish(waiting);
  // Ten seconds is well short of the 20 the get may wait, so the arriving message must have ended
  // the wait, not the time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "late\n");
}

TEST_P(KxqmMessagesTest, AStopSignalEndsAWaitingGetAndTakesNothing) {
  KXHCONN h = connect_ok();
  for (int signal_number : {SIGINT, SIGTERM}) {
    Background waiting = start_kxqm({"get", "QM1", "Q1", "--wait", "20"});
    // The signal has to reach a get that already has the queue open; sent at once, it could hit a
    // program that is still starting. This process opens Q1 only to look at it, so a count above
    // zero means the getter.
    ASSERT_TRUE(eventually([&] { return open_input_count(h, "Q1") > 0; }));
    ASSERT_EQ(kill(waiting.pid, signal_number), 0);
    auto asked = std::chrono::steady_clock::now();
    CommandRun r = finish(waiting);
    std::printf("kxqm get ended %lld ms after %s\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()),
                strsignal(signal_number));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    // This is the shell's convention for a program ended by a signal: 130 for SIGINT and 143 for
    // SIGTERM on Linux.
    EXPECT_EQ(r.status, 128 + signal_number) << r.err;
    EXPECT_NE(r.err.find("stopped by SIG"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The stopped getters left nothing behind that holds a message back.
  ASSERT_EQ(kxqm({"put", "QM1", "Q1", "after"}).status, 0);
  EXPECT_EQ(kxqm({"get", "QM1", "Q1"}).out, "after\n");
}

TEST_P(KxqmMessagesTest, RefusalsAreOneLineThatSaysWhatToDo) {
  // "full" is just four bytes, so it fits the length limit and fills the queue's single place. The
  // later put of "x" is then refused for depth and not for length.
  ASSERT_EQ(kxqm({"define", "QM1", "TINY", "--max-depth", "1", "--max-msg-length", "4"}).status, 0);
  ASSERT_EQ(kxqm({"put", "QM1", "TINY", "full"}).status, 0);
  ASSERT_EQ(kxqm({"define", "QM1", "SHUT", "--put", "inhibited", "--get", "inhibited"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 stands for a command line that is wrong in itself, status 1 for a sound command that
  // could not be carried out. Among the bad identifiers, "abc" has an odd number of digits, "zz"
  // is not hex, and 50 digits make 25 bytes where the field holds 24.
  const Case cases[] = {
      {{"put", "NOPE", "Q1", "x"},
       1,
       "queue manager 'NOPE' does not exist; create it with 'kxqm create NOPE'"},
      {{"get", "NOPE", "Q1"}, 1, "kxqm create NOPE"},
      {{"put", "QM1", "MISSING", "x"},
       1,
       "define it with 'kxqm define QM1 MISSING' or list the queues with 'kxqm show QM1'"},
      {{"get", "QM1", "MISSING"}, 1, "kxqm define QM1 MISSING"},
      {{"browse", "QM1", "MISSING"}, 1, "kxqm define QM1 MISSING"},
      {{"put", "QM1", "TINY", "x"}, 1, "'kxqm alter QM1 TINY --max-depth N'"},
      {{"put", "QM1", "Q1", "--file", "/no/such/file"}, 1, "cannot open '/no/such/file'"},
      {{"put", "QM1", "SHUT", "x"}, 1, "'kxqm alter QM1 SHUT --put enabled'"},
      {{"get", "QM1", "SHUT"}, 1, "'kxqm alter QM1 SHUT --get enabled'"},
      {{"put", "QM1", "KX.DEFAULT.MODEL.QUEUE", "x"}, 1, "is a model queue"},
      {{"put", "QM1", "bad name", "x"}, 2, "invalid queue name"},
      {{"get", "QM1", "bad name"}, 2, "invalid queue name"},
      {{"put", "QM1"}, 2, "usage: kxqm put"},
      {{"put", "QM1", "Q1", "--priority", "10"}, 2, "--priority"},
      {{"put", "QM1", "Q1", "--persistent", "maybe"}, 2, "--persistent needs 'yes' or 'no'"},
      {{"put", "QM1", "Q1", "--correl-id", "abc"}, 2, "--correl-id"},
      {{"put", "QM1", "Q1", "--correl-id", "zz"}, 2, "--correl-id"},
      {{"put", "QM1", "Q1", "--correl-id", std::string(50, 'a')}, 2, "--correl-id"},
      {{"put", "QM1", "Q1", "--format", "NINECHARS"}, 2, "--format"},
      {{"put", "QM1", "Q1", "--format", "A\tB"}, 2, "--format"},
      {{"put", "QM1", "Q1", "--file", "f", "text"}, 2, "not both"},
      {{"get", "QM1", "Q1", "--count", "0"}, 2, "--count"},
      {{"get", "QM1", "Q1", "--count", "2", "--all"}, 2, "not both"},
      {{"get", "QM1", "Q1", "--wait", "-1"}, 2, "--wait needs a number of seconds"},
      {{"get", "QM1", "Q1", "--wait", "1.2345"}, 2, "--wait"},
      {{"get", "QM1", "Q1", "--wait", "86401"}, 2, "--wait"},
      {{"browse", "QM1", "Q1", "--all"}, 2, "unknown option --all"},
  };
  for (const auto& c : cases) {
    CommandRun r = kxqm(c.args);
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
    // This must stop the test: for an empty string, find gives npos and size() - 1 wraps around to
    // the same value, so the next check would pass without any message at all.
    ASSERT_FALSE(r.err.empty()) << what;
    // The first newline must also be the last character, which proves in one comparison that the
    // refusal is a single, finished line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
    EXPECT_EQ(r.err.rfind("kxqm: ", 0), 0u) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
  }
  KXHCONN h = connect_ok();
  // TINY still holds only the message that filled it and Q1 is empty, so none of the refused puts
  // left anything behind.
  EXPECT_EQ(depth(h, "TINY"), 1);
  EXPECT_EQ(depth(h, "Q1"), 0);
}

// TEST_P only defines a pattern; its bodies run once the suite is instantiated with parameters, so
// without this line none of the tests above would run.
KXQM_ON_EVERY_STORE(KxqmMessagesTest);

}  // namespace
}  // namespace kxqm::test
