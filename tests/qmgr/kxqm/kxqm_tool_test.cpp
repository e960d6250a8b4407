// kxqm_tool_test.cpp: the pieces kxqm is made of, checked one by one:
// which message data prints as text, hex both ways, durations in seconds,
// aligned tables, the progress line and the texts of refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "kxqm/args.h"
#include "kxqm/json.h"
#include "kxqm/message_text.h"
#include "kxqm/progress.h"
#include "kxqm/reasons.h"
#include "kxqm/table.h"

namespace kxqm::tool {
namespace {

// Calls the helpers in process with fixed inputs and compares their exact output; no test here
// opens a connection. Most tests are tables of cases whose label or input is printed on failure,
// so a new case is one more row. bytes lends a view of a string without copying it, so the string
// must outlive the call that reads the view. The only state that outlasts a test is the TZ
// variable, which the time test sets and removes again.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(KxqmMessageText, TextIsUtf8WithoutControlsElseHex) {
  struct Case {
    const char* what;
    std::string data;
    bool text;
  };
  // Tab is the one control character here that still counts as text. Some refused rows are
  // well-formed UTF-8 and fail for what they encode: c2 9b is U+009B, a control. Others break the
  // encoding itself: c0 af spells '/' in two bytes, ed a0 80 would be the surrogate U+D800, and f4
  // 90 80 80 would be U+110000. The nul row gives its length, since a plain literal would end at
  // the zero byte.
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
  for (const auto& c : cases) {
    EXPECT_EQ(is_text(bytes(c.data)), c.text) << c.what;
    const std::string line = message_line(bytes(c.data), false);
    // The prefix marks hex that was chosen because the data is not text, so 7f prints as "hex:7f".
    // When the caller asks for hex there is no prefix, and even "a\tb" becomes 610962.
    EXPECT_EQ(line, c.text ? c.data : "hex:" + to_hex(bytes(c.data))) << c.what;
    EXPECT_EQ(message_line(bytes(c.data), true), to_hex(bytes(c.data))) << c.what;
  }
}

TEST(KxqmMessageText, JsonKeepsDescriptorFieldsPrintable) {
  KXMD md;
  kx_init_md(&md);
  // The name field has a fixed size and is padded with blanks instead of ending in a zero byte.
  // The expected "ap?p?" shows both rules: the bytes 01 and ff each turn into '?', and the padding
  // is dropped.
  std::memcpy(md.PutApplName, "ap\x01p\xff", 5);
  std::memset(md.PutApplName + 5, ' ', sizeof md.PutApplName - 5);
  const Json json = message_json(md, bytes("x"), false);
  EXPECT_EQ(json["put_application"], "ap?p?") << json;
  EXPECT_EQ(json["data_hex"], false);
  EXPECT_EQ(json["data"], "x");
  EXPECT_EQ(message_json(md, bytes("x"), true)["data"], "78");
}

TEST(KxqmJson, HexBothWaysAndStringsEscaped) {
  // The explicit length keeps the leading zero byte. The temporary string lives until the end of
  // the full expression, long enough for the view taken of it.
  EXPECT_EQ(to_hex(bytes(std::string("\x00\x0f\xf0\xff", 4))), "000ff0ff");
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(from_hex("00aBfF", &out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0xab, 0xff}));
  // out still holds three bytes from the call before, so this also shows that the result replaces
  // the old contents and is not appended to them.
  EXPECT_TRUE(from_hex("", &out));
  EXPECT_TRUE(out.empty());
  // Refused are odd lengths, a character that is no hex digit, a 0x prefix and a leading blank.
  for (const char* bad : {"0", "abc", "0g", "0x12", " 12"})
    EXPECT_FALSE(from_hex(bad, &out)) << bad;
}

