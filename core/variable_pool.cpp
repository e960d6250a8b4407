// variable_pool.cpp: single variable-pool requests (see variable_pool.h).
#include "core/variable_pool.h"

#include <cstring>

namespace zolka {

namespace {
SHVBLOCK make_block(const char* name, size_t name_length, UCHAR code) {
  SHVBLOCK block;
  std::memset(&block, 0, sizeof block);
  block.shvnext = nullptr;
  block.shvname.strptr = const_cast<char*>(name);
  block.shvname.strlength = name_length;
  block.shvnamelen = name_length;
  block.shvcode = code;
  block.shvret = 0;
  return block;
}
}  // namespace

ULONG pool_fetch_into(const char* name, size_t name_length, char* buffer, size_t capacity,
                      size_t* value_length) {
  std::memset(buffer, 0, capacity);
  SHVBLOCK block = make_block(name, name_length, RXSHV_SYFET);
  block.shvvalue.strptr = buffer;
  block.shvvalue.strlength = capacity;
  block.shvvaluelen = capacity;
  ULONG rc = RexxVariablePool(&block);
  size_t length = block.shvvalue.strlength;
  if (length > capacity) length = capacity;
  *value_length = length;
  return rc;
}

ULONG pool_fetch_allocated(const char* name, size_t name_length, RXSTRING* value) {
  SHVBLOCK block = make_block(name, name_length, RXSHV_SYFET);
  block.shvvalue.strptr = nullptr;
  block.shvvalue.strlength = 0;
  block.shvvaluelen = 0;
  ULONG rc = RexxVariablePool(&block);
  *value = block.shvvalue;
  return rc;
}

ULONG release_fetched(RXSTRING* value) {
  ULONG rc = 0;
  if (value->strptr != nullptr) rc = RexxFreeMemory(value->strptr);
  value->strptr = nullptr;
  value->strlength = 0;
  return rc;
}

ULONG pool_set(const char* name, size_t name_length, const char* value, size_t value_length,
               SetMode mode) {
  SHVBLOCK block =
      make_block(name, name_length, mode == SetMode::kSymbolic ? RXSHV_SYSET : RXSHV_SET);
  block.shvvalue.strptr = const_cast<char*>(value ? value : "");
  block.shvvalue.strlength = value_length;
  block.shvvaluelen = value_length;
  return RexxVariablePool(&block);
}

}  // namespace zolka
