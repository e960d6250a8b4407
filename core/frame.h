// frame.h: the common course of every REXX function of the package.
//
// A function is declared as data: its name, trace name and category, one
// ArgSpec per argument (the texts for an omitted and for an empty one, its
// name, what it holds and, for a control record, its layout), which
// arguments its trace shows, whether the calling thread must be connected,
// the failures of its own (failure_spec.h) and its work.  run_function()
// then does what every function does: the entering trace line, the -99
// preset, the checks in their fixed order (argument count -1; each argument
// for presence and then length, two consecutive codes per argument from -2;
// the thread's connection -98), the argument trace lines, the function's own
// work, the status variables, the result handed to the interpreter, and the
// leaving trace line.  The three lifecycle functions take a shorter course
// through the same frame: no checks, a fixed result and no status variables
// (lifecycle_result).
//
// The work receives a Call through which it reads its arguments and decides
// the outcome; the first failure decides, later ones are ignored.  A failure
// is reported only by naming one of the function's declared rows, so the
// declarations are the whole list of texts a function can fail with; the
// reference pages are generated from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/failure_spec.h"
#include "core/rexx_api.h"
#include "core/trace.h"
#include "core/var_name.h"
#include "kxic.h"

namespace zolka {

struct RecordLayout;  // records/record_layout.h: a control record as a field table

// What an argument holds, and so how the work reads it (Call::number, the
// record converters, the data stem), how it is traced and how the reference
// describes it.
enum class ArgRole : uint8_t {
  kText,       // text used as it stands: a queue-manager name, a new attribute value
  kNumber,     // a number as text: options, a selector
  kHandle,     // a handle that ZOLKAOPEN gave, as text
  kVariable,   // the name of a variable that receives a value
  kRecordIn,   // the name of a stem that a control record is built from (layout)
  kRecordOut,  // the name of a stem that a control record is laid out into (layout)
  kDataIn,     // the name of a data stem that is read: 0 the length, 1 the bytes
  kDataInOut,  // the name of a data stem: 0 the buffer size in and the length out, 1 the bytes
  kFieldsOut,  // the name of a stem that receives the fields of a message taken apart
};

constexpr bool is_number_role(ArgRole role) {
  return role == ArgRole::kNumber || role == ArgRole::kHandle;
}

struct ArgSpec {
  const char* null_message;              // argument omitted: "Null ..."
  const char* zero_message;              // argument empty: "Zero ..."
  const char* name;                      // "dhandle": trace lines and the reference
  const char* meaning;                   // what the script passes, for the reference
  ArgRole role;                          // what it holds
  const RecordLayout* layout = nullptr;  // the record of kRecordIn and kRecordOut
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

class Call;
// A function's own work, run once the frame's checks have passed.
using Work = void (*)(Call&);

// What the frame and a function may ask about the calling thread's
// connection.  The object table, a layer above core, answers; the package
// hands its answers to the frame with every call (package/function_table.cpp).
struct ThreadConnection {
  // The thread's connection handle; 0 when it has none.
  KXHCONN (*handle)();
  // The name of the queue manager the thread is connected to, blank padded;
  // all blanks when it has none.  Traced in the calling function's category.
  void (*queue_manager)(const Call& call, char (&name)[KX_Q_MGR_NAME_LENGTH]);
};

// The arguments the frame traces before the work, one line each: the
// argument's name padded to eight columns, then its text up to a first NUL.
enum class ArgumentTrace : uint8_t {
  kNone,
  kInOrder,
  kReversed,  // ZOLKACLOSE names its options before its handle
};

// A REXX function of the package, declared as data.  Written with
// designated initialisers, so a declaration reads as a list of its facts.
struct FunctionSpec {
  const char* name;                    // "ZOLKAPUT": result lines and status variables
  const char* trace_name;              // "ZOLKAput": entering and leaving lines
  const char* category;                // trace category, "PUT"
  std::span<const ArgSpec> args = {};  // the exact argument list
  // Which arguments the frame traces once the checks passed.
  ArgumentTrace argument_trace = ArgumentTrace::kNone;
  // Whether the calling thread must be connected (else -98).
  bool needs_connection = false;
  // The function's own failures, in the order its checks run.
  std::span<const FailureSpec* const> failures = {};
  Work work = nullptr;
  // Set for the three lifecycle functions, ZOLKAINIT, ZOLKACONS and
  // ZOLKATERM: they take whatever arguments come and check none, always
  // answer this text, and leave the status variables alone.  Their entering
  // line has no blank after the trace name.
  const char* lifecycle_result = nullptr;

