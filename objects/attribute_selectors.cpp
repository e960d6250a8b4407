// attribute_selectors.cpp: the selector ranges and character lengths.  The
// lengths of fixed length are the client interface's own
// (kx_char_attributes.def), which the queue manager sizes its values with.
#include "objects/attribute_selectors.h"

#include "kxic.h"

namespace zolka {

namespace {
struct Range {
  int32_t first;
  int32_t last;
};

// Ranges an inquiry accepts, bounded by the last selector in use.
constexpr Range kInquiryRanges[] = {
    {KXIA_FIRST, KXIA_LAST_USED},     {KXIACF_FIRST, KXIACF_LAST_USED},
    {KXIACH_FIRST, KXIACH_LAST_USED}, {KXCA_FIRST, KXCA_LAST_USED},
    {KXCACF_FIRST, KXCACF_LAST_USED}, {KXCACH_FIRST, KXCACH_LAST_USED},
};

// Lists of names and free texts have no fixed length: their values get the
// longest buffer.
constexpr int32_t kUnboundedCharAttributes[] = {
    KXCA_NAMES,
    KXCACF_Q_NAMES,
    KXCACF_PROCESS_NAMES,
    KXCACF_ESCAPE_TEXT,
    KXCACF_LOCAL_Q_NAMES,
    KXCACF_MODEL_Q_NAMES,
    KXCACF_ALIAS_Q_NAMES,
    KXCACF_REMOTE_Q_NAMES,
    KXCACF_SENDER_CHANNEL_NAMES,
    KXCACF_SERVER_CHANNEL_NAMES,
    KXCACF_REQUESTER_CHANNEL_NAMES,
    KXCACF_RECEIVER_CHANNEL_NAMES,
    KXCACF_AUX_ERROR_DATA_STR_1,
    KXCACF_AUX_ERROR_DATA_STR_2,
    KXCACF_AUX_ERROR_DATA_STR_3,
    KXCACH_CHANNEL_NAMES,
};
}  // namespace

bool is_inquirable_selector(int32_t selector) {
  for (const Range& range : kInquiryRanges) {
    if (selector >= range.first && selector <= range.last) return true;
  }
  return false;
}

bool is_settable_selector(int32_t selector) {
  return selector >= KXIA_FIRST && selector <= KXCA_LAST;
}

int32_t char_attribute_length(int32_t selector) {
  switch (selector) {
#define KX_CHAR_ATTRIBUTE(attribute, length) \
  case attribute:                            \
    return length;
#include "kx_char_attributes.def"
#undef KX_CHAR_ATTRIBUTE
    default:
      break;
  }
  for (int32_t unbounded : kUnboundedCharAttributes) {
    if (unbounded == selector) return kLongestCharAttribute;
  }
  return 0;
}

}  // namespace zolka
