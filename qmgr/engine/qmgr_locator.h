// qmgr_locator.h: finds the store of a queue manager from the name a
// program gives.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "store/store.h"

namespace kxqm {

enum class LocateResult {
  kFound,
  kUnknownName,
  kUnusable,
  kNoSpace,        // its file system has no room for what opening it needs
  kNotAuthorized,  // the way to it may not be used (see entry_safety.h)
};

// Resolves requested (trailing blanks ignored; empty means the default
// queue manager) under kxqm_home() and opens its store.
LocateResult locate_qmgr(std::string_view requested, std::string* name,
                         std::unique_ptr<Store>* store);

}  // namespace kxqm
