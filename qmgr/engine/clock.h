// clock.h: the wall clock the engine stamps and compares times with, in
// milliseconds since the epoch (expiry times, ages of messages, statistics).
#pragma once

#include <chrono>
#include <cstdint>

namespace kxqm {

inline std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace kxqm
