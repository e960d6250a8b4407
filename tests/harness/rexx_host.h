// rexx_host.h: a test host that runs REXX code in-process through the
// interpreter's RexxStart, the way a real application embeds it.
//
// A run returns the script's result, its return code, everything it wrote
// to standard output (when captured) and every variable it held when it
// ended, read from its variable pool by a termination exit.  Scripts load
// the package exactly as users do (RxFuncAdd and ZOLKAINIT), and any number
// of runs may go on at once on different threads.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zolka_test {

struct ScriptRun {
  long start_rc = 0;                             // what RexxStart returned (negative: a REXX error)
  short script_rc = 0;                           // the script's return code
  std::string result;                            // the value of RETURN or EXIT
  std::string output;                            // standard output, when the run captured it
  std::map<std::string, std::string> variables;  // every variable at the end

  bool has(const std::string& name) const { return variables.count(name) != 0; }
  // The variable's value; "<unset>" when the script never set it.
  std::string var(const std::string& name) const;
  // The output split into lines.
  std::vector<std::string> lines() const;
};

// The lines that make the package known to a script.
inline constexpr std::string_view kLoadPackage =
    "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
    "call ZOLKAINIT\n";

// Runs `source` on the calling thread.  Standard output is not captured.
ScriptRun run_rexx(std::string_view source, const std::vector<std::string>& args = {});

// Runs `source` with the process's standard output captured into the
// result.  Only one capturing run may be in progress at a time.
ScriptRun run_rexx_capturing(std::string_view source, const std::vector<std::string>& args = {});

// Runs `source` with the package loaded first (kLoadPackage).
ScriptRun run_with_package(std::string_view source, bool capture = false);

}  // namespace zolka_test
