// without_postgresql.cpp: the PostgreSQL store's place in a build without
// it (ZOLKA_WITH_POSTGRESQL=OFF): there is no driver, so the factory
// refuses every PostgreSQL location (open_store.h).
#include "store/drivers.h"

namespace kxqm::drivers {

const ServerDriver* server_driver() {
  return nullptr;
}

}  // namespace kxqm::drivers
