// The failure tables of the reference pages against the package's real
// answers: every documented row of every function is provoked through a real
// call from a real script and its result line compared with the row's text.
// The rows are the ones the pages are written from (documented_failures), and
// a row that nothing here provokes must say why it cannot be provoked, so a
// new failure cannot reach the pages untested.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "package/function_table.h"
#include "reference.h"
#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"
#include "tests/harness/script_thread.h"

namespace zolka_test {
namespace {

using zolka_docs::FailureRow;

// Every script that needs them connects to TEST.QM and opens its queue Q1 as H,
// and disconnects again, so the next script on the thread starts unconnected.
constexpr char kConnect[] = "call ZOLKACONN 'TEST.QM'\n";
// Contains the connect, so a script starts with this or with kConnect, not with both. The handle
// goes to H, and the options cover output, input, browsing, inquiring and setting, so a row meant
// for a later check is not stopped by a missing option.
constexpr char kOpen[] =
    "call ZOLKACONN 'TEST.QM'\n"
    "call ZOLKAOPEN 'Q1', KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_BROWSE + KXOO_INQUIRE + "
    "KXOO_SET, 'H', 'OD.'\n";
constexpr char kDisconnect[] = "call ZOLKADISC\n";
// Integers of event and trigger messages, in the machine's byte order.
constexpr char kIntegers[] =
    "exit\n"
    "int: return reverse(d2c(arg(1), 4))\n"
    "header: return int(KXCFT_EVENT) || int(36) || int(1) || int(arg(1)) || int(1) ||,\n"
    "  int(KXCFC_LAST) || int(1) || int(arg(2)) || int(arg(3))\n";
// Makes the package usable again after a script called ZOLKATERM.
constexpr char kReload[] =
    "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
    "call ZOLKAINIT\n";
// Stands in for a result line where a provocation cannot run in this build;
// EveryRowIsTheRealAnswer passes over the row when it sees it.
constexpr char kSkipped[] = "<skipped>";

// Runs `script` on a thread of its own and gives the value it left in R.
std::string result_of(const std::string& script) {
  // A new thread starts without a connection, which the unconnected rows depend on. The script has
  // to leave its answer in R. The closing lines use call, which puts its value in RESULT, so
  // tidying up does not overwrite R.
  ScriptThread thread;
  return thread.run(script).var("R");
}

// `call` (which sets R) made with handle 1, which another thread opened.
std::string with_other_threads_handle(const std::string& call) {
  // The owner has to stay alive, with its queue open, until the other thread has its answer. Were
  // the handle not open at all, the call would get the code for an unopened handle, such as -7
  // from ZOLKACLOSE, and not -97.
  ScriptThread owner;
  owner.run(kOpen);
  // The second thread connects for itself, so that the call gets past the connection check and is
  // refused for the handle.
  std::string result = result_of(std::string(kConnect) + call + kDisconnect);
  owner.run(kDisconnect);
  return result;
}

// One thread holds all 100 object records: its connection and 100 opens.
// Then `on_holder` runs on that thread, or `on_other` on another one.
std::string with_all_records_taken(const std::string& on_holder, const std::string& on_other) {
  ScriptThread holder;
  holder.run(std::string(kConnect) +
             "do i = 1 to 100; call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H'i, 'OD.'; end\n");
  // Callers give one of the two scripts and leave the other empty; on_holder wins if both are
  // given. Either way the script runs while the holder still has its 100 queues open.
  std::string result = on_holder.empty() ? result_of(on_other) : holder.run(on_holder).var("R");
  // Comes after the result is taken, since disconnecting earlier would give up the records that
  // the provocation needs to be in use.
  holder.run(kDisconnect);
  return result;
}

// `call` after ZOLKATERM has retired the package mutex (through CALLC, as the
// functions are no longer registered), with `before` run first.
std::string after_term(const std::string& before, const std::string& call) {
  // The order matters: before connects while the functions are still registered, call meets the
  // retired mutex, and kReload has to precede kDisconnect because that calls ZOLKADISC by name.
  // When before is empty the disconnect has nothing to end, and its answer is ignored.
  return result_of(before + "call ZOLKATERM\n" + call + kReload + kDisconnect);
}

// A buffer that cannot be had: the thread's process may use 3 GiB only.
std::string without_address_space(const std::string& call) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)call;
  return kSkipped;  // address space limits and a sanitizer's shadow memory do not mix
#else
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  // Copying the whole structure keeps the hard limit as it is. Just the soft limit is lowered, and
  // that can be raised again without privileges.
  rlimit tight = limit;
  // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. The limit is
  // 3221225472 bytes, less than the 4000000000 that the ZOLKABROWSE row asks for.
  tight.rlim_cur = static_cast<rlim_t>(3) << 30;
  // This text goes back as if it were the package's answer, so a limit that could not be set shows
  // up in the comparison with the row.
  if (setrlimit(RLIMIT_AS, &tight) != 0) return "setrlimit failed";
  // The limit belongs to the process, not to a thread, so it also covers the thread that result_of
  // starts.
  std::string result = result_of(std::string(kOpen) + call + kDisconnect);
  // Later tests share this process and would otherwise run under the tight limit.
  setrlimit(RLIMIT_AS, &limit);
  return result;
#endif
}

