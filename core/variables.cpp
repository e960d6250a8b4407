// variables.cpp: the single-variable routines and their trace lines.
#include "core/variables.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/number.h"
#include "core/trace.h"
#include "core/var_name.h"
#include "core/variable_pool.h"

namespace zolka {

namespace {
// Reads or sets one script variable per call and traces the request and its outcome. Routines that
// add a suffix build the name in a VarName and start from RXSHV_MEMFL, so a name without storage
// skips the pool and is traced with that code. The pool's code otherwise ends in the trace; only
// set_stem_variable hands it back, and one put_var reduces it to a bool.
constexpr char kFetchCategory[] = "GV";
constexpr char kSetCategory[] = "PV";

void trace_data(const char* category, ULONG rc, const char* name, size_t name_length,
                const char* value, size_t value_length, size_t shown_limit) {
  TraceLine(category).variable(rc, std::string_view(name, name_length), value, value_length,
                               shown_limit);
}

void trace_entry(const char* category, const char* text, const RXSTRING& name) {
  TraceLine line(category);
  line << text;
  line.text_until_nul(name.strptr, name.strlength);
}
}  // namespace

// Any nonzero code gives 0, RXSHV_NEWV included: an unset variable answers with its own name,
// which is never parsed.
void get_var0(const RXSTRING& name, uint32_t* number) {
  trace_entry(kFetchCategory, "Entering get_var0 for ", name);
  VarName var(name, "0");
  char value[kBufferSize];
  // Stays 0 when the fetch is skipped, so the trace below gets no bytes of the unfilled buffer.
  size_t length = 0;
  ULONG rc = RXSHV_MEMFL;
  if (var.ok()) rc = pool_fetch_into(var.c_str(), var.size(), value, sizeof value, &length);
  *number = rc == 0 ? static_cast<uint32_t>(parse_number(value, length)) : 0;
  trace_data(kFetchCategory, rc, var.c_str(), var.size(), value, length, kBufferSize);
  TraceLine(kFetchCategory) << "Leaving get_var0 ";
}

void get_var1(const RXSTRING& name, RXSTRING* value) {
  trace_entry(kFetchCategory, "Entering get_var1 for ", name);
  VarName var(name, "1");
  // Cleared before the name is tested, so release_fetched() finds a null pointer and frees nothing
  // if no fetch was made.
  value->strptr = nullptr;
  value->strlength = 0;
  ULONG rc = RXSHV_MEMFL;
  if (var.ok()) rc = pool_fetch_allocated(var.c_str(), var.size(), value);
  trace_data(kFetchCategory, rc, var.c_str(), var.size(), value->strptr, value->strlength,
             value->strlength);
  TraceLine(kFetchCategory) << "Leaving get_var1 ";
}

void put_var0(const RXSTRING& name, uint32_t number) {
  trace_entry(kSetCategory, "Entering put_var0 for ", name);
  VarName var(name, "0");
  // 4294967295 is written as those ten digits, and get_var0 wraps them back to the same 32 bits.
  const NumberText value(number);
  ULONG rc = RXSHV_MEMFL;
  if (var.ok()) rc = pool_set(var.c_str(), var.size(), value.data(), value.size());
  trace_data(kSetCategory, rc, var.c_str(), var.size(), value.data(), value.size(), value.size());
  TraceLine(kSetCategory) << "Leaving put_var0 ";
}

void put_var1(const RXSTRING& name, size_t length, const char* storage) {
  trace_entry(kSetCategory, "Entering put_var1 for ", name);
  {
    // The inner block ends this line's life here, so it is written before the variable is set.
    TraceLine line(kSetCategory);
    line << "Pointer is ";
    line.address(storage);
    line << " Len is " << static_cast<unsigned long>(length);
  }
  VarName var(name, "1");
  ULONG rc = RXSHV_MEMFL;
  if (var.ok()) rc = pool_set(var.c_str(), var.size(), storage, length);
  trace_data(kSetCategory, rc, var.c_str(), var.size(), storage, length, length);
  TraceLine(kSetCategory) << "Leaving put_var1 ";
}

bool put_var(const char* name, size_t name_length, const char* value, size_t value_length) {
  {
    TraceLine line(kSetCategory);
    line << "Entering put_var for ";
    line.text_until_nul(name, name_length);
  }
  ULONG rc = pool_set(name, name_length, value, value_length);
  trace_data(kSetCategory, rc, name, name_length, value, value_length, value_length);
  TraceLine(kSetCategory) << "Leaving put_var ";
  // Setting a variable that did not exist yet is no failure.
  return (rc & ~static_cast<ULONG>(RXSHV_NEWV)) == 0;
}

void put_var_secret(const char* name, size_t name_length, const char* value, size_t value_length) {
  {
    TraceLine line(kSetCategory);
    line << "Entering put_var for ";
    line.text_until_nul(name, name_length);
  }
  ULONG rc = pool_set(name, name_length, value, value_length);
  // Only the length reaches the trace; the value itself goes to pool_set alone.
  TraceLine(kSetCategory).secret_variable(rc, std::string_view(name, name_length), value_length);
  TraceLine(kSetCategory) << "Leaving put_var ";
}

ULONG set_stem_variable(const char* category, const RXSTRING& stem, const char* suffix,
                        const char* value, size_t length, bool secret) {
  VarName name(stem, suffix);
  // What the caller receives if the name could not be built.
  ULONG rc = RXSHV_MEMFL;
  if (name.ok()) rc = pool_set(name.c_str(), name.size(), value, length);
  // Created after the set because it needs rc; it is written as the function returns.
  TraceLine line(category);
  const std::string_view shown_name(name.c_str(), name.size());
  if (secret) {
    line.secret_variable(rc, shown_name, length);
  } else {
    line.variable(rc, shown_name, value, length, length);
  }
  return rc;
}

// Drops the bool of the other put_var, so a refusal shows only in the trace.
void put_var(const RXSTRING& name, const RXSTRING& value) {
  put_var(name.strptr, name.strlength, value.strptr, value.strlength);
}

}  // namespace zolka
