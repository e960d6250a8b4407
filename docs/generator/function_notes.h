// function_notes.h: what the reference says about each REXX function beyond
// its declaration: a summary, how its result reads, what a decoder's output
// stem receives, further details, and an example with what it prints.  The examples are run by the
// reference tests against a queue manager DEMO.QM with an empty local queue DEMO.QUEUE, so their
// printed lines are the package's real answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/frame.h"

namespace zolka_docs {

// What the stem of a decoder's kFieldsOut argument receives.
enum class FieldsStem : uint8_t {
  kNone,
  kHeader,   // the fields of a dead-letter or transmission-queue header
  kEvent,    // the fields of an event message
  kTrigger,  // the fields of a trigger message or trigger data
};

struct FunctionNotes {
  const char* name;
  const char* summary;  // one paragraph
  const char* result;   // how the result line reads when the function did its work
  FieldsStem fields;    // for a decoder: what its output stem receives
  const char* details;  // further paragraphs, may be empty
  const char* example;  // REXX lines, run after the package is loaded
  const char* output;   // the lines the example prints, in order
};

// The notes of a function of the package's table (package/function_table.h).
// A function without notes stops the generator with a message naming it.
const FunctionNotes& notes_of(const zolka::FunctionSpec& function);

}  // namespace zolka_docs
