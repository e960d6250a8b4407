// message_context.cpp: message identifiers and put context.
#include "engine/message_context.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/names.h"
#include "engine/process_identity.h"

namespace kxqm {

namespace {

// Fills in the identifier and context fields of message descriptors, and turns a put date and time
// back into milliseconds. Identifiers come from one process-wide IdSource, whose mutex guards pid,
// nonce and counter together. The identity and origin setters write separate groups of fields, so
// one can be set without disturbing the other, while clear_context covers both. Times are written
// as UTC digits, the form put_time_ms reads.
struct IdSource {
  std::mutex mutex;
  pid_t pid = -1;
  std::uint64_t nonce = 0;
  std::uint64_t counter = 0;
};

// Highest byte first whatever the machine's byte order, so identifiers with the same nonce sort
// bytewise by counter; 258 ends in the bytes 1, 2.
void put_u64(KXBYTE* out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<KXBYTE>(v & 0xff);
    v >>= 8;
  }
}

}  // namespace

void new_message_id(KXBYTE out[24]) {
  static IdSource source;
  std::uint64_t nonce;
  std::uint64_t count;
  {
    std::lock_guard<std::mutex> lock(source.mutex);
    // A forked child inherits the parent's nonce and counter; comparing pids on each call keeps
    // the two from continuing the same sequence.
    if (source.pid != getpid()) {
      // New process (or a forked child): new random prefix.
      source.pid = getpid();
      // A failed or short read falls back to the monotonic clock mixed with the pid.
      if (getrandom(&source.nonce, sizeof source.nonce, 0) != sizeof source.nonce)
        source.nonce = static_cast<std::uint64_t>(
                           std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       static_cast<std::uint64_t>(source.pid);
      source.counter =
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
    }
    nonce = source.nonce;
    // Incremented under the lock, so no two threads take the same count.
    count = ++source.counter;
  }
  // Layout: 4 bytes of tag, 8 of nonce, 4 of zero, 8 of counter, filling all 24.
  std::memcpy(out, "KXMI", 4);
  put_u64(out + 4, nonce);
  std::memset(out + 12, 0, 4);
  put_u64(out + 16, count);
}

void set_identity_context(KXMD* md) {
  pad_into_field(md->UserIdentifier, sizeof md->UserIdentifier, user_name());
  std::memset(md->AccountingToken, 0, sizeof md->AccountingToken);
  std::memset(md->ApplIdentityData, ' ', sizeof md->ApplIdentityData);
}

void set_origin_context(KXMD* md) {
  md->PutApplType = KXAT_DEFAULT;
  pad_into_field(md->PutApplName, sizeof md->PutApplName, program_name());
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the second, cut to hundredths: .789 gives 78, stored below as '7' and '8'.
  auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 /
      10;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char date[16];
  char time[16];
  std::strftime(date, sizeof date, "%Y%m%d", &tm);
  std::strftime(time, sizeof time, "%H%M%S", &tm);
  // strftime ends its text with a NUL; copying exactly 8 and 6 characters keeps it out of the
  // fixed fields.
  std::memcpy(md->PutDate, date, 8);
  std::memcpy(md->PutTime, time, 6);
  md->PutTime[6] = static_cast<char>('0' + hundredths / 10);
  md->PutTime[7] = static_cast<char>('0' + hundredths % 10);
  std::memset(md->ApplOriginData, ' ', sizeof md->ApplOriginData);
}

void clear_context(KXMD* md) {
  std::memset(md->UserIdentifier, ' ', sizeof md->UserIdentifier);
  std::memset(md->AccountingToken, 0, sizeof md->AccountingToken);
  std::memset(md->ApplIdentityData, ' ', sizeof md->ApplIdentityData);
  md->PutApplType = KXAT_NO_CONTEXT;
  std::memset(md->PutApplName, ' ', sizeof md->PutApplName);
  // A blank date makes put_time_ms return 0 for a cleared descriptor.
  std::memset(md->PutDate, ' ', sizeof md->PutDate);
  std::memset(md->PutTime, ' ', sizeof md->PutTime);
  std::memset(md->ApplOriginData, ' ', sizeof md->ApplOriginData);
}

void copy_context(const KXMD& from, KXMD* to, bool identity_only) {
  std::memcpy(to->UserIdentifier, from.UserIdentifier, sizeof to->UserIdentifier);
  std::memcpy(to->AccountingToken, from.AccountingToken, sizeof to->AccountingToken);
  std::memcpy(to->ApplIdentityData, from.ApplIdentityData, sizeof to->ApplIdentityData);
  // The target's origin fields keep what they held.
  if (identity_only) return;
  to->PutApplType = from.PutApplType;
  std::memcpy(to->PutApplName, from.PutApplName, sizeof to->PutApplName);
  std::memcpy(to->PutDate, from.PutDate, sizeof to->PutDate);
  std::memcpy(to->PutTime, from.PutTime, sizeof to->PutTime);
  std::memcpy(to->ApplOriginData, from.ApplOriginData, sizeof to->ApplOriginData);
}

// Treats date and time as one run of 16 digits: "19700101" with "00000150" is one second and 50
// hundredths, giving 1500. A blank or other non-digit gives 0.
std::int64_t put_time_ms(const KXMD& md) {
  int digits[16];
  for (int i = 0; i < 16; ++i) {
    const char c = i < 8 ? md.PutDate[i] : md.PutTime[i - 8];
    if (c < '0' || c > '9') return 0;
    digits[i] = c - '0';
  }
  auto number = [&](int at, int width) {
    int v = 0;
    for (int i = at; i < at + width; ++i) v = v * 10 + digits[i];
    return v;
  };
  std::tm tm{};
  tm.tm_year = number(0, 4) - 1900;
  tm.tm_mon = number(4, 2) - 1;
  tm.tm_mday = number(6, 2);
  tm.tm_hour = number(8, 2);
  tm.tm_min = number(10, 2);
  tm.tm_sec = number(12, 2);
  // timegm reads the fields as UTC, matching gmtime_r in set_origin_context; mktime would apply
  // the local time zone.
  const std::time_t seconds = timegm(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return 0;
  return static_cast<std::int64_t>(seconds) * 1000 + number(14, 2) * 10;
}

}  // namespace kxqm
