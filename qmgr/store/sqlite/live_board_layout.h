// sqlite/live_board_layout.h: the header of the live board's file, and how
// its fields are read and written, for the two files of LiveBoard only
// (live_board.cpp sets the board up and locks it, live_board_work.cpp keeps
// the work of its slots).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "store/sqlite/live_board.h"

namespace kxqm {

struct LiveBoard::Header {
  std::uint32_t magic;
  std::uint32_t layout;
  char boot_id[48];  // the boot the board was set up in
  pthread_mutex_t mutex;
  std::int32_t slots_used;  // slots at and above this index are free
  std::uint32_t epoch;      // new at every set-up, never 0
  std::atomic<std::uint64_t> removals;
};

namespace board_fields {

// A field of the board read once (invariant 8): the compiler may not read
// it again later and find another value there.
template <class T>
T read_once(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
template <class T>
void write_once(T& field, T value) {
  __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

}  // namespace board_fields

}  // namespace kxqm
