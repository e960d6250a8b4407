// message_checks.h: the first checks of every decoder that reads a message
// from a data stem (claimed length in tail 0, bytes in tail 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoders/decoder_output.h"
#include "decoders/message_view.h"

namespace zolka {

// The first failures of every decoder that reads a data stem, in the order
// they are checked.
inline constexpr FailureSpec kNoInputData = {-6, "No input data",
                                             "the input stem's 0 variable holds 0 (or no number)"};
inline constexpr FailureSpec kZeroInputData = {-7, "Zero input data",
                                               "the input stem's 1 variable is empty"};
inline constexpr FailureSpec kCannotLocateHeader = {
    -8, "Cannot locate Header", "the input stem's 0 variable claims 3 bytes or fewer"};
inline constexpr FailureSpec kCannotFindHeader = {
    -9, "Cannot find Header", "the input stem's 1 variable holds 3 bytes or fewer"};

// The four failures above, in this order: the claimed length is 0; the
// bytes are empty; the claimed length is at most 3 (a negative one
// included); the bytes are at most 3 long.  On success *message holds the usable bytes:
// the claimed length capped by the real one, so at least 4.
bool check_message_input(int32_t claimed_length, const char* bytes, size_t real_length,
                         MessageView* message, DecodeFailure* failure);

// Copies the first four bytes of a message into a zeroed five-byte field,
// stopping early at a NUL, as structure identifiers are compared.
void copy_identifier(const char* bytes, size_t available, char (&identifier)[5]);

}  // namespace zolka
