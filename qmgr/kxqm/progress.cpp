// progress.cpp: the in-place progress line (see the header).
#include "progress.h"

#include <unistd.h>

#include <iostream>

namespace kxqm::tool {

namespace {
// Back to the start of the line and erase to its end.
constexpr char kEraseLine[] = "\r\x1b[K";
}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool enabled) : out_(&out), enabled_(enabled) {}

ProgressLine ProgressLine::on_stderr() {
  return ProgressLine(std::cerr, isatty(STDERR_FILENO) == 1);
}

ProgressLine::~ProgressLine() {
  clear();
}

void ProgressLine::show(const std::string& text) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (showing_ && now - last_ < kRefresh) return;
  last_ = now;
  showing_ = true;
  *out_ << kEraseLine << text << std::flush;
}

void ProgressLine::clear() {
  if (!enabled_ || !showing_) return;
  showing_ = false;
  *out_ << kEraseLine << std::flush;
}

std::string count_progress(const std::string& done, std::int64_t count, std::int64_t total) {
  std::string text =
      done + " " + std::to_string(count) + " of " + std::to_string(total) + " messages";
  if (total > 0) text += " (" + std::to_string(count * 100 / total) + "%)";
  return text;
}

}  // namespace kxqm::tool
