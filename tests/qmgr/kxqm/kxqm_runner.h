// kxqm_runner.h: running the real kxqm command from tests: with its
// standard input fed from a string and its output caught in files, with
// standard output going somewhere that refuses it, in the background, or
// on a pseudo-terminal, as an operator's shell would run it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kxqm::test {

struct CommandRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Where a run's standard output goes.
enum class Stdout {
  kFile,        // caught in CommandRun::out
  kFull,        // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe nobody reads: every write fails with EPIPE
};

// A kxqm started in the background.
struct Background {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
};

// Runs kxqm commands with scratch files under a directory of the test.
class KxqmRunner {
 protected:
  virtual const std::string& home() const = 0;

  // Runs kxqm with args, input on its standard input, and waits for it.
  CommandRun kxqm(std::vector<std::string> args, const std::string& input = "",
                  Stdout out = Stdout::kFile);
  // Starts kxqm with args and returns at once.
  Background start_kxqm(std::vector<std::string> args);
  // Waits for a background kxqm and collects what it wrote.
  CommandRun finish(const Background& b);
  // What a background kxqm has written to its standard output so far.
  static std::string output_so_far(const Background& b);
  // What a background kxqm has written to standard error so far.
  static std::string errors_so_far(const Background& b);
  // Runs kxqm on a pseudo-terminal that is its standard input, output and
  // error; CommandRun::out holds everything it wrote, as the terminal got it.
  CommandRun kxqm_on_terminal(std::vector<std::string> args);

 private:
  std::string scratch(const std::string& what);
  int runs_ = 0;
};

}  // namespace kxqm::test
