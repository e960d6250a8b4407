// admin_text.h: the one-line messages that administration failures share.
#pragma once

#include <string>

#include "admin/admin.h"
#include "store/store.h"

namespace kxqm::admin {

std::string quoted(const std::string& s);
// The rule every object name follows, for messages about a bad name.
std::string name_rules();
// What a storage failure means to an administrator.
std::string status_text(StoreStatus s);
Result unknown_qmgr(const std::string& name);
Result unknown_queue(const std::string& qmgr, const std::string& name);

}  // namespace kxqm::admin
