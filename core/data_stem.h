// data_stem.h: a script's data stem, the form in which messages travel
// between a script and the package: the variable ending in 0 holds a length
// as decimal text, the one ending in 1 the bytes, NULs included.  ZOLKAPUT
// and the message decoders read one; ZOLKAGET, ZOLKABROWSE and ZOLKAHXT
// write one.  Every access is one of the single-variable routines
// (variables.h), with their trace lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rexx_api.h"

namespace zolka {

class DataStem {
 public:
  // `stem`: the stem's name as the script passed it (MSG.).  When
  // `release_category` is set, the release of fetched bytes is traced under
  // it ("Freemaining area", "Freemaining RC = ").
  explicit DataStem(const RXSTRING& stem, const char* release_category = nullptr)
      : stem_(stem), release_category_(release_category) {}
  // Releases the bytes fetch_bytes() was handed.
  ~DataStem();
  DataStem(const DataStem&) = delete;
  DataStem& operator=(const DataStem&) = delete;

  // The 0 variable read as a number (get_var0): a length or a buffer size,
  // 0 when the variable is unset or unreadable.
  uint32_t read_length() const;

  // Fetches the 1 variable (get_var1) into storage that the interpreter
  // allocates; this object holds it until it goes.  fetched() is the value
  // exactly as the interpreter returned it; bytes() and bytes_length() the
  // bytes that may be read.
  void fetch_bytes();
  const RXSTRING& fetched() const { return fetched_; }
  const char* bytes() const { return fetched_.strptr; }
  size_t bytes_length() const { return fetched_.strptr ? fetched_.strlength : 0; }

  // Sets the 0 variable to `length` (put_var0) and the 1 variable to the
  // first `held` bytes of `bytes` (put_var1).
  void write(uint32_t length, const char* bytes, size_t held) const;

 private:
  const RXSTRING& stem_;
  const char* release_category_;
  RXSTRING fetched_ = {0, nullptr};
};

}  // namespace zolka