// For rows that need a connection but no open queue. Handle 1 is then in range but not open, so
// ZOLKACLOSE(1, 0) answers -7, where handle 0 gives -6.
std::string connected(const std::string& call) {
  return result_of(std::string(kConnect) + call + kDisconnect);
}
// For rows that need a good handle, found in H, or that must have a connection and a queue open
// while they pass a bad one.
std::string opened(const std::string& call) {
  return result_of(std::string(kOpen) + call + kDisconnect);
}
// A decoder call with the input stem I. filled by `input`.
std::string decoded(const std::string& input, const std::string& call) {
  // kIntegers has to come last: it starts with exit, which ends the main script, and the int and
  // header routines behind it are reached by calls from input. No connection is made, as the
  // decoder rows are provoked without one.
  return result_of(input + call + kIntegers);
}

// How one of a function's own rows is provoked.
struct Provocation {
  const char* function;
  // Together with function this is the key by which provocation_for finds the entry; it equals the
  // code of the documented row.
  int32_t code;
  // A plain function pointer, which a lambda without captures converts to. It runs the whole
  // script and gives the result line left in R.
  std::string (*provoke)();
};

// Rows that no call can provoke, and why.
struct Unprovokable {
  const char* function;  // nullptr: every function
  int32_t code;
  const char* why;
};

