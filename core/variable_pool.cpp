// variable_pool.cpp: single variable-pool requests (see variable_pool.h).
//
// A symbolic name with a tail goes to the interpreter as a direct request on
// the name CompoundName resolved it to, not as a symbolic request on the
// compound name (compound_name.h says why).  The interpreter's direct
// requests take a tail only when it is made of the characters of symbols, so
// one that resolved to other bytes (a blank, say) is refused there.  Such a
// name is then asked for symbolically after all, which is sound while its
// tail is no longer than 256 bytes; a longer one keeps the refusal of the
// direct request, since the symbolic request would keep memory for good or
// reach some other variable (the stem itself, when the tail holds a period).
// A name that did not resolve (no tail, a tail part that is no symbol, an
// empty tail) is asked for symbolically too: the interpreter resolves and
// judges it itself.
//
// An unset compound variable fetched symbolically gives its name in upper
// case throughout (MD.ABC for md.t when t is 'abc'), where the direct fetch
// gives it as it was asked for (MD.abc); the answer of the direct form is put
// in upper case so that both ways answer alike.
#include "core/variable_pool.h"

#include <cstring>

#include "core/compound_name.h"

namespace zolka {

namespace {

// The longest resolved tail that a symbolic request on a compound name
// handles soundly in the interpreter.
constexpr size_t kSoundSymbolicTail = 256;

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

void upper_case_unset_name(ULONG rc, char* value, size_t length) {
  if ((rc & RXSHV_NEWV) == 0 || value == nullptr) return;
  for (size_t i = 0; i < length; ++i) {
    if (value[i] >= 'a' && value[i] <= 'z') value[i] = static_cast<char>(value[i] - 'a' + 'A');
  }
}

// Makes `request(name, length, direct)` on the direct form of a resolved
// compound name, or symbolically on the name as given, as the top of this
// file says.  `undo` forgets what a refused direct request left behind.
template <typename Request, typename Undo>
ULONG resolved_request(const char* name, size_t name_length, Request request, Undo undo) {
  const CompoundName compound(name, name_length);
  switch (compound.outcome()) {
    case CompoundName::Outcome::kNoStorage:
      return RXSHV_MEMFL;
    case CompoundName::Outcome::kLeftToInterpreter:
      break;
    case CompoundName::Outcome::kResolved: {
      const ULONG rc = request(compound.data(), compound.size(), true);
      if ((rc & RXSHV_BADN) == 0 || compound.tail_length() > kSoundSymbolicTail) return rc;
      undo();
      break;
    }
  }
  return request(name, name_length, false);
}

}  // namespace

ULONG pool_fetch_into(const char* name, size_t name_length, char* buffer, size_t capacity,
                      size_t* value_length) {
  std::memset(buffer, 0, capacity);
  *value_length = 0;
  auto fetch = [&](const char* asked, size_t asked_length, bool direct) {
    SHVBLOCK block = make_block(asked, asked_length, direct ? RXSHV_FETCH : RXSHV_SYFET);
    block.shvvalue.strptr = buffer;
    block.shvvalue.strlength = capacity;
    block.shvvaluelen = capacity;
    const ULONG rc = RexxVariablePool(&block);
    size_t length = block.shvvalue.strlength;
    if (length > capacity) length = capacity;
    *value_length = length;
    if (direct) upper_case_unset_name(rc, buffer, length);
    return rc;
  };
  auto clear = [&] {
    std::memset(buffer, 0, capacity);
    *value_length = 0;
  };
  return resolved_request(name, name_length, fetch, clear);
}

ULONG pool_fetch_allocated(const char* name, size_t name_length, RXSTRING* value) {
  value->strptr = nullptr;
  value->strlength = 0;
  auto fetch = [&](const char* asked, size_t asked_length, bool direct) {
    SHVBLOCK block = make_block(asked, asked_length, direct ? RXSHV_FETCH : RXSHV_SYFET);
    block.shvvalue.strptr = nullptr;
    block.shvvalue.strlength = 0;
    block.shvvaluelen = 0;
    const ULONG rc = RexxVariablePool(&block);
    *value = block.shvvalue;
    if (direct) upper_case_unset_name(rc, value->strptr, value->strlength);
    return rc;
  };
  return resolved_request(name, name_length, fetch, [&] { release_fetched(value); });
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
  auto set = [&](const char* asked, size_t asked_length, bool direct) {
    SHVBLOCK block = make_block(asked, asked_length, direct ? RXSHV_SET : RXSHV_SYSET);
    block.shvvalue.strptr = const_cast<char*>(value ? value : "");
    block.shvvalue.strlength = value_length;
    block.shvvaluelen = value_length;
    return RexxVariablePool(&block);
  };
  if (mode == SetMode::kDirect) return set(name, name_length, true);
  return resolved_request(name, name_length, set, [] {});
}

}  // namespace zolka
