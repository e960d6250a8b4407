// qmgr_presence.cpp: whether a queue manager known on this machine still
// exists where its entry points.  A queue manager on a PostgreSQL server can
// be deleted from another machine; the entry here then names a schema that
// is gone.
#include "admin/admin.h"
#include "engine/names.h"
#include "engine/store_location.h"

namespace kxqm::admin {

Presence qmgr_presence(const std::string& name) {
  if (!valid_object_name(name)) return Presence::kUnknown;
  const std::string dir = qmgr_path(kxqm_home(), name);
  StoreLocation location;
  if (!read_store_location(dir, &location)) return Presence::kUnknown;
  // An embedded queue manager's store is its directory here.
  if (location.kind != StoreLocation::Kind::kPostgresql) return Presence::kThere;
  StoreStatus status = StoreStatus::kOk;
  std::unique_ptr<Store> store = open_store(location, &status);
  if (store) store->open_session(&status);
  if (status == StoreStatus::kNotFound) return Presence::kDeleted;
  return status == StoreStatus::kOk ? Presence::kThere : Presence::kUnknown;
}

}  // namespace kxqm::admin
