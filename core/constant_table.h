// constant_table.h: the interface constants that the package publishes to
// scripts as REXX variables, in the order in which it publishes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolka {

enum ConstantKind : int32_t {
  kConstantNumber = 0,  // published as its unsigned decimal text
  kConstantReason = 1,  // as a number, and entered in the reason-code map
  kConstantBytes = 2,   // published as `value` NUL bytes
};

struct ConstantRecord {
  const char* name;  // the variable name, in capitals
  int32_t value;     // the value; for kConstantBytes the string's length
  ConstantKind kind;
};

// The records, ending with the marker whose name begins with "?".
extern const ConstantRecord kConstantTable[];
extern const size_t kConstantTableSize;

// True for the end marker.
inline bool is_end_marker(const ConstantRecord& record) {
  return record.name[0] == '?';
}

}  // namespace zolka
