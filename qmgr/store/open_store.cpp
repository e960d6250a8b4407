// open_store.cpp: a location to the driver that keeps stores there
// (see the header).
#include "store/open_store.h"

#include "store/drivers.h"

namespace kxqm {

namespace {

// Shared by location_problem, open_store and create_store, and by drop_store, so each refuses a
// PostgreSQL location with the same words.
constexpr const char* kNoPostgresql =
    "this build has no PostgreSQL support (it was configured with -DZOLKA_WITH_POSTGRESQL=OFF)";

}  // namespace

StoreLocation embedded_location(const std::string& dir) {
  StoreLocation location;
  location.kind = StoreLocation::Kind::kEmbedded;
  location.dir = dir;
  return location;
}

StoreLocation postgresql_location(const std::string& url, const std::string& schema) {
  StoreLocation location;
  location.kind = StoreLocation::Kind::kPostgresql;
  location.url = url;
  location.schema = schema;
  return location;
}

// A PostgreSQL store counts as built when the linked driver file hands out a table; no connection
// is tried.
bool store_kind_built(StoreLocation::Kind kind) {
  switch (kind) {
    case StoreLocation::Kind::kEmbedded:
      return true;
    case StoreLocation::Kind::kPostgresql:
      return drivers::server_driver() != nullptr;
    case StoreLocation::Kind::kNone:
      break;
  }
  return false;
}

// An empty answer may also mean that there is no driver to ask, so it does not show that the
// location can be used; location_problem() tells the two apart.
std::string url_problem(const std::string& url) {
  const drivers::ServerDriver* server = drivers::server_driver();
  return server ? server->url_problem(url) : "";
}

std::string schema_problem(std::string_view name) {
  const drivers::ServerDriver* server = drivers::server_driver();
  return server ? server->schema_problem(name) : "";
}

std::string default_schema(std::string_view qmgr_name) {
  const drivers::ServerDriver* server = drivers::server_driver();
  return server ? server->default_schema(qmgr_name) : "";
}

// Reports the first problem only, in the order missing driver, URL, schema. With both a bad URL
// and a bad schema, the caller hears of the URL.
std::string location_problem(const StoreLocation& location) {
  if (location.kind != StoreLocation::Kind::kPostgresql) return {};
  const drivers::ServerDriver* server = drivers::server_driver();
  if (server == nullptr) return kNoPostgresql;
  if (std::string p = server->url_problem(location.url); !p.empty()) return p;
  return server->schema_problem(location.schema);
}

// The status pointer must be valid, since the branches here write through it; problem may be null.
std::unique_ptr<Store> open_store(const StoreLocation& location, StoreStatus* status,
                                  std::string* problem) {
  switch (location.kind) {
    case StoreLocation::Kind::kEmbedded:
      return drivers::open_embedded(location.dir, status, problem);
    case StoreLocation::Kind::kPostgresql:
      if (const drivers::ServerDriver* server = drivers::server_driver()) {
        *status = StoreStatus::kOk;
        // The driver's open takes no status, so the kOk set just before says only that a driver
        // was there to call. Whether the schema exists shows when a session is opened.
        return server->open(location.url, location.schema);
      }
      *status = StoreStatus::kFailed;
      if (problem != nullptr) *problem = kNoPostgresql;
      return nullptr;
    case StoreLocation::Kind::kNone:
      break;
  }
  *status = StoreStatus::kNotFound;
  return nullptr;
}

// The error pointer must not be null, as the refusals here write to it unchecked.
StoreStatus create_store(const StoreLocation& location, const QmgrDefinition& qmgr,
                         std::string* error) {
  switch (location.kind) {
    case StoreLocation::Kind::kEmbedded:
      // The embedded driver is given no error pointer, so when it fails the status is all the
      // caller gets and *error keeps its old content.
      return drivers::create_embedded(location.dir, qmgr);
    case StoreLocation::Kind::kPostgresql:
      if (const drivers::ServerDriver* server = drivers::server_driver())
        return server->create(location.url, location.schema, qmgr, error);
      *error = kNoPostgresql;
      return StoreStatus::kFailed;
    case StoreLocation::Kind::kNone:
      break;
  }
  *error = "no place to keep a store was given";
  // A location of kind kNone is a failure here, whereas open_store() and drop_store() answer
  // kNotFound for it, there being nothing to open or drop.
  return StoreStatus::kFailed;
}

// Only the PostgreSQL branch can remove anything. The embedded branch refuses without touching the
// directory, and kNone leaves *error as it was.
StoreStatus drop_store(const StoreLocation& location, std::string* error) {
  switch (location.kind) {
    case StoreLocation::Kind::kPostgresql:
      if (const drivers::ServerDriver* server = drivers::server_driver())
        return server->drop(location.url, location.schema, error);
      *error = kNoPostgresql;
      return StoreStatus::kFailed;
    case StoreLocation::Kind::kEmbedded:
      *error = "an embedded store goes with its queue manager's directory";
      return StoreStatus::kFailed;
    case StoreLocation::Kind::kNone:
      break;
  }
  return StoreStatus::kNotFound;
}

}  // namespace kxqm
