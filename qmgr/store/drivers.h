// drivers.h: what the two drivers of the store give the factory
// (open_store.h), the only code that calls them.
//
// The factory names no driver: sqlite/store.cpp defines the embedded
// store's entry points below, pg/store.cpp the PostgreSQL store's table,
// and a build without PostgreSQL (ZOLKA_WITH_POSTGRESQL=OFF) links
// without_postgresql.cpp in its place, which has no table to give.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "store/definitions.h"
#include "store/store.h"

namespace kxqm::drivers {

// The embedded store, in a queue manager's directory (as open_store and
// create_store of open_store.h say).
std::unique_ptr<Store> open_embedded(const std::string& dir, StoreStatus* status,
                                     std::string* problem);
StoreStatus create_embedded(const std::string& dir, const QmgrDefinition& qmgr);

// The PostgreSQL store, in a schema of the database at a URL (as the
// checks, open_store, create_store and drop_store of open_store.h say).
struct ServerDriver {
  std::string (*url_problem)(const std::string& url);
  std::string (*schema_problem)(std::string_view name);
  std::string (*default_schema)(std::string_view qmgr_name);
  std::unique_ptr<Store> (*open)(const std::string& url, const std::string& schema);
  StoreStatus (*create)(const std::string& url, const std::string& schema,
                        const QmgrDefinition& qmgr, std::string* error);
  StoreStatus (*drop)(const std::string& url, const std::string& schema, std::string* error);
};

// The PostgreSQL store's driver, or null in a build without it.
const ServerDriver* server_driver();

}  // namespace kxqm::drivers
