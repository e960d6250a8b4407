// stem_output.h: the decoders' link to the calling script: the message they
// read from a data stem, and the output stem they write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/rexx_api.h"
#include "decoders/decoder_output.h"

namespace zolka {

// The message in a data stem: the claimed length from tail 0 and the bytes
// of tail 1.  The interpreter hands the bytes over in storage of its own,
// which belongs to this object and is released when it goes.
class FetchedMessage {
 public:
  explicit FetchedMessage(const RXSTRING& stem);
  ~FetchedMessage();
  FetchedMessage(const FetchedMessage&) = delete;
  FetchedMessage& operator=(const FetchedMessage&) = delete;

  int32_t claimed_length() const { return static_cast<int32_t>(claimed_length_); }
  const char* bytes() const { return value_.strptr; }
  size_t real_length() const { return value_.strptr ? value_.strlength : 0; }

 private:
  uint32_t claimed_length_ = 0;
  RXSTRING value_;
};

// Sets the variables of a script's output stem: the stem name as the script
// passed it, followed directly by each suffix.  Names of any length.
class StemOutput final : public DecoderOutput {
 public:
  // How each set is traced: through put_var's own lines (category PV), or
  // with one "rc ... ->value<- ..." line in the decoder's category.
  enum class SetTrace { kPutVar, kDecoderLine };

  StemOutput(const RXSTRING& stem, const char* category, SetTrace set_trace)
      : stem_(stem), category_(category), set_trace_(set_trace) {}

  void set(const char* suffix, std::string_view value) override;
  void set_secret(const char* suffix, std::string_view value) override;
  bool trace_on() override;
  void trace(std::string_view line) override;

  const RXSTRING& stem() const { return stem_; }

 private:
  void write(const char* suffix, std::string_view value, bool secret);

  const RXSTRING& stem_;
  const char* category_;
  SetTrace set_trace_;
};

}  // namespace zolka
