// var_name.h: a REXX variable name built from a stem or prefix and a suffix.
//
// Names fit the package's usual 600-byte buffer; a longer one is built in
// heap storage of exactly the size it needs, so a script may pass a stem
// name of any length without overflowing anything.  Only when that storage
// cannot be had is the name unusable (ok() is false), and the caller then
// skips the variable access as if the interpreter had refused it.
#pragma once

#include <cstddef>

#include "core/rexx_api.h"

namespace zolka {

// The size of the package's name, value and result buffers.
inline constexpr size_t kBufferSize = 600;

class VarName {
 public:
  // prefix: `prefix_length` bytes, cut at a first NUL; suffix: a C string.
  VarName(const char* prefix, size_t prefix_length, const char* suffix);
  // The name text of an argument string, cut at a first NUL, plus a suffix.
  VarName(const RXSTRING& prefix, const char* suffix);
  ~VarName();
  VarName(const VarName&) = delete;
  VarName& operator=(const VarName&) = delete;

  bool ok() const { return data_ != nullptr; }
  const char* c_str() const { return data_ ? data_ : ""; }
  size_t size() const { return size_; }

 private:
  void build(const char* prefix, size_t prefix_length, const char* suffix);

  char inline_[kBufferSize];
  char* data_ = nullptr;
  char* heap_ = nullptr;
  size_t size_ = 0;
};

// Length of the text of an argument string: up to its first NUL (text.h).
size_t text_length(const RXSTRING& s);

}  // namespace zolka