// What kxqm writes is valid UTF-8 whatever a description or name holds,
// and its times are ISO-8601 with their zone.
TEST(KxqmJson, TextIsAlwaysValidUtf8AndTimesCarryTheirZone) {
  struct Case {
    const char* what;
    std::string value;
    std::string written;
  };
  // Bytes that are not valid UTF-8 become U+FFFD, written ef bf bd. One stray ff gives one such
  // character, and so does the lone lead byte c3.
  const Case cases[] = {
      {"escapes", "a\"b\\c\nd\te\x01", "\"a\\\"b\\\\c\\nd\\te\\u0001\""},
      {"UTF-8 kept", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"byte 0xff", "a\xff", "\"a\xef\xbf\xbd\""},
      {"cut sequence", "caf\xc3", "\"caf\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(Json(c.value)), c.written) << c.what;
    EXPECT_TRUE(Json::accept(json_text(Json(c.value)))) << c.what;
  }
  EXPECT_EQ(iso_utc(1714564800250), "2024-05-01T12:00:00.250Z");
  // The time is eight digits, HHMMSS and then hundredths, so the trailing 25 becomes ".25". A date
  // of seven digits gives an empty string, not a partial time.
  EXPECT_EQ(iso_put_time("20240501", "12000025"), "2024-05-01T12:00:00.25Z");
  EXPECT_EQ(iso_put_time("2024050", "12000025"), "");
  // The C library rereads TZ on tzset, so each change is followed by that call. Berlin shows that
  // the offset belongs to the date given: +02:00 in May, +01:00 in January.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  EXPECT_EQ(iso_local("2024-05-01", "12.00.00"), "2024-05-01T12:00:00+02:00");
  EXPECT_EQ(iso_local("2024-01-01", "12.00.00"), "2024-01-01T12:00:00+01:00");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(iso_local("2024-05-01", "12.00.00"), "2024-05-01T12:00:00+00:00");
  for (const char* bad : {"", "2024-5-01", "2024-05-0x"}) EXPECT_EQ(iso_local(bad, "12.00.00"), "");
  EXPECT_EQ(iso_local("2024-05-01", "12:00:00"), "");
  // TZ belongs to the whole process; left set, it would change local times in tests that run
  // later.
  unsetenv("TZ");
  tzset();
}

TEST(KxqmArgs, SecondsWithUpToThreeDecimals) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t ms;
  };
  const Case cases[] = {
      {"0", true, 0},         {"2", true, 2000},        {"0.2", true, 200}, {"1.25", true, 1250},
      {"0.001", true, 1},     {"3600", true, 3600000},  {"", false, 0},     {".5", false, 0},
      {"1.", false, 0},       {"1.2345", false, 0},     {"-1", false, 0},   {"1e3", false, 0},
      {"3600.001", false, 0}, {"9999999999", false, 0}, {"1,5", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a successful parse that failed to store its result
    // would show.
    std::int64_t ms = -1;
    std::string error;
    EXPECT_EQ(parse_seconds("--wait", c.text, 0, 3600000, &ms, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    } else {
      EXPECT_NE(error.find("from 0 to 3600"), std::string::npos) << error;
    }
  }
  std::int64_t ms = 0;
  std::string error;
  // The limits are passed in milliseconds but told in seconds: 0.05 is 50 ms, below the minimum of
  // 100, which the message gives as 0.1.
  EXPECT_FALSE(parse_seconds("--interval", "0.05", 100, 3600000, &ms, &error));
  EXPECT_NE(error.find("from 0.1 to 3600, not '0.05'"), std::string::npos) << error;
}

TEST(KxqmArgs, DoubleDashEndsTheOptions) {
  // Parsing starts at index 2, after the program and command names. The first --priority takes 3;
  // the first "--" is dropped, and what follows it, even another "--", is kept as a plain word.
  const char* argv[] = {"kxqm", "put", "QM", "--priority", "3", "--", "--priority", "--"};
  Args args;
  std::string error;
  ASSERT_TRUE(parse_args(8, const_cast<char**>(argv), 2, {{"--priority"}, {}}, &args, &error))
      << error;
  EXPECT_EQ(args.words, (std::vector<std::string>{"QM", "--priority", "--"}));
  EXPECT_EQ(args.options.at("--priority"), "3");
}

TEST(KxqmTable, NumbersAlignRightTextLeftNoTrailingBlanks) {
  std::ostringstream out;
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
    // The inner block ends the line's lifetime, because the final erase comes from the destructor.
    ProgressLine line(out, true);
    line.show("one");
    line.show("two");  // too soon after the first: skipped
    EXPECT_EQ(out.str(), "\r\x1b[Kone");
    std::this_thread::sleep_for(ProgressLine::kRefresh + std::chrono::milliseconds(20));
    line.show("three");
    EXPECT_EQ(out.str(), "\r\x1b[Kone\r\x1b[Kthree");
  }
  EXPECT_EQ(out.str(), "\r\x1b[Kone\r\x1b[Kthree\r\x1b[K") << "erased when done";

  std::ostringstream silent;
  {
    ProgressLine line(silent, false);
    line.show("anything");
    line.clear();
  }
  EXPECT_EQ(silent.str(), "");
  EXPECT_EQ(count_progress("cleared", 12000, 50000), "cleared 12000 of 50000 messages (24%)");
  // With a total of zero the percentage is left out, as there is nothing to divide by.
  EXPECT_EQ(count_progress("cleared", 0, 0), "cleared 0 of 0 messages");
}

TEST(KxqmReasons, RefusalsNameTheReasonWhenThereIsNoAdvice) {
  EXPECT_EQ(reason_name(KXRC_Q_FULL), "KXRC_Q_FULL");
  EXPECT_EQ(reason_name(123456), "reason 123456");
  const std::string generic = refusal_text(KXRC_CONNECTION_BROKEN, "QM", "Q");
  // rfind with position 0 can match only at the start, so this checks how the text begins.
  EXPECT_EQ(generic.rfind("queue 'Q': the queue manager lost", 0), 0u) << generic;
  EXPECT_NE(
      generic.find("(KXRC_CONNECTION_BROKEN, " + std::to_string(KXRC_CONNECTION_BROKEN) + ")"),
      std::string::npos)
      << generic;
  EXPECT_EQ(refusal_text(KXRC_Q_MGR_NOT_AVAILABLE, "QM", "").rfind("queue manager 'QM': ", 0), 0u);
  EXPECT_NE(refusal_text(123456, "QM", "Q").find("(reason 123456, 123456)"), std::string::npos);
}

}  // namespace
}  // namespace kxqm::tool
