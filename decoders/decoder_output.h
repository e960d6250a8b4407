// decoder_output.h: where the decoders' results go, and how they say that
// a message cannot be decoded.
//
// The decoders are pure routines: bytes in, output variables or a failure
// out.  They set variables only through a DecoderOutput, so the same routine
// serves a script's stem (stem_output.h) and the fuzz targets, which run
// without an interpreter; their trace lines go through the trace sink
// (core/trace.h) in the category the output names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/failure_spec.h"
#include "core/trace.h"

namespace zolka {

class DecoderOutput {
 public:
  // Sets the output variable named by the output stem followed by `suffix`.
  virtual void set(const char* suffix, std::string_view value) = 0;
  // The same for a secret (a password): no trace line may show the value.
  virtual void set_secret(const char* suffix, std::string_view value) = 0;

  // A trace line of the decoder's category (that of the function it works
  // for); an output without a category traces nothing.
  TraceLine trace() const {
    if (category_ == nullptr) return TraceLine(TraceLine::AlreadyTested{}, false);
    return TraceLine(category_);
  }

 protected:
  explicit DecoderOutput(const char* category) : category_(category) {}
  ~DecoderOutput() = default;

 private:
  const char* category_;
};

// Sets nothing and traces nothing: for checking a whole message before the
// first variable is written.
class SilentOutput final : public DecoderOutput {
 public:
  SilentOutput() : DecoderOutput(nullptr) {}
  void set(const char*, std::string_view) override {}
  void set_secret(const char*, std::string_view) override {}
};

// The failure that ends a decoder's checks: one of the rows the decoders
// declare, and the numbers its text shows.  No row means none.
struct DecodeFailure {
  const FailureSpec* spec = nullptr;
  unsigned long numbers[kMaxFailureNumbers] = {};

  bool failed() const { return spec != nullptr; }
  // Records the first failure only; later ones are ignored.
  void set(const FailureSpec& failure, unsigned long first = 0, unsigned long second = 0);
};

}  // namespace zolka
