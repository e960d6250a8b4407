// process_util.cpp: worker processes for the multi-process tests.
#include "process_util.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace kxqm::test {

// Runs the worker program as a child with its standard output on a pipe, and reads back what it
// prints there or what a file holds. The Worker returned here carries the pid and the pipe's read
// end; read_line draws on that pipe until wait_worker or kill_worker reaps the child and resets
// both fields to -1.
Worker start_worker(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    std::string program = KXQM_WORKER;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails.
    _exit(127);
  }
  // With the parent's write end closed, the worker's exit brings end of file to read_line.
  close(fds[1]);
  return {pid, fds[0]};
}

std::string read_line(const Worker& w, int timeout_ms) {
  std::string line;
  char c;
  while (true) {
    pollfd p{w.stdout_fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return line;
    // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
    if (read(w.stdout_fd, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

int wait_worker(Worker& w) {
  int status = 0;
  waitpid(w.pid, &status, 0);
  if (w.stdout_fd >= 0) close(w.stdout_fd);
  w.stdout_fd = -1;
  w.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void kill_worker(Worker& w) {
  if (w.pid > 0) kill(w.pid, SIGKILL);
  wait_worker(w);
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kxqm::test
