// stem_output.cpp: writing an output stem for the decoders (see
// stem_output.h).
#include "decoders/stem_output.h"

#include <cstring>

#include "core/trace.h"
#include "core/var_name.h"
#include "core/variable_pool.h"
#include "core/variables.h"

namespace zolka {

void StemOutput::set(const char* suffix, std::string_view value) {
  write(suffix, value, false);
}

void StemOutput::set_secret(const char* suffix, std::string_view value) {
  write(suffix, value, true);
}

void StemOutput::write(const char* suffix, std::string_view value, bool secret) {
  VarName name(stem_, suffix);
  if (set_trace_ == SetTrace::kPutVar) {
    if (!name.ok()) return;
    if (secret) {
      put_var_secret(name.c_str(), name.size(), value.data(), value.size());
    } else {
      put_var(name.c_str(), name.size(), value.data(), value.size());
    }
    return;
  }
  // A name whose storage could not be had is refused like a failed set.
  const ULONG rc =
      name.ok() ? pool_set(name.c_str(), name.size(), value.data(), value.size()) : RXSHV_MEMFL;
  TraceLine line(category_);
  if (!line.on()) return;
  const void* nul = value.empty() ? nullptr : std::memchr(value.data(), '\0', value.size());
  const size_t shown =
      nul ? static_cast<size_t>(static_cast<const char*>(nul) - value.data()) : value.size();
  line << "rc " << static_cast<unsigned long>(rc) << " ";
  line.bytes(name.c_str(), name.size());
  line << " ->";
  if (secret) {
    line << kSecretShown << "<- 0/";
  } else {
    line.bytes(value.data(), shown);
    line << "<- " << static_cast<unsigned long>(shown) << "/";
  }
  line << static_cast<unsigned long>(value.size());
}

bool StemOutput::trace_on() {
  return istraceon(category_) != 0;
}

void StemOutput::trace(std::string_view line) {
  trace_write_line(line);
}

}  // namespace zolka