// provocation_for takes the first match, so a second entry for the same function and code would
// never be run. The order of entries is otherwise free. Rows of the frame, such as a wrong
// argument count, do not belong here, because provoke() handles them by kind without consulting
// this table.
const Provocation kProvocations[] = {
    {"ZOLKACONN", -4, [] { return result_of("R = ZOLKACONN(copies('Q', 49))\n"); }},
    {"ZOLKACONN", -98,
     [] { return result_of(std::string(kConnect) + "R = ZOLKACONN('TEST.QM')\n" + kDisconnect); }},
    {"ZOLKACONN", -96, [] { return after_term("", "R = CALLC('ZOLKACONN', 'TEST.QM')\n"); }},
    {"ZOLKACONN", -5, [] { return with_all_records_taken("", "R = ZOLKACONN('TEST.QM')\n"); }},
    {"ZOLKADISC", -96, [] { return after_term(kConnect, "R = CALLC('ZOLKADISC')\n"); }},
    {"ZOLKAOPEN", -11,
     [] { return connected("R = ZOLKAOPEN(copies('Q', 49), KXOO_OUTPUT, 'H', 'OD.')\n"); }},
    {"ZOLKAOPEN", -96,
     [] {
       return after_term(kConnect, "R = CALLC('ZOLKAOPEN', 'Q1', KXOO_OUTPUT, 'H', 'OD.')\n");
     }},
    {"ZOLKAOPEN", -12, [] { return connected("R = ZOLKAOPEN('Q1', KXOO_OUTPUT, '1x', 'OD.')\n"); }},
    {"ZOLKAOPEN", -10,
     [] { return with_all_records_taken("R = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'X', 'OD.')\n", ""); }},
    {"ZOLKACLOSE", -6, [] { return opened("R = ZOLKACLOSE(0, 0)\n"); }},
    {"ZOLKACLOSE", -7, [] { return connected("R = ZOLKACLOSE(1, 0)\n"); }},
    {"ZOLKACLOSE", -97, [] { return with_other_threads_handle("R = ZOLKACLOSE(1, 0)\n"); }},
    {"ZOLKACLOSE", -96, [] { return after_term(kOpen, "R = CALLC('ZOLKACLOSE', H, 0)\n"); }},
    {"ZOLKAPUT", -14,
     [] { return opened("R = ZOLKAPUT(101, 'M.', 'MD.', 'OMD.', 'P.', 'OP.')\n"); }},
    {"ZOLKAPUT", -15,
     [] { return connected("R = ZOLKAPUT(1, 'M.', 'MD.', 'OMD.', 'P.', 'OP.')\n"); }},
    {"ZOLKAPUT", -97,
     [] {
       return with_other_threads_handle("R = ZOLKAPUT(1, 'M.', 'MD.', 'OMD.', 'P.', 'OP.')\n");
     }},
    {"ZOLKAPUT", -16,
     [] {
       // M.0 claims 4 bytes where M.1 has 3; the handle is good, so the length is what gets
       // refused.
       return opened("M.1 = 'abc'; M.0 = 4\nR = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'P.', 'OP.')\n");
     }},
    {"ZOLKAGET", -14, [] { return opened("R = ZOLKAGET(0, 'M.', 'MD.', 'OMD.', 'G.', 'OG.')\n"); }},
    {"ZOLKAGET", -15,
     [] { return connected("R = ZOLKAGET(1, 'M.', 'MD.', 'OMD.', 'G.', 'OG.')\n"); }},
    {"ZOLKAGET", -97,
     [] {
       return with_other_threads_handle("R = ZOLKAGET(1, 'M.', 'MD.', 'OMD.', 'G.', 'OG.')\n");
     }},
    {"ZOLKAGET", -16,
     [] {
       return without_address_space(
           "M.0 = -1\nR = ZOLKAGET(H, 'M.', 'MD.', 'OMD.', 'G.', 'OG.')\n");
     }},
    {"ZOLKABROWSE", -6, [] { return opened("R = ZOLKABROWSE(-3, 'M.')\n"); }},
    {"ZOLKABROWSE", -7, [] { return connected("R = ZOLKABROWSE(1, 'M.')\n"); }},
    {"ZOLKABROWSE", -97, [] { return with_other_threads_handle("R = ZOLKABROWSE(1, 'M.')\n"); }},
    {"ZOLKABROWSE", -8,
     [] { return without_address_space("M.0 = 4000000000\nR = ZOLKABROWSE(H, 'M.')\n"); }},
    {"ZOLKAINQ", -8, [] { return opened("R = ZOLKAINQ(H, 0, 'V')\n"); }},
    {"ZOLKAINQ", -9, [] { return opened("R = ZOLKAINQ(H, 9999, 'V')\n"); }},
    {"ZOLKAINQ", -10, [] { return opened("R = ZOLKAINQ('x', KXIA_CURRENT_Q_DEPTH, 'V')\n"); }},
    {"ZOLKAINQ", -11, [] { return connected("R = ZOLKAINQ(1, KXIA_CURRENT_Q_DEPTH, 'V')\n"); }},
    {"ZOLKAINQ", -97,
     [] { return with_other_threads_handle("R = ZOLKAINQ(1, KXIA_CURRENT_Q_DEPTH, 'V')\n"); }},
    // 2009 lies among the character selectors but names no attribute in use.
    {"ZOLKAINQ", -12, [] { return opened("R = ZOLKAINQ(H, 2009, 'V')\n"); }},
    {"ZOLKASET", -8, [] { return opened("R = ZOLKASET(H, 'none', 1)\n"); }},
    {"ZOLKASET", -9, [] { return opened("R = ZOLKASET(H, 4001, 1)\n"); }},
    {"ZOLKASET", -10, [] { return opened("R = ZOLKASET(0, KXIA_INHIBIT_PUT, 1)\n"); }},
    {"ZOLKASET", -11, [] { return connected("R = ZOLKASET(1, KXIA_INHIBIT_PUT, 1)\n"); }},
    {"ZOLKASET", -97,
     [] { return with_other_threads_handle("R = ZOLKASET(1, KXIA_INHIBIT_PUT, 1)\n"); }},
    {"ZOLKASET", -13, [] { return opened("R = ZOLKASET(H, KXCA_Q_NAME, 'other')\n"); }},
    // The input checks that the three decoders share.
    {"ZOLKAHXT", -6,
     [] { return decoded("I.0 = 0; I.1 = 'abcdef'\n", "R = ZOLKAHXT('I.', 'O.')\n"); }},
    {"ZOLKAHXT", -7, [] { return decoded("I.0 = 6; I.1 = ''\n", "R = ZOLKAHXT('I.', 'O.')\n"); }},
    {"ZOLKAHXT", -8,
     [] { return decoded("I.0 = 3; I.1 = 'abcdef'\n", "R = ZOLKAHXT('I.', 'O.')\n"); }},
    {"ZOLKAHXT", -9,
     [] { return decoded("I.0 = 6; I.1 = 'abc'\n", "R = ZOLKAHXT('I.', 'O.')\n"); }},
    {"ZOLKAHXT", -10,
     [] {
       // 4 + 30 = 34 bytes, as I.0 says, so the shared length checks pass and the unknown
       // identifier is reached.
       return decoded("I.1 = 'XXXX' || copies('00'x, 30); I.0 = 34\n",
                      "R = ZOLKAHXT('I.', 'O.')\n");
     }},
    {"ZOLKAHXT", -11,
     [] {
       // The identifier is known, but 24 bytes fall short of the 172 that DeadLetter::bytes writes
       // before its data.
       return decoded("I.1 = 'DLH ' || copies('00'x, 20); I.0 = 24\n",
                      "R = ZOLKAHXT('I.', 'O.')\n");
     }},
    {"ZOLKAHXT", -12,
     [] {
       return decoded("I.1 = 'XQH ' || copies('00'x, 200); I.0 = 204\n",
                      "R = ZOLKAHXT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -6,
     [] { return decoded("I.0 = 0; I.1 = 'abcdef'\n", "R = ZOLKAEVENT('I.', 'O.')\n"); }},
    {"ZOLKAEVENT", -7,
     [] { return decoded("I.0 = 6; I.1 = ''\n", "R = ZOLKAEVENT('I.', 'O.')\n"); }},
    {"ZOLKAEVENT", -8,
     [] { return decoded("I.0 = 3; I.1 = 'abcdef'\n", "R = ZOLKAEVENT('I.', 'O.')\n"); }},
    {"ZOLKAEVENT", -9,
     [] { return decoded("I.0 = 6; I.1 = 'abc'\n", "R = ZOLKAEVENT('I.', 'O.')\n"); }},
    {"ZOLKAEVENT", -10,
     [] {
       // The first integer is the structure type, and 99 is not KXCFT_EVENT. The 44 bytes are more
       // than the 36 of a header, so length is not the fault.
       return decoded("I.1 = int(99) || copies('00'x, 40); I.0 = length(I.1)\n",
                      "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -11,
     [] {
       // The type is right this time, but 4 + 8 = 12 bytes cannot hold the 36-byte header.
       return decoded("I.1 = int(KXCFT_EVENT) || copies('00'x, 8); I.0 = length(I.1)\n",
                      "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -12,
     [] {
       // header() writes nine integers, 36 bytes, from command, reason and parameter count. From
       // here on the rows get one step further each: this one has an unknown command, the next a
       // known command with reason 1, then a count of 0.
       return decoded("I.1 = header(999, KXRC_Q_FULL, 1); I.0 = length(I.1)\n",
                      "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -13,
     [] {
       return decoded("I.1 = header(KXCMD_PERFM_EVENT, 1, 1); I.0 = length(I.1)\n",
                      "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -14,
     [] {
       return decoded("I.1 = header(KXCMD_PERFM_EVENT, KXRC_Q_FULL, 0); I.0 = length(I.1)\n",
                      "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -15,
     [] {
       // The header promises one parameter and the message ends right after it.
       return decoded("I.1 = header(KXCMD_PERFM_EVENT, KXRC_Q_FULL, 1); I.0 = length(I.1)\n",
                      "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -16,
     [] {
       // The record has type, length and identifier but no value: 12 bytes, where
       // EventMessage::integer writes 16.
       return decoded(
           "I.1 = header(KXCMD_PERFM_EVENT, KXRC_Q_FULL, 1) || int(KXCFT_INTEGER) ||,\n"
           "  int(12) || int(KXIA_CURRENT_Q_DEPTH); I.0 = length(I.1)\n",
           "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKAEVENT", -17,
     [] {
       // The list claims 1000 values, which would need a structure length of 16 + 4 * 1000 = 4016,
       // while the record says 16 and ends there.
       return decoded(
           "I.1 = header(KXCMD_PERFM_EVENT, KXRC_Q_FULL, 1) || int(KXCFT_INTEGER_LIST) ||,\n"
           "  int(16) || int(KXIA_CURRENT_Q_DEPTH) || int(1000); I.0 = length(I.1)\n",
           "R = ZOLKAEVENT('I.', 'O.')\n");
     }},
    {"ZOLKATM", -6,
     [] { return decoded("I.0 = 0; I.1 = 'abcdef'\n", "R = ZOLKATM('I.', 'O.')\n"); }},
    {"ZOLKATM", -7, [] { return decoded("I.0 = 6; I.1 = ''\n", "R = ZOLKATM('I.', 'O.')\n"); }},
    {"ZOLKATM", -8,
     [] { return decoded("I.0 = 3; I.1 = 'abcdef'\n", "R = ZOLKATM('I.', 'O.')\n"); }},
    {"ZOLKATM", -9, [] { return decoded("I.0 = 6; I.1 = 'abc'\n", "R = ZOLKATM('I.', 'O.')\n"); }},
    {"ZOLKATM", -11, [] { return decoded("", "R = ZOLKATM('abc', 'O.')\n"); }},
    {"ZOLKATM", -12,
     [] {
       return decoded("I.1 = 'XXXX' || int(1) || copies(' ', 10); I.0 = length(I.1)\n",
                      "R = ZOLKATM('I.', 'O.')\n");
     }},
    {"ZOLKATM", -13,
     [] {
       return decoded("I.1 = 'TM  ' || int(2) || copies(' ', 10); I.0 = length(I.1)\n",
                      "R = ZOLKATM('I.', 'O.')\n");
     }},
    {"ZOLKATM", -14,
     [] {
       // Version 1 as an integer belongs to a message, so under 'TMC ' it passes the version check
       // and fails as a mismatch.
       return decoded("I.1 = 'TMC ' || int(1) || copies(' ', 10); I.0 = length(I.1)\n",
                      "R = ZOLKATM('I.', 'O.')\n");
     }},
    {"ZOLKATM", -16,
     [] { return decoded("", "R = ZOLKATM('TM     2' || copies(' ', 10), 'O.')\n"); }},
    {"ZOLKATM", -18,
     [] {
       // Identifier and version are good, and the 4 + 4 + 100 = 108 bytes are short of 684.
       return decoded("I.1 = 'TM  ' || int(1) || copies(' ', 100); I.0 = length(I.1)\n",
                      "R = ZOLKATM('I.', 'O.')\n");
     }},
    {"ZOLKATM", -19,
     [] { return decoded("", "R = ZOLKATM('TMC    2' || copies(' ', 10), 'O.')\n"); }},
};

// Consulted when provocation_for has found nothing, so an entry here does not switch off a
// provocation for the same code.
const Unprovokable kUnprovokable[] = {
    {nullptr, -95, "releasing the mutex the calling thread holds does not fail"},
    {nullptr, -99, "every course of the function's work decides an outcome"},
    {"ZOLKAEVENT", -18, "the storage for a list of a few hundred bytes is always there"},
};

const Provocation* provocation_for(const char* function, int32_t code) {
  for (const Provocation& p : kProvocations) {
    if (std::string_view(p.function) == function && p.code == code) return &p;
  }
  return nullptr;
}

const Unprovokable* unprovokable(const char* function, int32_t code) {
  for (const Unprovokable& u : kUnprovokable) {
    // The null test has to come first, because a string_view must not be built from a null
    // pointer.
    if (u.code == code && (u.function == nullptr || std::string_view(u.function) == function)) {
      return &u;
    }
  }
  return nullptr;
}

// CALLC(name, ...) with `count` arguments 'x', except `special` at `at`.
std::string callc(const zolka::FunctionSpec& spec, size_t count, size_t at = SIZE_MAX,
                  const char* special = "") {
  std::string call = std::string("R = CALLC('") + spec.name + "'";
  // special is script text and brings its own quotes. For ZOLKATM with two arguments, at 1 and
  // special "''", the line is R = CALLC('ZOLKATM', 'x', ''). The default SIZE_MAX matches no
  // index, so each argument is then 'x'.
  for (size_t i = 0; i < count; ++i) call += i == at ? std::string(", ") + special : ", 'x'";
  return call + ")\n";
}

// The frame's rows are provoked the same way for every function.
std::string provoke(const zolka::FunctionSpec& spec, const FailureRow& row) {
  switch (row.kind) {
    case FailureRow::Kind::kArgumentCount:
      // One argument more than the function declares.
      return result_of(callc(spec, spec.args.size() + 1));
    case FailureRow::Kind::kOmitted:
      return result_of(callc(spec, spec.args.size(), row.argument, "'<omit>'"));
    case FailureRow::Kind::kEmpty:
      return result_of(callc(spec, spec.args.size(), row.argument, "''"));
    case FailureRow::Kind::kNotConnected:
      // The arguments are right in number and none is omitted or empty, so on a new, unconnected
      // thread the missing connection is the fault left to report.
      return result_of(callc(spec, spec.args.size()));
    case FailureRow::Kind::kOwn:
    case FailureRow::Kind::kUnknown:
      break;
  }
  const Provocation* p = provocation_for(spec.name, row.code);
  // Yields an empty string when the table has no entry; EveryRowIsTheRealAnswer deals with such
  // rows before it calls this.
  return p ? p->provoke() : "";
}

// The documented text as a pattern: "%lu" stands for any number.
std::regex pattern_of(const std::string& text) {
  std::string pattern;
  for (size_t i = 0; i < text.size(); ++i) {
    // Looked for before the escaping below. The 2 added here and the loop's own step pass over the
    // three characters of "%lu".
    if (text.compare(i, 3, "%lu") == 0) {
      pattern += "[0-9]+";
      i += 2;
    } else if (std::string_view("\\^$.|?*+()[]{}").find(text[i]) != std::string_view::npos) {
      // Result texts contain characters that a pattern would interpret: "(%lu bytes!)" has to
      // become "\([0-9]+ bytes!\)" for its brackets to match literally.
      pattern += std::string("\\") + text[i];
    } else {
      pattern += text[i];
    }
  }
  return std::regex(pattern);
}

// The functions that can fail: all but the three of the lifecycle.
std::vector<std::string> function_names() {
  std::vector<std::string> names;
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    if (!function.declaration.is_lifecycle()) names.push_back(function.declaration.name);
  }
  return names;
}

class DocumentedFailures : public ::testing::TestWithParam<std::string> {
 protected:
  // Defines the queue that kOpen opens. The queue manager is a member of the fixture, and
  // GoogleTest builds a new fixture for each test, so the definition is repeated for each.
  void SetUp() override { qm_.define("Q1"); }
  const zolka::FunctionSpec& spec() const {
    for (const zolka::PackageFunction& function : zolka::package_functions()) {
      if (GetParam() == function.declaration.name) return function.declaration;
    }
    // The parameter was taken from the same table by function_names, so the loop is expected to
    // find it.
    std::abort();
  }
  ScratchQueueManager qm_{"TEST.QM"};
};

TEST_P(DocumentedFailures, EveryRowIsTheRealAnswer) {
  // this-> is needed because the local variable hides the member function of the same name, from
  // its own initializer on.
  const zolka::FunctionSpec& spec = this->spec();
  for (const FailureRow& row : zolka_docs::documented_failures(spec)) {
    SCOPED_TRACE(row.text);
    const bool own = row.kind == FailureRow::Kind::kOwn || row.kind == FailureRow::Kind::kUnknown;
    // A row of the function's own without a provocation must be listed in kUnprovokable, or the
    // test fails. This is what stops a newly documented failure from going untested. Frame rows
    // skip the check, as provoke() builds their calls from the declaration.
    if (own && provocation_for(spec.name, row.code) == nullptr) {
      EXPECT_NE(unprovokable(spec.name, row.code), nullptr)
          << "no provocation for a documented row; add one, or say why there cannot be one";
      continue;
    }
    const std::string answer = provoke(spec, row);
    if (answer == kSkipped) continue;
    // regex_match compares the whole answer, so extra text or a missing trailing blank is a
    // mismatch.
    EXPECT_TRUE(std::regex_match(answer, pattern_of(row.text)))
        << "the package answered: " << answer;
  }
}

// The opposite direction: an entry in kProvocations whose code has no documented row would
// otherwise go unnoticed, since the test above starts from the rows and would never run it.
TEST_P(DocumentedFailures, EveryProvocationHasItsRow) {
  const zolka::FunctionSpec& spec = this->spec();
  const std::vector<FailureRow> rows = zolka_docs::documented_failures(spec);
  for (const Provocation& p : kProvocations) {
    if (std::string_view(p.function) != spec.name) continue;
    bool documented = false;
    for (const FailureRow& row : rows) documented = documented || row.code == p.code;
    EXPECT_TRUE(documented) << "code " << p.code << " is provoked but not documented";
  }
}

// Provocations are looked up by function and code, so two rows with one code would share a
// provocation and could not be told apart.
TEST_P(DocumentedFailures, NoTwoRowsShareACode) {
  std::set<int32_t> codes;
  for (const FailureRow& row : zolka_docs::documented_failures(spec())) {
    // insert gives false in second when the code is already in the set, and the message then names
    // the later of the two rows.
    EXPECT_TRUE(codes.insert(row.code).second) << row.text;
  }
}

// Makes one instance of each test per function and uses the function name as its suffix, so a
// failure shows which reference page is concerned. GoogleTest accepts letters, digits and
// underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Functions, DocumentedFailures, ::testing::ValuesIn(function_names()),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
}  // namespace zolka_test
