// attribute_selectors.cpp: the selector ranges and character lengths.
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

struct CharLength {
  int32_t selector;
  int32_t length;
};

// Lengths of the character attributes; lists of names and free texts get
// the longest buffer.
constexpr CharLength kCharLengths[] = {
    {KXCA_APPL_ID, 256},
    {KXCA_BASE_Q_NAME, 48},
    {KXCA_COMMAND_INPUT_Q_NAME, 48},
    {KXCA_CREATION_DATE, 12},
    {KXCA_CREATION_TIME, 8},
    {KXCA_DEAD_LETTER_Q_NAME, 48},
    {KXCA_ENV_DATA, 128},
    {KXCA_INITIATION_Q_NAME, 48},
    {KXCA_PROCESS_DESC, 64},
    {KXCA_PROCESS_NAME, 48},
    {KXCA_Q_DESC, 64},
    {KXCA_Q_MGR_DESC, 64},
    {KXCA_Q_MGR_NAME, 48},
    {KXCA_Q_NAME, 48},
    {KXCA_REMOTE_Q_MGR_NAME, 48},
    {KXCA_REMOTE_Q_NAME, 48},
    {KXCA_BACKOUT_REQ_Q_NAME, 48},
    {KXCA_NAMES, kLongestCharAttribute},
    {KXCA_USER_DATA, 128},
    {KXCA_STORAGE_CLASS, 8},
    {KXCA_TRIGGER_DATA, 64},
    {KXCA_XMIT_Q_NAME, 48},
    {KXCA_DEF_XMIT_Q_NAME, 48},
    {KXCACF_FROM_Q_NAME, 48},
    {KXCACF_TO_Q_NAME, 48},
    {KXCACF_FROM_PROCESS_NAME, 48},
    {KXCACF_TO_PROCESS_NAME, 48},
    {KXCACF_FROM_CHANNEL_NAME, 20},
    {KXCACF_TO_CHANNEL_NAME, 20},
    {KXCACF_Q_NAMES, kLongestCharAttribute},
    {KXCACF_PROCESS_NAMES, kLongestCharAttribute},
    {KXCACF_ESCAPE_TEXT, kLongestCharAttribute},
    {KXCACF_LOCAL_Q_NAMES, kLongestCharAttribute},
    {KXCACF_MODEL_Q_NAMES, kLongestCharAttribute},
    {KXCACF_ALIAS_Q_NAMES, kLongestCharAttribute},
    {KXCACF_REMOTE_Q_NAMES, kLongestCharAttribute},
    {KXCACF_SENDER_CHANNEL_NAMES, kLongestCharAttribute},
    {KXCACF_SERVER_CHANNEL_NAMES, kLongestCharAttribute},
    {KXCACF_REQUESTER_CHANNEL_NAMES, kLongestCharAttribute},
    {KXCACF_RECEIVER_CHANNEL_NAMES, kLongestCharAttribute},
    {KXCACF_OBJECT_Q_MGR_NAME, 48},
    {KXCACF_APPL_NAME, 28},
    {KXCACF_USER_IDENTIFIER, 12},
    {KXCACF_AUX_ERROR_DATA_STR_1, kLongestCharAttribute},
    {KXCACF_AUX_ERROR_DATA_STR_2, kLongestCharAttribute},
    {KXCACF_AUX_ERROR_DATA_STR_3, kLongestCharAttribute},
    {KXCACH_CHANNEL_NAME, 20},
    {KXCACH_DESC, 64},
    {KXCACH_MODE_NAME, 8},
    {KXCACH_TP_NAME, 64},
    {KXCACH_XMIT_Q_NAME, 48},
    {KXCACH_CONNECTION_NAME, 264},
    {KXCACH_MCA_NAME, 20},
    {KXCACH_SEC_EXIT_NAME, 128},
    {KXCACH_MSG_EXIT_NAME, 128},
    {KXCACH_SEND_EXIT_NAME, 128},
    {KXCACH_RCV_EXIT_NAME, 128},
    {KXCACH_CHANNEL_NAMES, kLongestCharAttribute},
    {KXCACH_SEC_EXIT_USER_DATA, 32},
    {KXCACH_MSG_EXIT_USER_DATA, 32},
    {KXCACH_SEND_EXIT_USER_DATA, 32},
    {KXCACH_RCV_EXIT_USER_DATA, 32},
    {KXCACH_USER_ID, 12},
    {KXCACH_PASSWORD, 12},
    {KXCACH_LAST_MSG_TIME, 8},
    {KXCACH_LAST_MSG_DATE, 12},
    {KXCACH_MCA_USER_ID, 12},
    {KXCACH_CHANNEL_START_TIME, 8},
    {KXCACH_CHANNEL_START_DATE, 12},
    {KXCACH_MCA_JOB_NAME, 28},
    {KXCACH_LAST_LUWID, 16},
    {KXCACH_CURRENT_LUWID, 16},
    {KXCACH_FORMAT_NAME, 8},
    {KXCACH_MR_EXIT_NAME, 128},
    {KXCACH_MR_EXIT_USER_DATA, 32},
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
  for (const CharLength& entry : kCharLengths) {
    if (entry.selector == selector) return entry.length;
  }
  return 0;
}

}  // namespace zolka
