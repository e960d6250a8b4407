// message_checks.cpp: the common input checks of the decoders (see
// message_checks.h).
#include "decoders/message_checks.h"

#include <cstring>

namespace zolka {

bool check_message_input(int32_t claimed_length, const char* bytes, size_t real_length,
                         MessageView* message, DecodeFailure* failure) {
  if (claimed_length == 0) {
    failure->set(kNoInputData);
  } else if (bytes == nullptr || real_length == 0) {
    failure->set(kZeroInputData);
  } else if (claimed_length <= 3) {
    // A negative claim also ends here, since -1 is below 3, so the unsigned reading in
    // usable_length() never turns it into a huge length on this path.
    failure->set(kCannotLocateHeader);
  } else if (real_length <= 3) {
    failure->set(kCannotFindHeader);
  }
  if (failure->failed()) return false;
  message->bytes = bytes;
  message->length = usable_length(claimed_length, real_length);
  return true;
}

void copy_identifier(const char* bytes, size_t available, char (&identifier)[5]) {
  std::memset(identifier, 0, sizeof identifier);
  // The bound is tested before the byte is read, so available may be 0. The fifth byte stays NUL,
  // which lets callers use strcmp().
  for (size_t i = 0; i < 4 && i < available && bytes[i] != '\0'; ++i) identifier[i] = bytes[i];
}

}  // namespace zolka
