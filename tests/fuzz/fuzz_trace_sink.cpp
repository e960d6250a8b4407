// fuzz_trace_sink.cpp: the trace sink (core/trace.h) of the decoder fuzz
// targets, which run the package's decoders without an interpreter.  A line
// is wanted when the input's switch says so (fuzz_output.h); it is then read
// to its last byte and dropped, so a trace line that reaches outside the
// message is caught.
#include <string_view>

#include "core/trace.h"
#include "tests/fuzz/fuzz_output.h"

namespace zolka_fuzz {
bool tracing = false;
unsigned trace_checksum = 0;
}  // namespace zolka_fuzz

bool zolka::trace_wanted(const char*) {
  return zolka_fuzz::tracing;
}

void zolka::trace_write(std::string_view line) {
  zolka_fuzz::trace_checksum += zolka_fuzz::FuzzOutput::touch(line);
}
