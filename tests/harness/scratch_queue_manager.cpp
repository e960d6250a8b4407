// scratch_queue_manager.cpp: temporary queue managers for tests.
#include "tests/harness/scratch_queue_manager.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zolka_test {

std::string kxqm_path() {
  return ZOLKA_KXQM_PATH;
}

std::string ScratchQueueManager::pg_url() {
  const char* url = std::getenv("ZOLKA_TEST_PG_URL");
  return url ? url : "";
}

// An empty answer means the store can be used; otherwise the text is the reason. Stores other than
// "postgresql" need no server.
std::string ScratchQueueManager::unavailable(const std::string& store) {
  if (store != "postgresql") return {};
  if (!ZOLKA_WITH_POSTGRESQL) return "this build has no PostgreSQL support";
  if (!pg_url().empty()) return {};
  return "no PostgreSQL server configured: set ZOLKA_TEST_PG_URL (and PGPASSFILE), e.g. from "
         "scripts/pg_test_server.sh start DIR";
}

ScratchQueueManager::ScratchQueueManager(const std::string& name, const std::string& store)
    : name_(name), store_(store) {
  // mkdtemp writes the unique name into this array, so it cannot be a string literal.
  char pattern[] = "/tmp/zolka-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) std::abort();
  home_ = dir;
  // This changes the environment of the whole test process, so the object constructed last decides
  // which home it sees.
  setenv("KXQM_HOME", home_.c_str(), 1);
  create(name_);
}

void ScratchQueueManager::create(const std::string& name) {
  std::vector<std::string> args = {"create", name};
  if (store_ == "postgresql") {
    // A schema of its own, named after this home, which is unique.
    std::string schema = "kxs_" + std::to_string(getpid()) + "_" +
                         std::filesystem::path(home_).filename().string() + "_" +
                         std::to_string(on_server_.size());
    // For example, process 4242 with home /tmp/zolka-test-Ab12Cd gets kxs_4242_zolka_test_ab12cd_0
    // for its first queue manager.
    for (char& c : schema) c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
    args.insert(args.end(), {"--url", pg_url(), "--schema", schema});
    // Recorded before the command runs, so the destructor also tries to delete one whose creation
    // failed halfway.
    on_server_.push_back(name);
  }
  std::string output;
  int status = kxqm(args, &output);
  // A non-fatal failure lets the constructor finish, so the destructor still runs and removes the
  // home.
  if (status != 0) ADD_FAILURE() << "kxqm create " << name << ": " << output;
}

void ScratchQueueManager::add_qmgr(const std::string& name) {
  create(name);
}

ScratchQueueManager::~ScratchQueueManager() {
  // Deletion comes before the home goes, because kxqm runs against that home and removing files
  // would not drop a schema on the server.
  for (const std::string& name : on_server_) kxqm({"delete", name, "--force"});
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

void ScratchQueueManager::kxqm_ok(const std::vector<std::string>& args) const {
  std::string output;
  int status = kxqm(args, &output);
  std::string command;
  for (const std::string& a : args) command += " " + a;
  // A fatal assertion returns from this function only; the calling test continues unless it checks
  // for the failure itself.
  ASSERT_EQ(status, 0) << "kxqm" << command << ": " << output;
}

// Returns the exit code, 127 if the program could not be executed, or -1 if there is no pipe or
// the child did not exit normally. Output holds both standard streams, interleaved as written.
int ScratchQueueManager::kxqm(const std::vector<std::string>& args, std::string* output) const {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    setenv("KXQM_HOME", home_.c_str(), 1);
    std::vector<char*> argv;
    const std::string program = kxqm_path();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Unlike exit, this skips the handlers and buffered output inherited from the test process.
    _exit(127);
  }
  // While the parent holds a write end, the read loop below would never see end of file.
  close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipe_fds[0]);
  // Waiting comes after reading, since a child that fills the pipe would block and never exit.
  int status = 0;
  waitpid(child, &status, 0);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ScratchQueueManager::define(const std::string& queue,
                                 const std::vector<std::string>& options) const {
  // Queues go to the queue manager named in the constructor, not to those from add_qmgr.
  std::vector<std::string> args = {"define", name_, queue};
  args.insert(args.end(), options.begin(), options.end());
  std::string output;
  int status = kxqm(args, &output);
  ASSERT_EQ(status, 0) << "kxqm define " << queue << ": " << output;
}

}  // namespace zolka_test
