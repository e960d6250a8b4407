// inquire_set.cpp: ZOLKAINQ and ZOLKASET: one attribute of an open object,
// named by its numeric selector.
#include <cstdio>
#include <cstring>

#include "core/frame.h"
#include "core/number.h"
#include "core/trace.h"
#include "core/variables.h"
#include "objects/attribute_selectors.h"
#include "objects/handle_checks.h"
#include "objects/thread_ownership.h"

namespace zolka {
namespace {

constexpr ArgSpec kInqArgs[] = {
    {"Null handle", "Zero data handle"},
    {"Null data input attr", "Zero data input attr"},
    {"Null output attr", "Zero length output attr"},
};
constexpr FunctionSpec kInqSpec =
    function_spec("ZOLKAINQ", "ZOLKAinq", "INQ", kInqArgs, isthreadconn);

constexpr ArgSpec kSetArgs[] = {
    {"Null handle", "Zero data handle"},
    {"Null data attribute", "Zero data attribute"},
    {"Null setting", "Zero length setting"},
};
constexpr FunctionSpec kSetSpec =
    function_spec("ZOLKASET", "ZOLKAset", "SET", kSetArgs, isthreadconn);

// The selector checks both functions share; false when one failed.
bool check_selector(Call& call, int32_t selector, bool (*accepted)(int32_t)) {
  if (selector == 0) {
    call.fail(-8, "No attribute supplied");
    return false;
  }
  if (!accepted(selector)) {
    call.fail(-9, "Attribute out of valid range");
    return false;
  }
  return true;
}

void inquire(Call& call) {
  trace_argument(call, "dhandle ", 0);
  trace_argument(call, "viattr  ", 1);
  trace_argument(call, "voattr  ", 2);
  const int32_t number = handle_number(call, 0);
  const int32_t selector = handle_number(call, 1);
  if (!check_selector(call, selector, is_inquirable_selector)) return;
  QueueObject* record = checked_record(call, number, -10, -11);
  if (record == nullptr) return;

  const bool integer = is_integer_selector(selector);
  const KXLONG int_count = integer ? 1 : 0;
  const KXLONG char_length = integer ? 0 : char_attribute_length(selector);
  if (!integer && char_length == 0) {
    call.fail(-12, "Invalid Char Attribute");
    return;
  }
  KXLONG int_value = 0;
  char char_value[kLongestCharAttribute + 1] = {};
  TraceLine("INQ") << "Attr " << selector << " IntSelNum " << int_count << " ChrAtrLen "
                   << char_length;
  record->inquire_call(1, selector, int_count, &int_value, char_length, char_value);
  {
    TraceLine line("INQ");
    line << "INQ RC " << record->completion_code << " AC " << record->reason_code << " Intval "
         << int_value << " Charval ";
    line.text_until_nul(char_value, static_cast<size_t>(char_length));
  }
  call.client_result(record->completion_code, record->reason_code);

  const RXSTRING& output = call.arg(2);
  if (integer) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%lu", as_unsigned(int_value));
    put_var(output.strptr, output.strlength, text, static_cast<size_t>(length));
  } else {
    put_var(output.strptr, output.strlength, char_value, static_cast<size_t>(char_length));
  }
}

void set_attribute(Call& call) {
  trace_argument(call, "dhandle ", 0);
  trace_argument(call, "viattr  ", 1);
  trace_argument(call, "vsattr  ", 2);
  const int32_t number = handle_number(call, 0);
  const int32_t selector = handle_number(call, 1);
  const RXSTRING& setting = call.arg(2);
  {
    TraceLine line("SET");
    line << "Value at ";
    line.address(setting.strptr);
    line << " Length " << setting.strlength << " Data <";
    line.text_until_nul(setting.strptr, setting.strlength);
    line << "> ";
  }
  if (!check_selector(call, selector, is_settable_selector)) return;
  QueueObject* record = checked_record(call, number, -10, -11);
  if (record == nullptr) return;

  const bool integer = is_integer_selector(selector);
  KXLONG int_value = 0;
  KXLONG char_length = 0;
  char char_value[kLongestCharAttribute + 1] = {};
  if (integer) {
    int_value = parse_number(setting.strptr, setting.strlength);
  } else if (selector == kSettableCharSelector) {
    char_length = kSettableCharLength;
    const size_t copied = setting.strlength < static_cast<size_t>(char_length)
                              ? setting.strlength
                              : static_cast<size_t>(char_length);
    std::memcpy(char_value, setting.strptr, copied);
  } else {
    call.fail(-13, "Invalid Char Attribute");
    return;
  }
  const KXLONG int_count = integer ? 1 : 0;
  {
    TraceLine line("SET");
    line << "Attr " << selector << " IntSelNum " << int_count << " IntSetVal " << int_value
         << " ChrAtrLen " << char_length << " ChrSetVar ";
    line.text_until_nul(char_value, static_cast<size_t>(char_length));
  }
  record->set_call(1, selector, int_count, &int_value, char_length, char_value);
  TraceLine("SET") << "SET RC " << record->completion_code << " AC " << record->reason_code;
  call.client_result(record->completion_code, record->reason_code);
}

}  // namespace
}  // namespace zolka

using namespace zolka;

ZOLKA_FUNCTION(ZOLKAINQ) { return run_function(kInqSpec, argc, argv, result, inquire); }
ZOLKA_FUNCTION(ZOLKASET) { return run_function(kSetSpec, argc, argv, result, set_attribute); }
