// frame.h: the common course of every REXX function of the package.
//
// A function is declared as data: its name, trace name and category, one
// ArgSpec per argument (the texts for an omitted and for an empty one, its
// name and what it holds), whether the calling thread must be connected, and
// the failures of its own (failure_spec.h).  run_function() then does
// what every function does: the entering trace line, the -99 preset, the
// checks in their fixed order (argument count -1; each argument for presence
// and then length, two consecutive codes per argument from -2; the thread's
// connection -98), the function's own work, the status variables, the result
// handed to the interpreter, and the leaving trace line.
//
// The work receives a Call through which it reads its arguments and decides
// the outcome; the first failure decides, later ones are ignored.  A failure
// is reported only by naming one of the function's declared rows, so the
// declarations are the whole list of texts a function can fail with; the
// reference pages are generated from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/failure_spec.h"
#include "core/rexx_api.h"
#include "core/var_name.h"
#include "kxic.h"

namespace zolka {

struct ArgSpec {
  const char* null_message;       // argument omitted: "Null ..."
  const char* zero_message;       // argument empty: "Zero ..."
  const char* name = nullptr;     // "dhandle": trace lines and the reference
  const char* meaning = nullptr;  // what the script passes, for the reference
};

// The longest argument name: trace lines show it padded to eight columns.
inline constexpr size_t kLongestArgName = 7;

// The failures the frame itself decides, the same in every function.
inline constexpr FailureSpec kBadArgumentCount = {
    -1, "Bad number of parms", "the call does not pass exactly the function's arguments"};
inline constexpr FailureSpec kNotConnected = {
    -98, "Not Connected to a QM", "the calling thread has no connection (see ZOLKACONN)"};
inline constexpr FailureSpec kUnknownFailure = {
    -99, "UNKNOWN FAILURE", "no outcome was decided: the function had nothing to do"};

// The codes of argument `index` (0-based) omitted and empty: -2 and -3 for
// the first argument, -4 and -5 for the second, and so on.
constexpr int32_t null_argument_code(size_t index) {
  return -2 - 2 * static_cast<int32_t>(index);
}
constexpr int32_t zero_argument_code(size_t index) {
  return null_argument_code(index) - 1;
}

struct FunctionSpec {
  const char* name;        // "ZOLKAPUT": result lines and status variables
  const char* trace_name;  // "ZOLKAput": entering and leaving lines
  const char* category;    // trace category, "PUT"
  const ArgSpec* args;     // the exact argument list
  size_t arg_count;
  // When set, the thread's connection handle (0: not connected, -98).
  KXHCONN (*connection_probe)();
  // The function's own failures, in the order its checks run.
  const FailureSpec* const* failures = nullptr;
  size_t failure_count = 0;
};

template <size_t N>
constexpr FunctionSpec function_spec(const char* name, const char* trace_name, const char* category,
                                     const ArgSpec (&args)[N], KXHCONN (*probe)() = nullptr) {
  return FunctionSpec{name, trace_name, category, args, N, probe};
}
template <size_t N, size_t F>
constexpr FunctionSpec function_spec(const char* name, const char* trace_name, const char* category,
                                     const ArgSpec (&args)[N],
                                     const FailureSpec* const (&failures)[F],
                                     KXHCONN (*probe)() = nullptr) {
  return FunctionSpec{name, trace_name, category, args, N, probe, failures, F};
}
constexpr FunctionSpec function_spec_no_args(const char* name, const char* trace_name,
                                             const char* category, KXHCONN (*probe)() = nullptr) {
  return FunctionSpec{name, trace_name, category, nullptr, 0, probe};
}
template <size_t F>
constexpr FunctionSpec function_spec_no_args(const char* name, const char* trace_name,
                                             const char* category,
                                             const FailureSpec* const (&failures)[F],
                                             KXHCONN (*probe)() = nullptr) {
  return FunctionSpec{name, trace_name, category, nullptr, 0, probe, failures, F};
}

// Whether `failure` is one the frame or the function may report.
constexpr bool declares_failure(const FunctionSpec& spec, const FailureSpec& failure) {
  if (&failure == &kBadArgumentCount || &failure == &kUnknownFailure) return true;
  if (&failure == &kNotConnected && spec.connection_probe != nullptr) return true;
  for (size_t i = 0; i < spec.failure_count; ++i) {
    if (spec.failures[i] == &failure) return true;
  }
  return false;
}

// A package function's declaration is complete and its codes unambiguous:
// every argument has its texts, a name that fits the trace column and a
// meaning; every own failure is sound, and no two own failures share a code,
// nor one a code of the frame's (-1, the arguments' codes, -99).  (Whether
// an own -98 meets the frame's connection check cannot be decided at compile
// time in every build; the reference tests check all codes of a function.)
constexpr bool is_complete_declaration(const FunctionSpec& spec) {
  for (size_t i = 0; i < spec.arg_count; ++i) {
    const ArgSpec& arg = spec.args[i];
    if (!arg.null_message || !arg.zero_message || !arg.name || !arg.meaning) return false;
    size_t length = 0;
    while (arg.name[length] != '\0') ++length;
    if (length == 0 || length > kLongestArgName) return false;
  }
  const int32_t last_argument_code = zero_argument_code(spec.arg_count) + 2;
  for (size_t i = 0; i < spec.failure_count; ++i) {
    const FailureSpec& failure = *spec.failures[i];
    if (!is_sound_failure(failure)) return false;
    if (failure.code >= last_argument_code || failure.code == kUnknownFailure.code) return false;
    for (size_t j = 0; j < i; ++j) {
      if (spec.failures[j]->code == failure.code) return false;
    }
  }
  return true;
}

class Call {
 public:
  Call(const FunctionSpec& spec, ULONG argc, PRXSTRING argv);

