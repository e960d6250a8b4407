// frame.cpp: the common course of a function, the status variables and the
// delivery of the result (see frame.h).
#include "core/frame.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/number.h"
#include "core/trace.h"
#include "core/variable_pool.h"

namespace zolka {

namespace {
// Takes a REXX call from its argument checks to its delivered result. The Call constructor presets
// the text and checks the arguments, the function's work runs only while nothing is decided, and
// finish() publishes whatever outcome then stands. Return code, both client codes, text and the
// decided flag change together, so the status variables and the result line agree.
constexpr char kStackCategory[] = "SK";

void write_text(char (&text)[kBufferSize], const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void write_text(char (&text)[kBufferSize], const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}
}  // namespace

const char* completion_word(KXLONG completion_code) {
  switch (completion_code) {
    case KXCC_OK:
      return "OK";
    case KXCC_WARNING:
      return "WARNING";
    case KXCC_FAILED:
      return "FAILED";
    default:
      return "UNKNOWN";
  }
}

Call::Call(const FunctionSpec& spec, const ThreadConnection& thread, ULONG argc, PRXSTRING argv)
    : spec_(spec), thread_(thread), argv_(argv) {
  TraceLine(spec_.category) << "Entering " << spec_.trace_name << (spec_.is_lifecycle() ? "" : " ");
  // Only the text is preset: rc_ stays 0 and decided_ false, so ok() still lets the work run. Work
  // that decides nothing leaves this text to be delivered.
  write_text(text_, "%d 0 0 %s %s", kUnknownFailure.code, spec_.name, kUnknownFailure.message);
  if (!spec_.is_lifecycle()) check_arguments(argc);
}

void Call::check_arguments(ULONG argc) {
  // The count must be checked first, because the loop below reads argv_ once for each declared
  // argument, whatever was passed.
  if (argc != spec_.args.size()) {
    fail(kBadArgumentCount);
    return;
  }
  for (size_t i = 0; i < spec_.args.size(); ++i) {
    // A null pointer means omitted, a zero length empty. For the third argument, i = 2, these give
    // -6 and -7.
    if (argv_[i].strptr == nullptr) {
      set_failure_text(null_argument_code(i), spec_.args[i].null_message);
      return;
    }
    if (argv_[i].strlength == 0) {
      set_failure_text(zero_argument_code(i), spec_.args[i].zero_message);
      return;
    }
  }
  if (spec_.needs_connection && thread_.handle() == 0) fail(kNotConnected);
}

void Call::fail(const FailureSpec& failure, unsigned long first, unsigned long second) {
  if (!ok()) return;
  set_failure(failure, first, second);
}

void Call::replace_with_failure(const FailureSpec& failure, unsigned long first,
                                unsigned long second) {
  set_failure(failure, first, second);
}

void Call::set_failure(const FailureSpec& failure, unsigned long first, unsigned long second) {
  // Only declared rows reach a script: the reference lists exactly these.
  assert(declares_failure(spec_, failure));
  char message[kBufferSize];
  format_failure_message(message, sizeof message, failure, first, second);
  set_failure_text(failure.code, message);
}

void Call::set_failure_text(int32_t code, const char* message) {
  rc_ = code;
  // Clearing both codes matters when replace_with_failure() overrides a client result, whose codes
  // would otherwise be published beside the new failure.
  completion_code_ = 0;
  reason_code_ = 0;
  decided_ = true;
  write_text(text_, "%d 0 0 %s %s", code, spec_.name, message);
}

void Call::client_result(KXLONG completion_code, KXLONG reason_code) {
  char text[kBufferSize];
  std::snprintf(text, sizeof text, "%lu %lu %lu %s %s", as_unsigned(reason_code),
                as_unsigned(completion_code), as_unsigned(reason_code), spec_.name,
                completion_word(completion_code));
  set_outcome(reason_code, completion_code, reason_code, text);
}

void Call::set_outcome(int32_t rc, KXLONG completion_code, KXLONG reason_code, const char* text) {
  rc_ = rc;
  completion_code_ = completion_code;
  reason_code_ = reason_code;
  // Success leaves rc_ at 0, so this flag alone makes ok() false and keeps finish() from
  // publishing -99.
  decided_ = true;
  // The "%s" keeps a percent sign in the text from being read as a conversion. The text must not
  // be this Call's own text(), as source and target would overlap.
  write_text(text_, "%s", text);
}

void Call::succeed() {
  if (!ok()) return;
  char text[kBufferSize];
  std::snprintf(text, sizeof text, "0 0 0 %s OK", spec_.name);
  set_outcome(0, 0, 0, text);
}

APIRET Call::finish(PRXSTRING result) {
  const char* text = text_;
  if (spec_.is_lifecycle()) {
    text = spec_.lifecycle_result;
  } else {
    // An undecided call still has rc_ 0, so -99 is substituted here to match the preset text.
    stack_and_set(decided_ ? rc_ : kUnknownFailure.code, completion_code_, reason_code_, spec_.name,
                  text_);
  }
  APIRET status = deliver_result(result, text, std::strlen(text));
  trace() << "Leaving " << spec_.trace_name << " ";
  return status;
}

int32_t Call::number(size_t i) const {
  assert(is_number_role(spec_.args[i].role));
  return parse_number(argv_[i].strptr, argv_[i].strlength);
}

void Call::trace_arguments() const {
  const size_t count = spec_.args.size();
  switch (spec_.argument_trace) {
    case ArgumentTrace::kNone:
      break;
    case ArgumentTrace::kInOrder:
      for (size_t i = 0; i < count; ++i) trace_argument(i);
      break;
    case ArgumentTrace::kReversed:
      // The index is unsigned, so i runs one above it and stops at 0; no arguments means no pass.
      for (size_t i = count; i > 0; --i) trace_argument(i - 1);
      break;
  }
}

void Call::trace_argument(size_t i) const {
  constexpr size_t kColumns = kLongestArgName + 1;
  const std::string_view name = spec_.args[i].name;
  TraceLine line = trace();
  // Pads to eight columns: a seven-letter name gets one blank, a four-letter name four. A name
  // over eight letters would wrap the subtraction.
  line << name << std::string_view("        ", kColumns - name.size());
  line.text_until_nul(argv_[i].strptr, argv_[i].strlength);
}

APIRET run_function(const FunctionSpec& spec, const ThreadConnection& thread, ULONG argc,
                    PRXSTRING argv, PRXSTRING result) {
  Call call(spec, thread, argc, argv);
  // A failed check skips both the trace and the work, but finish() still runs. The work pointer is
  // called untested, so it must be set.
  if (call.ok()) {
    call.trace_arguments();
    spec.work(call);
  }
  return call.finish(result);
}

void stack_and_set(int32_t rc, KXLONG completion_code, KXLONG reason_code, const char* name,
                   const char* text) {
  TraceLine(kStackCategory) << "Entering stack_and_set ";
  struct Status {
    const char* variable;
    char value[kBufferSize];
  } status[5] = {{"ZOLKA.LASTRC", {}},
                 {"ZOLKA.LASTCC", {}},
                 {"ZOLKA.LASTAC", {}},
                 {"ZOLKA.LASTOP", {}},
                 {"ZOLKA.LASTMSG", {}}};
  // Signed, since the package's own failures are negative; the two client codes are shown
  // unsigned.
  std::snprintf(status[0].value, kBufferSize, "%li", static_cast<long>(rc));
  std::snprintf(status[1].value, kBufferSize, "%lu", as_unsigned(completion_code));
  std::snprintf(status[2].value, kBufferSize, "%lu", as_unsigned(reason_code));
  std::snprintf(status[3].value, kBufferSize, "%s", name);
  std::snprintf(status[4].value, kBufferSize, "%s", text);
  for (const Status& s : status) {
    const size_t length = std::strlen(s.value);
    // A failing set is only traced: the remaining variables are still set and the function's
    // result is unaffected.
    ULONG pool_rc = pool_set(s.variable, std::strlen(s.variable), s.value, length);
    TraceLine(kStackCategory) << "rc " << pool_rc << " " << s.variable << "-> " << s.value << "/"
                              << static_cast<unsigned long>(length);
  }
  TraceLine(kStackCategory) << "Leaving stack_and_set ";
}

APIRET deliver_result(PRXSTRING result, const char* text, size_t length) {
  // On entry strlength is the buffer's capacity. No closing NUL is copied, so a text of exactly
  // that length fits.
  if (result->strptr != nullptr && length <= result->strlength) {
    std::memcpy(result->strptr, text, length);
    result->strlength = length;
    return 0;
  }
  // An empty text still asks for one byte, so its result has a non-null pointer. The interpreter
  // owns this storage once it is handed over, so nothing here frees it.
  char* storage = static_cast<char*>(RexxAllocateMemory(length ? length : 1));
  if (storage == nullptr) return 1;
  std::memcpy(storage, text, length);
  result->strptr = storage;
  result->strlength = length;
  return 0;
}

}  // namespace zolka
