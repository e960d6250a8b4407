// compound_name.h: a compound variable name resolved as a script resolves it.
//
// The package names a script's variables the way the script writes them:
// stem 'md.' field MSGID is md.MSGID, the variable whose tail is the value of
// MSGID when the script has set it.  The interpreter resolves such a name
// itself when asked symbolically, but its symbolic requests on compound names
// misbehave once the tail is long: with more than 256 bytes of substituted
// values every request keeps that much memory and more for good, and a long
// tail written out in the name overruns a buffer of the interpreter.
// Requests on simple symbols and direct requests do neither.
//
// So a compound name is resolved here and the caller makes a direct request
// on the result.  The stem is put in upper case; the tail's parts, between
// its periods, each become: the value of a simple symbol, fetched with a
// symbolic request on that symbol alone (its name in upper case when it is
// unset); a constant symbol (it begins with a digit) in upper case; an
// empty part stays empty.
//
// The stem is not judged here: the direct request refuses a stem that the
// interpreter refuses (it takes one that begins with a digit, or an empty
// one, as its symbolic requests do).  Left unresolved, for the interpreter to
// judge with a symbolic request, are: a name with no tail (a simple symbol,
// a stem), a tail part that the interpreter refuses as a symbol, a tail that
// resolves to nothing (its direct form would be the stem's name).
#pragma once

#include <cstddef>

#include "core/rexx_api.h"
#include "core/var_name.h"

namespace zolka {

class CompoundName {
 public:
  enum class Outcome {
    kResolved,           // data()/size() hold the name for a direct request
    kLeftToInterpreter,  // for a symbolic request on the name as given
    kNoStorage,          // the resolved name would not fit in any storage to be had
  };

  // Resolves `length` bytes of `name` against the calling script's variables.
  CompoundName(const char* name, size_t length);
  ~CompoundName();
  CompoundName(const CompoundName&) = delete;
  CompoundName& operator=(const CompoundName&) = delete;

  Outcome outcome() const { return outcome_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  // The length of the resolved tail (after the stem's period).
  size_t tail_length() const { return size_ - stem_length_; }

 private:
  Outcome resolve(const char* name, size_t length);
  bool append(const char* text, size_t length);
  bool append_upper(const char* text, size_t length);
  // Appends the value the interpreter gives the simple symbol `symbol`:
  // kResolved when it did, kLeftToInterpreter when the interpreter refused
  // the symbol, kNoStorage when the value would not fit.
  Outcome append_symbol_value(const char* symbol, size_t length);

  char inline_[kBufferSize];
  char* data_ = inline_;
  char* heap_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = sizeof inline_;
  size_t stem_length_ = 0;
  Outcome outcome_;
};

}  // namespace zolka