  const FunctionSpec& spec() const { return spec_; }
  // True while no outcome has been decided: the next check or step may run.
  bool ok() const { return rc_ == 0 && !decided_; }
  // The i-th argument (0-based); only meaningful after the checks passed.
  const RXSTRING& arg(size_t i) const { return argv_[i]; }
  // The calling thread's connection handle, as the connection check found it.
  KXHCONN connection() const { return connection_; }

  // A failure of the package's own, one of the rows the function declares
  // (or the frame's): "<code> 0 0 NAME message", the message showing `first`
  // and `second` where it has numbers.
  void fail(const FailureSpec& failure, unsigned long first = 0, unsigned long second = 0);
  // A failure that replaces whatever outcome was decided before (a mutex
  // release that fails after the client call was made).
  void replace_with_failure(const FailureSpec& failure, unsigned long first = 0,
                            unsigned long second = 0);
  // The outcome of a client call: "reason cc reason NAME WORD".
  void client_result(KXLONG completion_code, KXLONG reason_code);
  // The outcome of a client call with a text of the function's own making.
  void set_outcome(int32_t rc, KXLONG completion_code, KXLONG reason_code, const char* text);
  // Success of a function that makes no client call: "0 0 0 NAME OK".
  void succeed();

  int32_t rc() const { return rc_; }
  const char* text() const { return text_; }

  // Sets the status variables, hands the text to the interpreter and writes
  // the leaving line.  Returns what the function returns to the interpreter.
  APIRET finish(PRXSTRING result);

 private:
  void check_arguments(ULONG argc);
  void set_failure(const FailureSpec& failure, unsigned long first, unsigned long second);
  void set_failure_text(int32_t code, const char* message);

  const FunctionSpec& spec_;
  PRXSTRING argv_;
  int32_t rc_ = 0;
  KXLONG completion_code_ = 0;
  KXLONG reason_code_ = 0;
  bool decided_ = false;
  KXHCONN connection_ = 0;
  char text_[kBufferSize];
};

using Work = void (*)(Call&);

// The whole course of a function: checks, then `work` if they passed.
APIRET run_function(const FunctionSpec& spec, ULONG argc, PRXSTRING argv, PRXSTRING result,
                    Work work);

// The word for a completion code: OK, WARNING, FAILED or UNKNOWN.
const char* completion_word(KXLONG completion_code);

// Sets ZOLKA.LASTRC, LASTCC, LASTAC, LASTOP and LASTMSG, in that order.
void stack_and_set(int32_t rc, KXLONG completion_code, KXLONG reason_code, const char* name,
                   const char* text);

// Hands `text` to the interpreter as the function's result: into its own
// buffer when it fits, else into storage obtained from the interpreter.
// Returns 0, or non-zero when that storage could not be had (the interpreter
// then reports an error in the script rather than a cut result).
APIRET deliver_result(PRXSTRING result, const char* text, size_t length);

}  // namespace zolka
