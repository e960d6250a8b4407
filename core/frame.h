// frame.h: the common course of every REXX function of the package.
//
// A function is declared as data: its name, trace name and category, one
// ArgSpec per argument (the texts for an omitted and for an empty one), and
// whether the calling thread must be connected.  run_function() then does
// what every function does: the entering trace line, the -99 preset, the
// checks in their fixed order (argument count -1; each argument for presence
// and then length, two consecutive codes per argument from -2; the thread's
// connection -98), the function's own work, the status variables, the result
// handed to the interpreter, and the leaving trace line.
//
// The work receives a Call through which it reads its arguments and decides
// the outcome; the first failure decides, later ones are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rexx_api.h"
#include "core/var_name.h"
#include "kxic.h"

namespace zolka {

struct ArgSpec {
  const char* null_message;  // argument omitted: "Null ..."
  const char* zero_message;  // argument empty: "Zero ..."
};

struct FunctionSpec {
  const char* name;        // "ZOLKAPUT": result lines and status variables
  const char* trace_name;  // "ZOLKAput": entering and leaving lines
  const char* category;    // trace category, "PUT"
  const ArgSpec* args;     // the exact argument list
  size_t arg_count;
  // When set, the thread's connection handle (0: not connected, -98).
  KXHCONN (*connection_probe)();
};

template <size_t N>
constexpr FunctionSpec function_spec(const char* name, const char* trace_name,
                                      const char* category, const ArgSpec (&args)[N],
                                      KXHCONN (*probe)() = nullptr) {
  return FunctionSpec{name, trace_name, category, args, N, probe};
}
constexpr FunctionSpec function_spec_no_args(const char* name, const char* trace_name,
                                             const char* category,
                                             KXHCONN (*probe)() = nullptr) {
  return FunctionSpec{name, trace_name, category, nullptr, 0, probe};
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

  // A failure of the package's own: "<code> 0 0 NAME message".
  void fail(int32_t code, const char* message);
  // The same with a printf-style message.
  void failf(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // A failure that replaces whatever outcome was decided before (a mutex
  // release that fails after the client call was made).
  void replace_with_failure(int32_t code, const char* message);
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
  void set_failure(int32_t code, const char* message);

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