  constexpr bool is_lifecycle() const { return lifecycle_result != nullptr; }
};

// Whether `failure` is one the frame or the function may report.
constexpr bool declares_failure(const FunctionSpec& spec, const FailureSpec& failure) {
  if (&failure == &kBadArgumentCount || &failure == &kUnknownFailure) return true;
  if (&failure == &kNotConnected && spec.needs_connection) return true;
  for (const FailureSpec* own : spec.failures) {
    if (own == &failure) return true;
  }
  return false;
}

// A package function's declaration is complete and its codes unambiguous:
// every argument has its texts, a name that fits the trace column and a
// meaning; every own failure is sound, and no two own failures
// share a code, nor one a code of the frame's (-1, the arguments' codes, -99).  (Whether an own -98
// meets the frame's connection check cannot be decided at compile time in every build; the
// reference tests check all codes of a function.)
constexpr bool is_complete_declaration(const FunctionSpec& spec) {
  if (!spec.name || !spec.trace_name || !spec.category) return false;
  if (spec.is_lifecycle() && (!spec.args.empty() || !spec.failures.empty())) return false;
  for (const ArgSpec& arg : spec.args) {
    if (!arg.null_message || !arg.zero_message || !arg.name || !arg.meaning) return false;
    size_t length = 0;
    while (arg.name[length] != '\0') ++length;
    if (length == 0 || length > kLongestArgName) return false;
  }
  const int32_t last_argument_code = zero_argument_code(spec.args.size()) + 2;
  for (size_t i = 0; i < spec.failures.size(); ++i) {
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
  Call(const FunctionSpec& spec, const ThreadConnection& thread, ULONG argc, PRXSTRING argv);

  const FunctionSpec& spec() const { return spec_; }
  // True while no outcome has been decided: the next check or step may run.
  bool ok() const { return rc_ == 0 && !decided_; }
  // The i-th argument (0-based); only meaningful after the checks passed.
  const RXSTRING& arg(size_t i) const { return argv_[i]; }
  // The i-th argument, a number or a handle, read as numbers from scripts
  // are (number.h).
  int32_t number(size_t i) const;
  // The name of the queue manager the calling thread is connected to, blank
  // padded; all blanks when it has none.
  void queue_manager_name(char (&name)[KX_Q_MGR_NAME_LENGTH]) const {
    thread_.queue_manager(*this, name);
  }
  // A trace line of the function's category.
  TraceLine trace() const { return TraceLine(spec_.category); }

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
  friend APIRET run_function(const FunctionSpec& spec, const ThreadConnection& thread, ULONG argc,
                             PRXSTRING argv, PRXSTRING result);
  void check_arguments(ULONG argc);
  void trace_arguments() const;
  void trace_argument(size_t i) const;
  void set_failure(const FailureSpec& failure, unsigned long first, unsigned long second);
  void set_failure_text(int32_t code, const char* message);

  const FunctionSpec& spec_;
  const ThreadConnection& thread_;
  PRXSTRING argv_;
  int32_t rc_ = 0;
  KXLONG completion_code_ = 0;
  KXLONG reason_code_ = 0;
  bool decided_ = false;
  char text_[kBufferSize];
};

// The whole course of a function: checks, then its work if they passed.
// `thread` answers for the calling thread's connection.
APIRET run_function(const FunctionSpec& spec, const ThreadConnection& thread, ULONG argc,
                    PRXSTRING argv, PRXSTRING result);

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
