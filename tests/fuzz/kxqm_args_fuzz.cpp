// kxqm_args_fuzz.cpp: arbitrary command lines through kxqm's option parsing
// and the rows of the attribute options: a queue's (define and alter), the
// queue manager's or a process definition's, as the first byte chooses.
// The rest of the input is split at NUL bytes into arguments.  Nothing may
// crash, a refused command line always says why, and a number a row took
// lies within the row's limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxqm/attribute_options.h"

namespace {

[[noreturn]] void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace kxqm::tool;
  const OptionRows* const kinds[] = {&queue_options(), &qmgr_options(), &process_options()};
  const OptionRows& rows = *kinds[data[0] % 3];

  std::vector<std::string> words(1, "kxqm");
  words.emplace_back();
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Args args;
  std::string error;
  if (!parse_args(static_cast<int>(words.size()), argv.data(), 1, spec_of(rows), &args, &error)) {
    if (error.empty()) broken("a refused command line says why");
    return 0;
  }
  if (!read_values(rows, &args, &error)) {
    if (error.empty()) broken("a refused value says why");
    return 0;
  }
  for (const auto& [name, value] : args.values) {
    const OptionRow* row = find_row(rows, name);
    if (row == nullptr) broken("a value read belongs to a row");
    if (row->form == ValueForm::kNumber && (value.number < row->lo || value.number > row->hi))
      broken("a number lies within its row's limits");
  }
  std::vector<kxqm::QueueIntChange> ints;
  std::vector<kxqm::QueueTextChange> texts;
  queue_changes(args, &ints, &texts);
  kxqm::QmgrDefinition qmgr;
  qmgr_changes(args, &qmgr);
  kxqm::ProcessDefinition process;
  process_changes(args, &process);
  return 0;
}
