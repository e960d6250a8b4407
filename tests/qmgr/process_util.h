// process_util.h: starting, reading and ending worker processes in tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kxqm::test {

struct Worker {
  pid_t pid = -1;
  int stdout_fd = -1;  // read end of the worker's standard output
};

// Starts the test worker program with args (fork and exec).
Worker start_worker(const std::vector<std::string>& args);
// Reads one line of the worker's output, waiting up to timeout_ms; "" if none.
std::string read_line(const Worker& w, int timeout_ms);
// Waits for the worker to end; returns its exit status, or -signal.
int wait_worker(Worker& w);
// Kills the worker with SIGKILL and reaps it.
void kill_worker(Worker& w);
// All lines of a file.
std::vector<std::string> read_lines(const std::string& path);
// The whole of a file, byte for byte ("" if it cannot be read).
std::string read_file(const std::string& path);

}  // namespace kxqm::test
