// trace_stream.h: the package's trace sink (trace.h): the trace test on the
// script's ZOLKATRACE and the trace stream on standard output.
#pragma once

namespace zolka {

// 1 when a line of `category` is to be written, else 0: ZOLKATRACE holds
// the category as a substring, or a "*".
int istraceon(const char* category);

}  // namespace zolka
