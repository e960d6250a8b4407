// reference.h: the reference pages of the package, written from the tables
// the package and the queue manager work from.
//
// Every page is built in memory from those tables and from the few texts
// that exist only for readers (function_notes.h, the trace categories, the
// families of constants); zolka_docgen writes them to docs/reference, and a
// test writes them again and compares, so the committed pages always say
// what the code does.  The tests that hold the pages to the behaviour read
// the same rows (documented_failures, trace_categories, function_notes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"

namespace zolka_docs {

struct Page {
  std::string path;  // relative to the reference directory
  std::string text;
};

// Every page, in a fixed order.
std::vector<Page> reference_pages();

// One row of a function's failure table: the return code, the exact result
// text (a format when it shows numbers: each "%lu" is one), and its cause.
// Rows come in the order the function checks: the argument count, each
// argument omitted and empty, the connection, the function's own, and -99.
struct FailureRow {
  int32_t code;
  std::string text;
  std::string cause;
  enum class Kind { kArgumentCount, kOmitted, kEmpty, kNotConnected, kOwn, kUnknown } kind;
  size_t argument = 0;  // for kOmitted and kEmpty: which argument (0-based)
};
std::vector<FailureRow> documented_failures(const zolka::FunctionSpec& spec);

// A trace category and the lines it switches on.
struct TraceCategory {
  const char* name;
  const char* lines;
};
std::span<const TraceCategory> trace_categories();

// The meaning of a reason code, by its constant name; nullptr when the
// queue manager never returns it.
const char* reason_meaning(std::string_view name);
// Every reason-code name that has a meaning.
std::vector<std::string> reason_codes_with_meaning();

// The pages, one by one (each in its own file).
Page index_page();
Page results_page();
std::vector<Page> function_pages();
Page stems_page();
Page trace_page();
Page constants_page();
Page queue_manager_page();

// The link from a page in functions/ or the top to a function's page.
std::string function_link(std::string_view name, bool from_functions_directory);

}  // namespace zolka_docs
