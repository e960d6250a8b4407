// failure_rows.cpp: a function's failure table as the reference shows it
// (see reference.h).
#include <string>

#include "reference.h"

namespace zolka_docs {

namespace {
// Lists the failures of a function as rows of code, result line, cause and kind.
// documented_failures gathers them from the function's declaration and the package's shared
// failures: the argument count first, then two rows per argument, the missing connection, the
// function's own failures and the unknown failure. Two arguments and eleven failures of its own,
// with no connection needed, make 1 + 4 + 11 + 1 = 17 rows.
std::string result_text(const zolka::FunctionSpec& spec, int32_t code, const char* message) {
  return std::to_string(code) + " 0 0 " + spec.name + " " + message;
}

// Arguments are indexed from 0 but numbered from 1 for the reader. The index must be below
// spec.args.size().
std::string argument_label(const zolka::FunctionSpec& spec, size_t index) {
  return "argument " + std::to_string(index + 1) + " (" + spec.args[index].name + ")";
}
}  // namespace

std::vector<FailureRow> documented_failures(const zolka::FunctionSpec& spec) {
  using Kind = FailureRow::Kind;
  std::vector<FailureRow> rows;
  const zolka::FailureSpec& count = zolka::kBadArgumentCount;
  const size_t arg_count = spec.args.size();
  // Three wordings, because a function without arguments can only be given too many and a single
  // argument needs the singular.
  const std::string exactly = arg_count == 0 ? "any argument is passed"
                              : arg_count == 1
                                  ? "not exactly 1 argument"
                                  : "not exactly " + std::to_string(arg_count) + " arguments";
  rows.push_back(
      {count.code, result_text(spec, count.code, count.message), exactly, Kind::kArgumentCount});
  for (size_t i = 0; i < arg_count; ++i) {
    const zolka::ArgSpec& arg = spec.args[i];
    const int32_t omitted = zolka::null_argument_code(i);
    const int32_t empty = zolka::zero_argument_code(i);
    // The trailing i ties the row to its argument, counted from 0; rows that concern no argument
    // leave it out.
    rows.push_back({omitted, result_text(spec, omitted, arg.null_message),
                    argument_label(spec, i) + " omitted", Kind::kOmitted, i});
    rows.push_back({empty, result_text(spec, empty, arg.zero_message),
                    argument_label(spec, i) + " is the empty string", Kind::kEmpty, i});
  }
  // The row appears only where the declaration asks for a connection, so the decoders' pages do
  // not list a failure they cannot give.
  if (spec.needs_connection) {
    const zolka::FailureSpec& not_connected = zolka::kNotConnected;
    rows.push_back({not_connected.code,
                    result_text(spec, not_connected.code, not_connected.message),
                    not_connected.cause, Kind::kNotConnected});
  }
  // The function's own failures keep the order in which its declaration lists them.
  for (const zolka::FailureSpec* failure : spec.failures) {
    const zolka::FailureSpec& own = *failure;
    rows.push_back({own.code, result_text(spec, own.code, own.message), own.cause, Kind::kOwn});
  }
  const zolka::FailureSpec& unknown = zolka::kUnknownFailure;
  rows.push_back({unknown.code, result_text(spec, unknown.code, unknown.message), unknown.cause,
                  Kind::kUnknown});
  return rows;
}

}  // namespace zolka_docs
