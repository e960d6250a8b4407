// The example on every function's reference page, run as a user would run
// it against a queue manager DEMO.QM with an empty queue DEMO.QUEUE: it must
// print exactly what the page says it prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "function_notes.h"
#include "package/function_table.h"
#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> function_names() {
  std::vector<std::string> names;
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    names.push_back(function.declaration.name);
  }
  return names;
}

const zolka::FunctionSpec& declaration_of(const std::string& name) {
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    if (name == function.declaration.name) return function.declaration;
  }
  std::abort();
}

class ReferenceExample : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { qm_.define("DEMO.QUEUE"); }
  ScratchQueueManager qm_{"DEMO.QM"};
};

TEST_P(ReferenceExample, PrintsWhatThePageShows) {
  const zolka_docs::FunctionNotes& notes = zolka_docs::notes_of(declaration_of(GetParam()));
  ScriptRun run = run_with_package(notes.example, /*capture=*/true);
  EXPECT_EQ(run.start_rc, 0) << run.output;
  EXPECT_EQ(run.lines(), lines_of(notes.output)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Functions, ReferenceExample, ::testing::ValuesIn(function_names()),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
}  // namespace zolka_test
