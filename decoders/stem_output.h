// stem_output.h: the decoders' link to the calling script: the output stem
// they write.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/frame.h"
#include "core/rexx_api.h"
#include "decoders/decoder_output.h"

namespace zolka {

// Sets the variables of a script's output stem: the stem name as the script
// passed it, followed directly by each suffix.  Names of any length.
class StemOutput final : public DecoderOutput {
 public:
  // How each set is traced: through put_var's own lines (category PV), or
  // with one "rc ... ->value<- ..." line in the decoder's category.
  enum class SetTrace { kPutVar, kDecoderLine };

  // The output stem of the function `call` runs: its argument `index`,
  // traced in the function's category.
  StemOutput(const Call& call, size_t index, SetTrace set_trace)
      : DecoderOutput(call.spec().category),
        stem_(call.arg(index)),
        category_(call.spec().category),
        set_trace_(set_trace) {}

  void set(const char* suffix, std::string_view value) override;
  void set_secret(const char* suffix, std::string_view value) override;

 private:
  void write(const char* suffix, std::string_view value, bool secret);

  const RXSTRING& stem_;
  const char* category_;
  SetTrace set_trace_;
};

}  // namespace zolka
