// progress.h: a progress line for long operations (clearing a big
// queue, running a channel over many messages).  While standard error is a
// terminal the line is rewritten in place and erased at the end; otherwise
// nothing is written at all, so logs and pipes see only the result.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kxqm::tool {

class ProgressLine {
 public:
  // Writes to out when enabled; with enabled false every call does nothing.
  ProgressLine(std::ostream& out, bool enabled);
  // A progress line on standard error, enabled when that is a terminal.
  static ProgressLine on_stderr();
  // Erases the line if one is showing.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ProgressLine(ProgressLine&&) = default;

  // Shows text in place of what was shown; the first text at once, later
  // ones at most every kRefresh so that the terminal is not flooded.
  void show(const std::string& text);
  // Erases the line, leaving the cursor where it started.
  void clear();

  static constexpr std::chrono::milliseconds kRefresh{100};

 private:
  std::ostream* out_;
  bool enabled_;
  bool showing_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// "cleared 12000 of 50000 messages (24%)".
std::string count_progress(const std::string& done, std::int64_t count, std::int64_t total);

}  // namespace kxqm::tool
