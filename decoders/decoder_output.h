// decoder_output.h: where the decoders' results go, and how they say that
// a message cannot be decoded.
//
// The decoders are pure routines: bytes in, output variables or a failure
// out.  They set variables and write trace lines only through a
// DecoderOutput, so the same routine serves a script's stem (stem_output.h)
// and the fuzz targets, which run without an interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure_spec.h"

namespace zolka {

class DecoderOutput {
 public:
  // Sets the output variable named by the output stem followed by `suffix`.
  virtual void set(const char* suffix, std::string_view value) = 0;
  // The same for a secret (a password): no trace line may show the value.
  virtual void set_secret(const char* suffix, std::string_view value) = 0;
  // Whether a trace line of the decoder's category is wanted; asked right
  // before each line is written.
  virtual bool trace_on() = 0;
  // Writes one whole trace line (the line end is added by the output).
  virtual void trace(std::string_view line) = 0;

 protected:
  ~DecoderOutput() = default;
};

// Sets nothing and traces nothing: for checking a whole message before the
// first variable is written.
class SilentOutput final : public DecoderOutput {
 public:
  void set(const char*, std::string_view) override {}
  void set_secret(const char*, std::string_view) override {}
  bool trace_on() override { return false; }
  void trace(std::string_view) override {}
};

// One trace line of a decoder, collected piece by piece and written whole
// when it goes out of scope; nothing is built when tracing is off.
class DecoderTrace {
 public:
  explicit DecoderTrace(DecoderOutput& out) : out_(out), on_(out.trace_on()) {}
  ~DecoderTrace() {
    if (on_) out_.trace(line_);
  }
  DecoderTrace(const DecoderTrace&) = delete;
  DecoderTrace& operator=(const DecoderTrace&) = delete;

  bool on() const { return on_; }
  DecoderTrace& operator<<(std::string_view text);
  DecoderTrace& operator<<(const char* text) { return *this << std::string_view(text); }
  DecoderTrace& operator<<(long value);
  DecoderTrace& operator<<(int value) { return *this << static_cast<long>(value); }
  DecoderTrace& operator<<(unsigned long value);
  DecoderTrace& operator<<(unsigned value) { return *this << static_cast<unsigned long>(value); }
  // Text as far as `length` and a first NUL allow.
  DecoderTrace& text_until_nul(std::string_view text);

 private:
  DecoderOutput& out_;
  bool on_;
  std::string line_;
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
