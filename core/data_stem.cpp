// data_stem.cpp: reading and writing a data stem (see data_stem.h).
#include "core/data_stem.h"

#include "core/trace.h"
#include "core/variable_pool.h"
#include "core/variables.h"

namespace zolka {

// Moves message bytes between a script's stem and its caller. Fetched storage belongs to the
// object, and the destructor gives it back, silently when no trace category was set.
DataStem::~DataStem() {
  if (fetched_.strptr == nullptr) return;
  if (release_category_ == nullptr) {
    release_fetched(&fetched_);
    return;
  }
  {
    TraceLine line(release_category_);
    line << "Freemaining area ";
    line.address(fetched_.strptr);
  }
  const ULONG rc = release_fetched(&fetched_);
  TraceLine(release_category_) << "Freemaining RC = " << rc;
}

uint32_t DataStem::read_length() const {
  uint32_t length = 0;
  get_var0(stem_, &length);
  return length;
}

void DataStem::fetch_bytes() {
  // Releasing first keeps a repeated fetch from leaking the storage of the one before.
  release_fetched(&fetched_);
  get_var1(stem_, &fetched_);
}

void DataStem::write(uint32_t length, const char* bytes, size_t held) const {
  put_var0(stem_, length);
  put_var1(stem_, held, bytes);
}

}  // namespace zolka
