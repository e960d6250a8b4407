// record_access.h: test helpers that build a record through TMAKE and read
// the bytes back as the record type.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kxic.h"
#include "tests/records/record_fixtures.h"

namespace zolka_test {

// Runs `setup`, then TMAKE(kind, stem_expression), and returns the record.
template <typename Record>
Record made_from(const char* kind, const std::string& setup, const std::string& stem_expression) {
  ScriptRun run = run_records(setup + "\nrec = TMAKE('" + kind + "', " + stem_expression + ")\n");
  Record record;
  std::memset(&record, 0, sizeof record);
  EXPECT_EQ(run.start_rc, 0) << setup;
  const std::string bytes = run.var("REC");
  EXPECT_EQ(bytes.size(), sizeof record) << setup;
  if (bytes.size() == sizeof record) std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

// A fixed-width field as a string of exactly its bytes.
template <size_t N, typename Char>
std::string field(const Char (&data)[N]) {
  return std::string(reinterpret_cast<const char*>(data), N);
}

// `text` followed by NUL bytes up to `width`.
inline std::string padded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

}  // namespace zolka_test
