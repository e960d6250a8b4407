// inquire_set.cpp: ZOLKAINQ and ZOLKASET: one attribute of an open object,
// named by its numeric selector.
#include <cstdio>
#include <cstring>

#include "core/frame.h"
#include "core/number.h"
#include "core/secret_text.h"
#include "core/trace.h"
#include "core/variables.h"
#include "objects/attribute_selectors.h"
#include "objects/handle_checks.h"
#include "objects/object_functions.h"
#include "objects/thread_ownership.h"

namespace zolka {
namespace {

// Reads or changes one attribute of an open object, chosen by a numeric selector. Both functions
// check the selector first and the handle second, then decide from the selector whether the value
// is a number or characters. Exactly one of the integer count and the character length is nonzero
// when the client call is made through the record. An inquiry ends by putting the value into the
// script's variable; a setting prepares its value beforehand and returns only the result.
constexpr ArgSpec kInqArgs[] = {
    {"Null handle", "Zero data handle", "dhandle",
     "the handle of an object opened with KXOO_INQUIRE", ArgRole::kHandle},
    {"Null data input attr", "Zero data input attr", "viattr",
     "the attribute's selector: a KXIA_ or KXCA_ value", ArgRole::kNumber},
    {"Null output attr", "Zero length output attr", "voattr",
     "the name of the variable that receives the attribute's value", ArgRole::kVariable},
};
// The same -8 for both functions.
constexpr FailureSpec kNoSelector = {-8, "No attribute supplied",
                                     "the selector is 0 or holds no digits"};
// Both functions use -9, but the accepted selectors differ: an inquiry tests six separate ranges,
// a setting one continuous range.
constexpr FailureSpec kInqSelectorOutOfRange = {
    -9, "Attribute out of valid range",
    "the selector lies outside the ranges of selectors in use (KXIA_, KXIACF_, KXIACH_, KXCA_, "
    "KXCACF_, KXCACH_)"};
constexpr FailureSpec kInqOutOfRange = handle_out_of_range(-10);
constexpr FailureSpec kInqInvalid = invalid_handle(-11);
// Reached by a selector that lies inside an accepted range yet has no entry in the length tables.
constexpr FailureSpec kInqNoCharLength = {
    -12, "Invalid Char Attribute",
    "a character selector whose length the package does not know (one not in use)"};
constexpr const FailureSpec* kInqFailures[] = {
    &kNoSelector, &kInqSelectorOutOfRange, &kInqOutOfRange,
    &kInqInvalid, &kHandleNotOwned,        &kInqNoCharLength,
};

constexpr ArgSpec kSetArgs[] = {
    {"Null handle", "Zero data handle", "dhandle", "the handle of an object opened with KXOO_SET",
     ArgRole::kHandle},
    {"Null data attribute", "Zero data attribute", "viattr",
     "the attribute's selector: a KXIA_ value, or KXCA_TRIGGER_DATA", ArgRole::kNumber},
    {"Null setting", "Zero length setting", "vsattr",
     "the new value: a number for an integer attribute, the text for KXCA_TRIGGER_DATA",
     ArgRole::kText},
};
constexpr FailureSpec kSetSelectorOutOfRange = {-9, "Attribute out of valid range",
                                                "the selector is not a number from 1 to 4000"};
constexpr FailureSpec kSetOutOfRange = handle_out_of_range(-10);
constexpr FailureSpec kSetInvalid = invalid_handle(-11);
// Has a code of its own, -13, because the selector is in range and only the setting is refused.
constexpr FailureSpec kSetCharNotSettable = {
    -13, "Invalid Char Attribute",
    "a character selector other than KXCA_TRIGGER_DATA, the only one that can be set"};
constexpr const FailureSpec* kSetFailures[] = {
    &kNoSelector, &kSetSelectorOutOfRange, &kSetOutOfRange,
    &kSetInvalid, &kHandleNotOwned,        &kSetCharNotSettable,
};

// Declared ahead so that the specs can name them as their work.
void inquire(Call& call);
void set_attribute(Call& call);

}  // namespace

constexpr FunctionSpec kInqSpec = {
    .name = "ZOLKAINQ",
    .trace_name = "ZOLKAinq",
    .category = "INQ",
    .args = kInqArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .needs_connection = true,
    .failures = kInqFailures,
    .work = inquire,
};
constexpr FunctionSpec kSetSpec = {
    .name = "ZOLKASET",
    .trace_name = "ZOLKAset",
    .category = "SET",
    .args = kSetArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .needs_connection = true,
    .failures = kSetFailures,
    .work = set_attribute,
};
static_assert(is_complete_declaration(kInqSpec) && is_complete_declaration(kSetSpec));

namespace {

// The selector failures of one function.
struct SelectorFailures {
  // References, not copies: the failures bound here must outlive the struct, which the namespace
  // constants do.
  const FailureSpec& none;
  const FailureSpec& out_of_range;
};
constexpr SelectorFailures kInqSelectorFailures = {kNoSelector, kInqSelectorOutOfRange};
constexpr SelectorFailures kSetSelectorFailures = {kNoSelector, kSetSelectorOutOfRange};

// The selector checks both functions share; false when one failed.
bool check_selector(Call& call, int32_t selector, bool (*accepted)(int32_t),
                    const SelectorFailures& failures) {
  // Tested before the range so that a missing selector is reported as -8 and not as out of range.
  if (selector == 0) {
    call.fail(failures.none);
    return false;
  }
  if (!accepted(selector)) {
    call.fail(failures.out_of_range);
    return false;
  }
  return true;
}

// Every check comes before the client call, so a refused inquiry leaves the script's output
// variable untouched.
void inquire(Call& call) {
  const int32_t number = call.number(0);
  const int32_t selector = call.number(1);
  // The selector is judged before the handle: when both are bad, the script sees the selector's
  // code.
  if (!check_selector(call, selector, is_inquirable_selector, kInqSelectorFailures)) return;
  QueueObject* record = checked_record(call, number, kInqOutOfRange, kInqInvalid);
  if (record == nullptr) return;

  // The split is by value alone: 2000 is still an integer selector, 2001 the first character one.
  const bool integer = is_integer_selector(selector);
  const KXLONG int_count = integer ? 1 : 0;
  const KXLONG char_length = integer ? 0 : char_attribute_length(selector);
  // Length 0 is normal for an integer attribute; for a character one it means the length is
  // unknown, so no buffer size could be given.
  if (!integer && char_length == 0) {
    call.fail(kInqNoCharLength);
    return;
  }
  KXLONG int_value = 0;
  // One byte longer than the longest attribute and filled with zeros, so a value of the full 600
  // bytes still has a NUL after it.
  char char_value[kLongestCharAttribute + 1] = {};
  call.trace() << "Attr " << selector << " IntSelNum " << int_count << " ChrAtrLen " << char_length;
  // The leading 1 is the number of selectors; the counts after it say which of the two value
  // buffers is in use.
  record->inquire_call(1, selector, int_count, &int_value, char_length, char_value);
  {
    TraceLine line = call.trace();
    line << "INQ RC " << record->completion_code << " AC " << record->reason_code << " Intval "
         << int_value << " Charval ";
    if (selector == KXCACH_PASSWORD) {
      line << kSecretShown;  // a password is handed to the script, never traced
    } else {
      // The trace stops at the first NUL or at the attribute's length, whichever comes first.
      line.text_until_nul(char_value, static_cast<size_t>(char_length));
    }
  }
  call.client_result(record->completion_code, record->reason_code);

  // The variable is set even when the client call reports a failure; it then gets whatever the
  // buffers hold, which began as zero.
  const RXSTRING& output = call.arg(2);
  if (integer) {
    // A named local, since put_var is given a pointer into its text and the object must live until
    // that call is done.
    const NumberText text(int_value);
    put_var(output.strptr, output.strlength, text.data(), text.size());
  } else if (selector == KXCACH_PASSWORD) {
    // Goes through the secret variant so that the password stays out of the trace here as well as
    // above.
    put_var_secret(output.strptr, output.strlength, char_value, static_cast<size_t>(char_length));
  } else {
    // The full attribute length is passed, not the length up to a NUL, so the value includes any
    // padding.
    put_var(output.strptr, output.strlength, char_value, static_cast<size_t>(char_length));
  }
}

// The selector picks how the setting is read: as a number, or as text copied into a fixed 64-byte
// field.
void set_attribute(Call& call) {
  const int32_t number = call.number(0);
  const int32_t selector = call.number(1);
  const RXSTRING& setting = call.arg(2);
  {
    // Traced before any check, so the value of a refused setting appears in the trace too.
    TraceLine line = call.trace();
    line << "Value at ";
    line.address(setting.strptr);
    line << " Length " << setting.strlength << " Data <";
    line.text_until_nul(setting.strptr, setting.strlength);
    line << "> ";
  }
  // Being in range is not enough for characters: 2024 passes this check and is refused further
  // down with -13.
  if (!check_selector(call, selector, is_settable_selector, kSetSelectorFailures)) return;
  QueueObject* record = checked_record(call, number, kSetOutOfRange, kSetInvalid);
  if (record == nullptr) return;

  const bool integer = is_integer_selector(selector);
  KXLONG int_value = 0;
  KXLONG char_length = 0;
  // Zero-filled, so the bytes after a short text are NULs and not leftovers from the stack.
  char char_value[kLongestCharAttribute + 1] = {};
  if (integer) {
    int_value = parse_number(setting.strptr, setting.strlength);
  } else if (selector == kSettableCharSelector) {
    char_length = kSettableCharLength;
    // Copies the shorter of the two lengths: 5 characters leave 59 zero bytes behind them, while
    // 70 characters lose their last 6 without a failure. The cap also keeps the copy inside the
    // field the client call is told about.
    const size_t copied = setting.strlength < static_cast<size_t>(char_length)
                              ? setting.strlength
                              : static_cast<size_t>(char_length);
    std::memcpy(char_value, setting.strptr, copied);
  } else {
    call.fail(kSetCharNotSettable);
    return;
  }
  const KXLONG int_count = integer ? 1 : 0;
  {
    TraceLine line = call.trace();
    line << "Attr " << selector << " IntSelNum " << int_count << " IntSetVal " << int_value
         << " ChrAtrLen " << char_length << " ChrSetVar ";
    line.text_until_nul(char_value, static_cast<size_t>(char_length));
  }
  // Both value buffers are passed every time; the one whose count or length is 0 carries only
  // zeros.
  record->set_call(1, selector, int_count, &int_value, char_length, char_value);
  call.trace() << "SET RC " << record->completion_code << " AC " << record->reason_code;
  // The record keeps the codes of the call just made, so they are copied into the script's result
  // straight after it.
  call.client_result(record->completion_code, record->reason_code);
}

}  // namespace
}  // namespace zolka
