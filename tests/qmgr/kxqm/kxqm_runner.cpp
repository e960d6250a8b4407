// kxqm_runner.cpp: running kxqm from tests (see the header).
#include "kxqm_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "process_util.h"

// posix_spawn and execve take the environment as an argument, so passing this one gives the child
// the test process's own variables.
extern char** environ;

namespace kxqm::test {

namespace {

// The pointers refer into program and args, which must therefore outlive the returned vector; the
// null at the end is how exec finds where the arguments stop.
std::vector<char*> argv_of(const std::string& program, std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Retries when a signal interrupts the wait. A child killed by a signal has no exit status and
// yields -1, which no normal exit can produce.
int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The name depends on runs_, so a run increments it once before asking for its paths; the files of
// the third run share the prefix kxqm-run-3.
std::string KxqmRunner::scratch(const std::string& what) {
  return home() + "/kxqm-run-" + std::to_string(runs_) + "." + what;
}

CommandRun KxqmRunner::kxqm(std::vector<std::string> args, const std::string& input, Stdout out) {
  ++runs_;
  const std::string in_path = scratch("in");
  const std::string out_path = scratch("out");
  const std::string err_path = scratch("err");
  std::ofstream(in_path, std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  int pipe_fds[2] = {-1, -1};
  if (out == Stdout::kFile) {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  } else if (out == Stdout::kFull) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else if (pipe(pipe_fds) == 0) {
    // Closed before the spawn so that the child does not inherit a read end, which would leave its
    // own pipe with a reader.
    close(pipe_fds[0]);  // nobody will ever read
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const std::string program = KXQM_BINARY;
  std::vector<char*> argv = argv_of(program, args);
  pid_t pid;
  CommandRun r;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    r.status = wait_status(pid);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (out == Stdout::kFile) r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

Background KxqmRunner::start_kxqm(std::vector<std::string> args) {
  ++runs_;
  Background b{-1, scratch("out"), scratch("err")};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, b.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, b.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const std::string program = KXQM_BINARY;
  std::vector<char*> argv = argv_of(program, args);
  // On failure the pid is set back to -1, which tells finish() that there is no child to wait for.
  if (posix_spawn(&b.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    b.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return b;
}

std::string KxqmRunner::output_so_far(const Background& b) {
  return read_file(b.out_path);
}

std::string KxqmRunner::errors_so_far(const Background& b) {
  return read_file(b.err_path);
}

// Waits before reading, so the files are complete. The wait reaps the child, so call this once for
// a Background.
CommandRun KxqmRunner::finish(const Background& b) {
  CommandRun r;
  if (b.pid > 0) r.status = wait_status(b.pid);
  r.out = read_file(b.out_path);
  r.err = read_file(b.err_path);
  return r;
}

// The argument vector is built before the fork, leaving the child only the exec. Output and errors
// arrive mixed in out, and err stays empty.
CommandRun KxqmRunner::kxqm_on_terminal(std::vector<std::string> args) {
  const std::string program = KXQM_BINARY;
  std::vector<char*> argv = argv_of(program, args);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execve(program.c_str(), argv.data(), environ);
    // _exit leaves without running the test process's exit handlers or flushing its copied buffers
    // a second time.
    _exit(127);
  }
  CommandRun r;
  if (pid < 0) return r;
  char buf[4096];
  // Reads to the end before waiting: a child with more output than the terminal buffers would
  // block on its write and never exit.
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      r.out.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  close(master);
  r.status = wait_status(pid);
  return r;
}

}  // namespace kxqm::test
