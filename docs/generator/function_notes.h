// function_notes.h: what the reference says about each REXX function beyond
// its declaration: a summary, how its result reads, which arguments are
// stems and how they are used, further details, and an example with what it
// prints.  The examples are run by the reference tests against a queue
// manager DEMO.QM with an empty local queue DEMO.QUEUE, so their printed
// lines are the package's real answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/frame.h"
#include "records/record_layout.h"

namespace zolka_docs {

enum class StemRole : uint8_t {
  kRecordIn,    // a control record built from the stem (layout)
  kRecordOut,   // a control record laid out into the stem (layout)
  kMessageIn,   // a data stem read: 0 the length, 1 the bytes
  kMessageOut,  // a data stem: 0 the buffer size in, the length out; 1 the bytes out
  kHeaderOut,   // the fields of a dead-letter or transmission-queue header
  kEventOut,    // the fields of an event message
  kTriggerOut,  // the fields of a trigger message or trigger data
};

struct StemUse {
  size_t argument;  // 0-based
  StemRole role;
  const zolka::RecordLayout* layout = nullptr;  // kRecordIn, kRecordOut
};

struct FunctionNotes {
  const char* name;
  const char* summary;  // one paragraph
  const char* result;   // how the result line reads when the function did its work
  std::span<const StemUse> stems;
  const char* details;  // further paragraphs, may be empty
  const char* example;  // REXX lines, run after the package is loaded
  const char* output;   // the lines the example prints, in order
};

// The notes of a function of the package's table (package/function_table.h).
// A function without notes stops the generator with a message naming it.
const FunctionNotes& notes_of(const zolka::FunctionSpec& function);

}  // namespace zolka_docs
