// The stem converters keep no memory in the interpreter, however long the
// values that their tails resolve through: a long-running script (a trigger
// monitor, a get loop) calls them without end.  The heap in use is read
// before and after many converter calls in one script, after a warm-up, so
// what is measured is memory kept per call, not the interpreter's start-up.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kxic.h"
#include "records/stem_converters.h"
#include "tests/harness/rexx_host.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zolka_test {
namespace {

// Bytes of heap in use, as the allocator that serves the process counts them.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

void round_trip(const RXSTRING& stem) {
  KXMD md;
  kx_init_md(&md);
  zolka::make_stem_from_md(&md, stem);
  zolka::make_md_from_stem(&md, stem);
}

// Calls made before the heap is first read: the interpreter's tables for the
// stem's variables reach their size.
constexpr long kWarmUpCalls = 1000;

// TKEPT(stem, calls): lays a message descriptor out into the stem and reads
// it back `calls` times, after a warm-up; returns the growth of the heap in
// use over the counted calls, in bytes.
APIRET APIENTRY tkept(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 2) return 40;
  const long calls =
      std::strtol(std::string(argv[1].strptr, argv[1].strlength).c_str(), nullptr, 10);
  for (long i = 0; i < kWarmUpCalls; ++i) round_trip(argv[0]);
  const size_t before = heap_in_use();
  for (long i = 0; i < calls; ++i) round_trip(argv[0]);
  const long long grown = static_cast<long long>(heap_in_use()) - static_cast<long long>(before);
  const std::string text = std::to_string(grown);
  std::memcpy(result->strptr, text.data(), text.size());
  result->strlength = text.size();
  return 0;
}

struct LongTailCase {
  const char* label;
  const char* setup;  // REXX that gives the tail symbols their values
  const char* stem;
};

// The converters name their fields <stem>MSGID, <stem>MSG and so on, so
// MSGID and MSG are tail symbols of md.MSGID and md.MSG; the other suffixes
// stay unset.
const LongTailCase kLongTails[] = {
    {"one_part", "msgid = copies('A', 300); msg = copies('m', 300)", "md."},
    {"two_parts", "x = copies('x', 200); msgid = copies('y', 200)", "md.x."},
};

constexpr long kCalls = 20000;
// Far below a byte a call: what the interpreter's own tables may still grow
// by once.  Memory kept for good is hundreds of bytes a call.
constexpr long long kAllowedGrowth = 64 * 1024;

TEST(ConverterMemory, LongTailValuesKeepNothing) {
  static std::once_flag once;
  std::call_once(once, [] { RexxRegisterFunctionExe("TKEPT", tkept); });
  for (const LongTailCase& c : kLongTails) {
    SCOPED_TRACE(c.label);
    ScriptRun run = run_rexx(std::string(c.setup) + "\nreturn TKEPT('" + c.stem + "', " +
                             std::to_string(kCalls) + ")\n");
    ASSERT_EQ(run.start_rc, 0) << run.result;
    const long long grown = std::strtoll(run.result.c_str(), nullptr, 10);
    EXPECT_LT(grown, kAllowedGrowth) << grown << " bytes kept over " << kCalls << " calls";
  }
}

}  // namespace
}  // namespace zolka_test
