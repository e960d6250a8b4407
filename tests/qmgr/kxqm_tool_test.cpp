// kxqm_tool_test.cpp: the pieces kxqm is made of, checked one by one:
// which message data prints as text, hex both ways, durations in seconds,
// aligned tables, the progress line and the texts of refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "kxqm_args.h"
#include "kxqm_json.h"
#include "kxqm_message_text.h"
#include "kxqm_progress.h"
#include "kxqm_reasons.h"
#include "kxqm_table.h"

namespace kxqm::tool {
namespace {

// Feeds literal inputs to the formatting and parsing helpers and compares what comes back, with
// JSON checked as plain text, down to its spacing and field order. The tests share no state and
// can run in any order. bytes turns a string into the span the helpers take; it copies nothing, so
// the span is valid only while that string exists.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(KxqmMessageText, TextIsUtf8WithoutControlsElseHex) {
  struct Case {
    const char* what;
    std::string data;
    bool text;
  };
  // Rows up to "four-byte" print as they are, the rest as hex. Newline and carriage return are
  // refused although they are common in text, which keeps a message on one line of output.
  const Case cases[] = {
      {"empty", "", true},
      {"plain", "hello, world", true},
      {"tab", "a\tb", true},
      {"two-byte", "caf\xc3\xa9", true},
      {"four-byte", "\xf0\x9f\x98\x80", true},
      {"newline", "a\nb", false},
      {"carriage return", "a\rb", false},
      {"escape", "\x1b[2J", false},
      {"nul", std::string("a\0b", 3), false},
      {"delete", "\x7f", false},
      {"C1 control", "\xc2\x9b", false},
      {"cut sequence", "caf\xc3", false},
      {"stray continuation", "\x80", false},
      {"overlong slash", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
      {"invalid lead", "\xff", false},
  };
  // Each row is printed twice, once with the format left to the data and once with hex forced.
  // "caf" with a lone c3 gives "hex:636166c3" the first time and the same digits without the
  // prefix the second.
  for (const auto& c : cases) {
    EXPECT_EQ(is_text(bytes(c.data)), c.text) << c.what;
    const std::string line = message_line(bytes(c.data), false);
    EXPECT_EQ(line, c.text ? c.data : "hex:" + to_hex(bytes(c.data))) << c.what;
    EXPECT_EQ(message_line(bytes(c.data), true), to_hex(bytes(c.data))) << c.what;
  }
}

TEST(KxqmMessageText, JsonKeepsDescriptorFieldsPrintable) {
  KXMD md;
  kx_init_md(&md);
  std::memcpy(md.PutApplName, "ap\x01p\xff", 5);
  // Fills the field to its end with blanks, as there is no terminating zero; the expected text
  // ends right after the fifth byte.
  std::memset(md.PutApplName + 5, ' ', sizeof md.PutApplName - 5);
  const std::string json = message_json(md, bytes("x"), false);
  EXPECT_NE(json.find("\"put_application\": \"ap?p?\""), std::string::npos) << json;
  // The closing brace in the pattern pins data as the last field, directly after data_hex. A field
  // added behind it would break this check.
  EXPECT_NE(json.find("\"data_hex\": false, \"data\": \"x\"}"), std::string::npos) << json;
  // With hex asked for, the letter x appears as its byte value, 78.
  EXPECT_NE(message_json(md, bytes("x"), true).find("\"data\": \"78\""), std::string::npos);
}

TEST(KxqmJson, HexBothWaysAndStringsEscaped) {
  EXPECT_EQ(to_hex(bytes(std::string("\x00\x0f\xf0\xff", 4))), "000ff0ff");
  std::vector<std::uint8_t> out;
  // Digits may be upper or lower case, even mixed within one byte, as in aB.
  EXPECT_TRUE(from_hex("00aBfF", &out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0xab, 0xff}));
  EXPECT_TRUE(from_hex("", &out));
  EXPECT_TRUE(out.empty());
  for (const char* bad : {"0", "abc", "0g", "0x12", " 12"})
    EXPECT_FALSE(from_hex(bad, &out)) << bad;
  EXPECT_EQ(json_string("a\"b\\c\nd\te\x01\x7f"), "\"a\\\"b\\\\c\\nd\\te\\u0001\\u007f\"");
}

TEST(KxqmArgs, SecondsWithUpToThreeDecimals) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t ms;
  };
  // A decimal point needs digits on both sides, one to three after it, and they count as a
  // fraction: 0.2 is 200 ms, not 2. Signs, exponents and commas are refused. 3600.001 is well
  // formed but comes to 3600001 ms, one above the limit.
  const Case cases[] = {
      {"0", true, 0},         {"2", true, 2000},        {"0.2", true, 200}, {"1.25", true, 1250},
      {"0.001", true, 1},     {"3600", true, 3600000},  {"", false, 0},     {".5", false, 0},
      {"1.", false, 0},       {"1.2345", false, 0},     {"-1", false, 0},   {"1e3", false, 0},
      {"3600.001", false, 0}, {"9999999999", false, 0}, {"1,5", false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t ms = -1;
    std::string error;
    EXPECT_EQ(parse_seconds("--wait", c.text, 0, 3600000, &ms, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    } else {
      // Malformed text and values out of range are answered alike, with the allowed range in the
      // message.
      EXPECT_NE(error.find("from 0 to 3600"), std::string::npos) << error;
    }
  }
  std::int64_t ms = 0;
  std::string error;
  EXPECT_FALSE(parse_seconds("--interval", "0.05", 100, 3600000, &ms, &error));
  EXPECT_NE(error.find("from 0.1 to 3600, not '0.05'"), std::string::npos) << error;
}

TEST(KxqmArgs, DoubleDashEndsTheOptions) {
  const char* argv[] = {"kxqm", "put", "QM", "--priority", "3", "--", "--priority", "--"};
  Args args;
  std::string error;
  // The 8 is the number of entries in argv and must change with it. --priority is declared in the
  // first list, so it takes the next argument as its value.
  ASSERT_TRUE(parse_args(8, const_cast<char**>(argv), 2, {{"--priority"}, {}}, &args, &error))
      << error;
  EXPECT_EQ(args.words, (std::vector<std::string>{"QM", "--priority", "--"}));
  EXPECT_EQ(args.options.at("--priority"), "3");
}

TEST(KxqmTable, NumbersAlignRightTextLeftNoTrailingBlanks) {
  std::ostringstream out;
  // The flag beside each heading asks for right alignment. A column is as wide as its longest
  // cell, so "longer" makes the first one 6 wide, and two blanks separate columns. The empty last
  // cell leaves no blanks behind 12345.
  print_table(out, {{"NAME", false}, {"COUNT", true}, {"NOTE", false}},
              {{"a", "5", "x"}, {"longer", "12345", ""}});
  EXPECT_EQ(out.str(),
            "NAME    COUNT  NOTE\n"
            "a           5  x\n"
            "longer  12345\n");
}

TEST(KxqmProgress, ShownAtOnceThenAtMostEveryRefreshAndErased) {
  std::ostringstream out;
  {
    ProgressLine line(out, true);
    line.show("one");
    line.show("two");  // too soon after the first: skipped
    EXPECT_EQ(out.str(), "\r\x1b[Kone");
    // Waits a little longer than the refresh interval, so that the next show is certain to be due.
    // The skipped "two" is not caught up on later.
    std::this_thread::sleep_for(ProgressLine::kRefresh + std::chrono::milliseconds(20));
    line.show("three");
    EXPECT_EQ(out.str(), "\r\x1b[Kone\r\x1b[Kthree");
  }
  EXPECT_EQ(out.str(), "\r\x1b[Kone\r\x1b[Kthree\r\x1b[K") << "erased when done";

  std::ostringstream silent;
  {
    // Switched off, the line writes nothing at all: not on show, not on clear, and not when it is
    // destroyed.
    ProgressLine line(silent, false);
    line.show("anything");
    line.clear();
  }
  EXPECT_EQ(silent.str(), "");
  // 12000 of 50000 is 24%; the next line has a total of 0 and so no percentage.
  EXPECT_EQ(count_progress("cleared", 12000, 50000), "cleared 12000 of 50000 messages (24%)");
  EXPECT_EQ(count_progress("cleared", 0, 0), "cleared 0 of 0 messages");
}

TEST(KxqmReasons, RefusalsNameTheReasonWhenThereIsNoAdvice) {
  EXPECT_EQ(reason_name(KXRC_Q_FULL), "KXRC_Q_FULL");
  EXPECT_EQ(reason_name(123456), "reason 123456");
  const std::string generic = refusal_text(KXRC_CONNECTION_BROKEN, "QM", "Q");
  EXPECT_EQ(generic.rfind("queue 'Q': the queue manager lost", 0), 0u) << generic;
  EXPECT_NE(
      generic.find("(KXRC_CONNECTION_BROKEN, " + std::to_string(KXRC_CONNECTION_BROKEN) + ")"),
      std::string::npos)
      << generic;
  // With an empty queue name the text opens with the queue manager instead of the queue.
  EXPECT_EQ(refusal_text(KXRC_Q_MGR_NOT_AVAILABLE, "QM", "").rfind("queue manager 'QM': ", 0), 0u);
  // An unknown code has no name, so its number appears twice, once in place of the name.
  EXPECT_NE(refusal_text(123456, "QM", "Q").find("(reason 123456, 123456)"), std::string::npos);
}

}  // namespace
}  // namespace kxqm::tool
