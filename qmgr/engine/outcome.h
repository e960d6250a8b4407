// outcome.h: the completion and reason code pair every call ends with.
#pragma once

#include "kxic.h"
#include "store/store.h"

namespace kxqm {

struct Outcome {
  KXLONG cc = KXCC_OK;
  KXLONG reason = KXRC_NONE;

  static Outcome ok() { return {}; }
  static Outcome fail(KXLONG reason) { return {KXCC_FAILED, reason}; }
  static Outcome warn(KXLONG reason) { return {KXCC_WARNING, reason}; }
  bool failed() const { return cc == KXCC_FAILED; }
};

// The reason code for a storage failure; not_found is the reason to give
// when the object the call works on has disappeared.
inline KXLONG reason_for(StoreStatus s, KXLONG not_found) {
  switch (s) {
    case StoreStatus::kOk:
      return KXRC_NONE;
    case StoreStatus::kNotFound:
      return not_found;
    case StoreStatus::kPutInhibited:
      return KXRC_PUT_INHIBITED;
    case StoreStatus::kGetInhibited:
      return KXRC_GET_INHIBITED;
    case StoreStatus::kQueueFull:
      return KXRC_Q_FULL;
    case StoreStatus::kTooBig:
      return KXRC_MSG_TOO_BIG_FOR_Q;
    case StoreStatus::kInUse:
      return KXRC_OBJECT_IN_USE;
    case StoreStatus::kNotEmpty:
      return KXRC_Q_NOT_EMPTY;
    case StoreStatus::kNoMessage:
      return KXRC_NO_MSG_AVAILABLE;
    case StoreStatus::kTruncated:
      return KXRC_TRUNCATED_MSG_FAILED;
    case StoreStatus::kNoSpace:
      return KXRC_Q_SPACE_NOT_AVAILABLE;
    case StoreStatus::kDamaged:
      return KXRC_OBJECT_DAMAGED;
    case StoreStatus::kAlreadyExists:
      return KXRC_OBJECT_ALREADY_EXISTS;
    case StoreStatus::kConnectionBroken:
      return KXRC_CONNECTION_BROKEN;
    case StoreStatus::kNotAuthorized:
      return KXRC_NOT_AUTHORIZED;
    case StoreStatus::kBusy:
    case StoreStatus::kFailed:
      break;
  }
  return KXRC_RESOURCE_PROBLEM;
}

}  // namespace kxqm
