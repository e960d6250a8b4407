// stem_output.cpp: writing an output stem for the decoders (see
// stem_output.h).
#include "decoders/stem_output.h"

#include "core/var_name.h"
#include "core/variables.h"

namespace zolka {

void StemOutput::set(const char* suffix, std::string_view value) {
  write(suffix, value, false);
}

void StemOutput::set_secret(const char* suffix, std::string_view value) {
  write(suffix, value, true);
}

void StemOutput::write(const char* suffix, std::string_view value, bool secret) {
  // This mode hands over stem and suffix separately and passes secret as a flag; the other joins
  // the name first and picks one of two calls.
  if (set_trace_ == SetTrace::kDecoderLine) {
    set_stem_variable(category_, stem_, suffix, value.data(), value.size(), secret);
    return;
  }
  VarName name(stem_, suffix);
  // When the name is not ok the variable is not set, and the caller is not told, since set()
  // returns nothing.
  if (!name.ok()) return;
  if (secret) {
    put_var_secret(name.c_str(), name.size(), value.data(), value.size());
  } else {
    put_var(name.c_str(), name.size(), value.data(), value.size());
  }
}

}  // namespace zolka
