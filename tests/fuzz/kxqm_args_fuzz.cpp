// kxqm_args_fuzz.cpp: arbitrary command lines through kxqm's option parsing
// and the queue options of define and alter.  The input is split at NUL
// bytes into arguments.  Nothing may crash, and a refused command line
// always says why.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxqm/args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1, "kxqm");
  words.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  kxqm::tool::OptionSpec spec;
  spec.with_value = kxqm::tool::queue_option_names();
  spec.flags = {"--json", "--help", "--force"};
  kxqm::tool::Args args;
  std::string error;
  if (!kxqm::tool::parse_args(static_cast<int>(words.size()), argv.data(), 1, spec, &args,
                              &error)) {
    if (error.empty()) {
      std::fprintf(stderr, "broken promise: a refused command line says why\n");
      std::abort();
    }
    return 0;
  }
  std::vector<kxqm::QueueIntChange> ints;
  std::vector<kxqm::QueueTextChange> texts;
  error.clear();
  if (!kxqm::tool::queue_changes(args, &ints, &texts, &error) && error.empty()) {
    std::fprintf(stderr, "broken promise: refused queue options say why\n");
    std::abort();
  }
  return 0;
}
