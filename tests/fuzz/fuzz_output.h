// fuzz_output.h: what the fuzz targets hand the decoders in place of a
// script's stem.  Every value is read through to its last byte (and every
// trace line, by the targets' trace sink, fuzz_trace_sink.cpp), so a decoder
// that points outside the message is caught by the address sanitizer; the
// counts let a target check the decoder's promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "decoders/decoder_output.h"

namespace zolka_fuzz {

// Whether the decoders' trace lines are wanted, for the input being run.
extern bool tracing;

class FuzzOutput final : public zolka::DecoderOutput {
 public:
  explicit FuzzOutput(bool trace) : DecoderOutput("FUZZ") { tracing = trace; }

  void set(const char* suffix, std::string_view value) override {
    ++sets;
    checksum += touch(std::string_view(suffix, std::strlen(suffix)));
    checksum += touch(value);
    if (std::strcmp(suffix, "ZLIST") == 0) {
      zlist_length = value.size();
      zlist_words = count_words(value);
    }
  }
  void set_secret(const char* suffix, std::string_view value) override { set(suffix, value); }

  size_t sets = 0;
  size_t zlist_length = 0;
  size_t zlist_words = 0;
  unsigned checksum = 0;

  static unsigned touch(std::string_view bytes) {
    unsigned sum = 0;
    for (unsigned char c : bytes) sum += c;
    return sum;
  }

 private:
  static size_t count_words(std::string_view text) {
    size_t words = 0;
    bool in_word = false;
    for (char c : text) {
      if (c != ' ' && !in_word) ++words;
      in_word = c != ' ';
    }
    return words;
  }
};

// Stops the run with a message: libFuzzer reports it as a crash.
[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// A fuzz input: one byte of switches, the claimed length (four bytes,
// little-endian), then the message.  The message is copied into storage of
// exactly its size, so a read one byte past it is caught.
struct FuzzInput {
  uint8_t switches = 0;
  int32_t claimed_length = 0;
  char* message = nullptr;
  size_t length = 0;

  bool parse(const uint8_t* data, size_t size) {
    if (size < 5) return false;
    switches = data[0];
    uint32_t claimed = 0;
    for (int i = 0; i < 4; ++i) claimed |= static_cast<uint32_t>(data[1 + i]) << (8 * i);
    claimed_length = static_cast<int32_t>(claimed);
    length = size - 5;
    message = static_cast<char*>(std::malloc(length ? length : 1));
    if (length) std::memcpy(message, data + 5, length);
    return true;
  }
  ~FuzzInput() { std::free(message); }
};

}  // namespace zolka_fuzz
