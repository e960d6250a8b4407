// pg/store.cpp: opening, creating and dropping PostgreSQL queue manager
// stores, and the PostgreSQL store's driver table for the factory
// (drivers.h).
#include "store/pg/store.h"

#include "store/drivers.h"
#include "store/pg/db.h"
#include "store/pg/schema.h"
#include "store/pg/session.h"
#include "store/pg/url.h"
#include "store/sql/schema.h"

namespace kxqm {

namespace {
// Runs body, turning a failure into its status.
template <class Body>
StoreStatus guarded(Body&& body) {
  try {
    // The body must return a StoreStatus. Only sql::Failure is translated here; an exception of
    // another type passes through to the caller.
    return body();
  } catch (const sql::Failure& f) {
    return f.status;
  }
}
}  // namespace

std::unique_ptr<PgStore> PgStore::open(const std::string& url, const std::string& schema) {
  return std::unique_ptr<PgStore>(new PgStore(url, schema));
}

StoreStatus PgStore::create(const std::string& url, const std::string& schema,
                            const QmgrDefinition& qmgr, std::string* error) {
  // The name is checked before connecting, so a bad one is reported without a database session
  // being opened.
  if (std::string problem = pg::schema_problem(schema); !problem.empty()) {
    *error = problem;
    return StoreStatus::kFailed;
  }
  StoreStatus status;
  auto server = pg::Server::connect(url, &status, error);
  if (!server) return status;
  // create_schema works in one transaction, so a failure part way leaves no half-made schema
  // behind.
  return guarded([&] {
    pg::create_schema(*server, schema, qmgr);
    return StoreStatus::kOk;
  });
}

StoreStatus PgStore::drop(const std::string& url, const std::string& schema, std::string* error) {
  if (std::string problem = pg::schema_problem(schema); !problem.empty()) {
    *error = problem;
    return StoreStatus::kFailed;
  }
  StoreStatus status;
  auto server = pg::Server::connect(url, &status, error);
  if (!server) return status;
  return guarded([&] {
    std::int64_t oid = 0;
    // Looking the schema up first turns a missing one into kNotFound; without it the DROP would
    // fail with an error of the server.
    if (!pg::use_schema(*server, schema, &oid)) return StoreStatus::kNotFound;
    pg::drop_schema(*server, schema);
    return StoreStatus::kOk;
  });
}

std::unique_ptr<StoreSession> PgStore::open_session(StoreStatus* status) {
  // Cleared first, so that a successful open does not leave the reason of an earlier failure
  // behind.
  last_error_.clear();
  return open_session(status, &last_error_);
}

std::unique_ptr<StoreSession> PgStore::open_session(StoreStatus* status, std::string* error) {
  // open() takes the name unchecked, so a bad one first shows up here, as kDamaged where create
  // and drop give kFailed.
  if (std::string problem = pg::schema_problem(schema_); !problem.empty()) {
    *error = problem;
    *status = StoreStatus::kDamaged;
    return nullptr;
  }
  auto server = pg::Server::connect(url_, status, error);
  if (!server) return nullptr;
  std::int64_t oid = 0;
  std::string problem;
  *status = guarded([&] {
    // The order matters: use_schema sets the search path by which the later statements find their
    // unqualified tables, and the version is checked before upgrade_schema may alter anything, so
    // a store with an unsuitable version stays untouched.
    if (!pg::use_schema(*server, schema_, &oid)) return StoreStatus::kNotFound;
    problem = sql::version_problem(sql::stored_schema_version(*server));
    if (!problem.empty()) return StoreStatus::kDamaged;
    pg::upgrade_schema(*server);
    return StoreStatus::kOk;
  });
  if (*status == StoreStatus::kNotFound)
    *error = "there is no schema " + schema_ + " in the database";
  if (*status == StoreStatus::kDamaged) *error = "schema " + schema_ + ": " + problem;
  if (*status == StoreStatus::kConnectionBroken) *error = "the database server went away";
  if (*status != StoreStatus::kOk) return nullptr;
  // The session takes over this same connection, because the search path set above belongs to it.
  return std::make_unique<pg::PgSession>(std::move(server), schema_, oid);
}

}  // namespace kxqm

namespace kxqm::drivers {

const ServerDriver* server_driver() {
  // The entries are matched to the fields of ServerDriver by position. Static storage keeps the
  // returned pointer valid after the call.
  static constexpr ServerDriver kPostgresql{
      pg::url_problem,
      pg::schema_problem,
      pg::default_schema,
      [](const std::string& url, const std::string& schema) -> std::unique_ptr<Store> {
        return PgStore::open(url, schema);
      },
      PgStore::create,
      PgStore::drop,
  };
  return &kPostgresql;
}

}  // namespace kxqm::drivers
