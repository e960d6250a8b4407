// reasons.cpp: refusal texts of kxqm's message verbs (see the header).
// Reasons an operator can act on get a line saying how; every other one is
// told with its meaning from client/kx_reason_meanings.def and its name.
#include "reasons.h"

#include <cctype>

#include "admin/admin_text.h"

namespace kxqm::tool {

namespace {

// Pairs a reason code with the spelling of its constant; reason_name searches a table of these.
struct Named {
  KXLONG value;
  const char* name;
};

#define KX_NUMBER(name, value)
// KX_NUMBER expands to nothing, so plain numbers in the list leave no row, while KX_REASON makes
// one whose #name is the constant's own spelling. Both must be defined before the include below.
#define KX_REASON(name, value) {(value), #name},
constexpr Named kReasonNames[] = {
#include "kx_constants.def"
};
#undef KX_NUMBER
#undef KX_REASON

struct Meaning {
  KXLONG value;
  const char* text;
};

#define KX_MEANING(name, text) {(name), text},
constexpr Meaning kMeanings[] = {
#include "kx_reason_meanings.def"
};
#undef KX_MEANING

// Fits a meaning into the middle of a line: a final full stop goes and the first letter is
// lowered, so "Queue is full." would become "queue is full". The empty checks guard back() and
// text[0], and the cast keeps tolower from getting a negative char.
std::string meaning(KXLONG reason) {
  for (const Meaning& m : kMeanings) {
    if (m.value != reason) continue;
    std::string text = m.text;
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (!text.empty())
      text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
  }
  // Reached when the table has no entry for the code, so refusal_text still has words to print.
  return "the queue manager refused";
}

}  // namespace

std::string reason_name(KXLONG reason) {
  // Where two names share a value, the one listed first is returned.
  for (const Named& n : kReasonNames)
    if (n.value == reason) return n.name;
  return "reason " + std::to_string(reason);
}

std::string refusal_text(KXLONG reason, const std::string& qmgr, const std::string& queue) {
  const std::string q = "'" + queue + "'";
  // The opening quote is left unclosed on purpose: each use below adds its option and the closing
  // quote, as in 'kxqm alter QM1 ORDERS --put enabled'.
  const std::string alter = "'kxqm alter " + qmgr + " " + queue;
  switch (reason) {
    case KXRC_Q_MGR_NAME_ERROR:
      return admin::unknown_qmgr(qmgr).error;
    case KXRC_UNKNOWN_OBJECT_NAME:
      return admin::unknown_queue(qmgr, queue).error;
    case KXRC_Q_FULL:
      return "queue " + q + " is full; take messages off it ('kxqm get " + qmgr + " " + queue +
             " --all') or raise its limit with " + alter + " --max-depth N'";
    case KXRC_MSG_TOO_BIG_FOR_Q:
      return "the message is longer than queue " + q + " takes; raise its limit with " + alter +
             " --max-msg-length N'";
    case KXRC_MSG_TOO_BIG_FOR_Q_MGR:
      return "the message is longer than queue manager '" + qmgr +
             "' takes (see max_msg_length in 'kxqm show " + qmgr + "')";
    case KXRC_PUT_INHIBITED:
      return "puts to queue " + q + " are inhibited; allow them with " + alter + " --put enabled'";
    case KXRC_GET_INHIBITED:
      return "gets from queue " + q + " are inhibited; allow them with " + alter +
             " --get enabled'";
    case KXRC_OBJECT_IN_USE:
      return "queue " + q + " is open for exclusive input by another program; try again when it " +
             "has closed it";
    case KXRC_Q_DELETED:
      return "queue " + q + " was removed while kxqm was using it";
    default:
      break;
  }
  // An empty queue means the refusal concerns the queue manager itself, so that is named instead.
  // The name and number of the code both follow the meaning.
  std::string where = queue.empty() ? "queue manager '" + qmgr + "'" : "queue " + q;
  return where + ": " + meaning(reason) + " (" + reason_name(reason) + ", " +
         std::to_string(reason) + ")";
}

}  // namespace kxqm::tool
