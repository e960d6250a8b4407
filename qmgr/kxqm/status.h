// status.h: how kxqm ends: exit status 0 on success, 1 when the
// operation failed and 2 when the command line was wrong, with one line
// "kxqm: ..." on standard error for either failure.
#pragma once

#include <iostream>
#include <string>

#include "message_text.h"

namespace kxqm::tool {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Prints message as kxqm's one error line and returns status.  Names and
// values in it are shown with their control characters escaped.
inline int fail(const std::string& message, int status = kFailed) {
  std::cerr << "kxqm: " << printable(message) << "\n";
  return status;
}

}  // namespace kxqm::tool
