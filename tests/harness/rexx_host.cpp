// rexx_host.cpp: runs REXX source through RexxStart and collects what it
// left behind (see rexx_host.h).
//
// Besides the termination exit that reads the variables, the host gives
// scripts one function of its own, CALLC, which calls an exported function
// of the package directly from C with an argument list that a REXX call
// cannot produce (a trailing omitted argument): CALLC('ZOLKAPUT', 'a',
// '<omit>') passes a null string as the second argument.
#include "tests/harness/rexx_host.h"

#define INCL_RXSHV
#define INCL_RXFUNC
#define INCL_RXSYSEXIT
#include <dlfcn.h>
#include <rexxsaa.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace zolka_test {

namespace {
constexpr char kExitName[] = "ZOLKA_TEST_HOST";
// The termination exit receives no pointer to the run, so start leaves it here before calling
// RexxStart. Being per thread, it lets scripts on several threads each fill their own ScriptRun.
thread_local ScriptRun* current_run = nullptr;

// Walks the pool one variable per RXSHV_NEXTV request. It has to run inside the exit, while the
// ending script's pool still exists.
void capture_variables(ScriptRun& run) {
  for (;;) {
    SHVBLOCK block;
    // Null name and value pointers ask the interpreter to allocate both strings, so each pass has
    // to free them.
    std::memset(&block, 0, sizeof block);
    block.shvcode = RXSHV_NEXTV;
    ULONG rc = RexxVariablePool(&block);
    // Any of these bits ends the walk before the block is read, so the final reply adds no entry.
    if (rc & (RXSHV_LVAR | RXSHV_BADF | RXSHV_NOAVL)) break;
    if (block.shvname.strptr) {
      std::string name(block.shvname.strptr, block.shvname.strlength);
      // A variable with a null value is stored as an empty string, so has() still finds it and
      // var() gives "" rather than "<unset>".
      std::string value(block.shvvalue.strptr ? block.shvvalue.strptr : "",
                        block.shvvalue.strptr ? block.shvvalue.strlength : 0);
      run.variables[name] = value;
    }
    if (block.shvname.strptr) RexxFreeMemory(block.shvname.strptr);
    if (block.shvvalue.strptr) RexxFreeMemory(block.shvvalue.strptr);
    // Truncation alone does not stop the walk; any other bit does, but only after this pass's
    // strings are freed.
    if (rc != 0 && (rc & ~RXSHV_TRUNC) != 0) break;
  }
}

LONG APIENTRY termination_exit(LONG function, LONG subfunction, PEXIT parameters) {
  if (function == RXTER && current_run != nullptr) capture_variables(*current_run);
  // The exit only observes; this answer leaves the interpreter to carry on with its normal
  // termination.
  return RXEXIT_NOT_HANDLED;
}

using PackageFunction = APIRET(APIENTRY*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

APIRET APIENTRY callc_function(PCSZ, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING result) {
  // A nonzero return makes the interpreter raise an error in the calling script, unlike a failure
  // code that the called function puts in its result.
  if (argc < 1 || argv[0].strptr == nullptr) return 40;
  // The package's functions, or a fixture function of the test program.
  void* module = dlopen("libZOLKA.so", RTLD_NOW);
  if (module == nullptr) return 40;
  std::string name(argv[0].strptr, argv[0].strlength);
  auto function = reinterpret_cast<PackageFunction>(dlsym(module, name.c_str()));
  if (function == nullptr)
    function = reinterpret_cast<PackageFunction>(dlsym(RTLD_DEFAULT, name.c_str()));
  if (function == nullptr) {
    dlclose(module);
    return 40;
  }
  // argv[0] names the function, so the rest are its arguments. Copying them keeps the edit below
  // away from the interpreter's own array: for ('ZOLKAPUT', 'a', '<omit>') argc is 3, args holds
  // 2, and the second becomes a null string that still counts.
  std::vector<RXSTRING> args(argv + 1, argv + argc);
  for (RXSTRING& arg : args) {
    if (arg.strptr && arg.strlength == 6 && std::memcmp(arg.strptr, "<omit>", 6) == 0) {
      arg.strptr = nullptr;
      arg.strlength = 0;
    }
  }
  APIRET rc = function(name.c_str(), static_cast<ULONG>(args.size()), args.data(), queue, result);
  // Released only after the call, because the function's code must stay mapped while it runs.
  dlclose(module);
  return rc;
}

// The interpreter keeps registrations per thread: register on each thread
// that runs scripts.
void register_host_once() {
  thread_local bool registered = false;
  if (registered) return;
  RexxRegisterExitExe(kExitName, termination_exit, nullptr);
  RexxRegisterFunctionExe("CALLC", callc_function);
  registered = true;
}

// The argument strings point into args without copying, so args must outlive the RexxStart call.
ScriptRun start(std::string_view source, const std::vector<std::string>& args) {
  register_host_once();
  ScriptRun run;
  std::vector<RXSTRING> arg_strings;
  for (const std::string& a : args) {
    RXSTRING s;
    s.strptr = const_cast<char*>(a.data());
    s.strlength = a.size();
    arg_strings.push_back(s);
  }
  std::string text(source);
  RXSTRING instore[2];
  instore[0].strptr = text.data();
  instore[0].strlength = text.size();
  // A null second entry says there is no tokenized image yet; the interpreter may return one here,
  // which is freed at the end.
  instore[1].strptr = nullptr;
  instore[1].strlength = 0;
  RXSYSEXIT exits[2];
  exits[0].sysexit_name = const_cast<char*>(kExitName);
  exits[0].sysexit_code = RXTER;
  exits[1].sysexit_name = nullptr;
  exits[1].sysexit_code = RXENDLST;
  RXSTRING result;
  result.strptr = nullptr;
  result.strlength = 0;
  SHORT script_rc = 0;
  // Set only around RexxStart, since run is a local that the exit must not reach afterwards.
  current_run = &run;
  run.start_rc = static_cast<long>(RexxStart(
      static_cast<LONG>(arg_strings.size()), arg_strings.empty() ? nullptr : arg_strings.data(),
      "test.rexx", instore, "SYSTEM", RXCOMMAND, exits, &script_rc, &result));
  current_run = nullptr;
  run.script_rc = script_rc;
  if (result.strptr) {
    run.result.assign(result.strptr, result.strlength);
    RexxFreeMemory(result.strptr);
  }
  if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
  return run;
}

// Descriptor 1 belongs to the whole process, so two overlapping captures would redirect each
// other's output.
std::mutex capture_mutex;
}  // namespace

std::string ScriptRun::var(const std::string& name) const {
  auto it = variables.find(name);
  return it == variables.end() ? "<unset>" : it->second;
}

// A final newline adds no empty line: "a\nb\n" gives two entries, and empty output gives none.
std::vector<std::string> ScriptRun::lines() const {
  std::vector<std::string> out;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

ScriptRun run_rexx(std::string_view source, const std::vector<std::string>& args) {
  return start(source, args);
}

ScriptRun run_rexx_capturing(std::string_view source, const std::vector<std::string>& args) {
  std::lock_guard<std::mutex> guard(capture_mutex);
  // Text already buffered belongs to the old standard output and would otherwise land in the
  // capture file; the flush after the run likewise has to precede the restore.
  std::fflush(stdout);
  char path[] = "/tmp/zolka-capture-XXXXXX";
  int file = mkstemp(path);
  int saved = dup(1);
  dup2(file, 1);
  ScriptRun run = start(source, args);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  // The duplicated descriptor shares its file offset with this one, so the script's writes left it
  // at the end.
  lseek(file, 0, SEEK_SET);
  char buffer[65536];
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
  close(file);
  unlink(path);
  return run;
}

ScriptRun run_with_package(std::string_view source, bool capture) {
  std::string text(kLoadPackage);
  text.append(source);
  return capture ? run_rexx_capturing(text) : run_rexx(text);
}

}  // namespace zolka_test
