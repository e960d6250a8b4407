// admin_text.cpp: shared messages of the administration (see the header).
#include "admin/admin_text.h"

namespace kxqm::admin {

// Builds the wording that failures share, so that the same trouble reads alike wherever it occurs.
// The functions keep no state and touch no store.
std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

// Only describes the rule; valid_object_name enforces it, so the two must be changed together.
std::string name_rules() {
  return "use 1 to 48 characters from A-Z a-z 0-9 . _ / %";
}

// Statuses such as not found, already exists or in use fall to the general default text, so
// callers that can meet them test for them first.
std::string status_text(StoreStatus s) {
  switch (s) {
    case StoreStatus::kBusy:
      return "the queue manager stayed busy; try again";
    case StoreStatus::kNoSpace:
      return "the file system is full";
    case StoreStatus::kDamaged:
      return "the queue manager's store is damaged or of another version";
    case StoreStatus::kConnectionBroken:
      return "the queue manager's database server cannot be reached";
    case StoreStatus::kNotAuthorized:
      return "a file of the queue manager may not be used: a link, or someone else's";
    default:
      return "the queue manager's store could not be read or written";
  }
}

Result unknown_qmgr(const std::string& name) {
  return Result::failure("queue manager " + quoted(name) +
                         " does not exist; create it with 'kxqm create " + name + "'");
}

Result unknown_queue(const std::string& qmgr, const std::string& name) {
  return Result::failure("queue " + quoted(name) + " does not exist on queue manager " +
                         quoted(qmgr) + "; define it with 'kxqm define " + qmgr + " " + name +
                         "' or list the queues with 'kxqm show " + qmgr + "'");
}

}  // namespace kxqm::admin
