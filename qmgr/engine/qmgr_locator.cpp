// qmgr_locator.cpp: queue manager names to stores.
#include "engine/qmgr_locator.h"

#include "engine/entry_safety.h"
#include "engine/names.h"
#include "engine/store_location.h"

namespace kxqm {

LocateResult locate_qmgr(std::string_view requested, std::string* name,
                         std::unique_ptr<Store>* store) {
  while (!requested.empty() && requested.back() == ' ') requested.remove_suffix(1);
  const std::string home = kxqm_home();
  std::string resolved = requested.empty() ? read_default_qmgr(home) : std::string(requested);
  // A name that could never have been created cannot name a queue manager;
  // checking it first also keeps odd bytes away from the file system.
  if (!valid_object_name(resolved)) return LocateResult::kUnknownName;
  const std::string dir = qmgr_path(home, resolved);
  if (check_qmgr_entry(home, dir)) return LocateResult::kNotAuthorized;
  StoreLocation location;
  if (!read_store_location(dir, &location)) return LocateResult::kUnusable;
  StoreStatus status;
  auto opened = open_store(location, &status);
  if (!opened) {
    if (status == StoreStatus::kNotFound) return LocateResult::kUnknownName;
    if (status == StoreStatus::kNotAuthorized) return LocateResult::kNotAuthorized;
    return status == StoreStatus::kNoSpace ? LocateResult::kNoSpace : LocateResult::kUnusable;
  }
  *name = std::move(resolved);
  *store = std::move(opened);
  return LocateResult::kFound;
}

}  // namespace kxqm
