// open_store.h: the one way above the store to make, open, drop and check
// a queue manager's store, by where it is kept.
//
// A store is kept in one of two places: embedded, in the queue manager's
// directory on this machine, or in a schema of a PostgreSQL database that
// processes on many machines reach with one URL.  The engine and the
// administration name a location and nothing more; which code keeps the
// store there is this factory's business (drivers.h), so that a build
// may leave the PostgreSQL store out (ZOLKA_WITH_POSTGRESQL=OFF).  Such a
// build refuses every PostgreSQL location, saying so.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "store/definitions.h"
#include "store/store.h"

namespace kxqm {

// Where a queue manager keeps its store.
struct StoreLocation {
  enum class Kind { kNone, kEmbedded, kPostgresql };
  Kind kind = Kind::kNone;
  std::string dir;     // embedded: the queue manager's directory
  std::string url;     // PostgreSQL: the database, never with a password
  std::string schema;  // PostgreSQL: the queue manager's schema
};

// The location of an embedded store in directory dir, and of a store in
// schema of the PostgreSQL database at url.
StoreLocation embedded_location(const std::string& dir);
StoreLocation postgresql_location(const std::string& url, const std::string& schema);

// Whether this build can keep stores of that kind.
bool store_kind_built(StoreLocation::Kind kind);

// Why url cannot name the database of a PostgreSQL store, or "" when it
// can; the text never repeats the URL, which may hold the very password it
// complains about.  A URL never carries a password: the client library
// reads passwords from its password file or environment.
std::string url_problem(const std::string& url);
// Why name cannot be the schema of a queue manager, or "" when it can.
std::string schema_problem(std::string_view name);
// The schema a queue manager on a PostgreSQL server gets unless told
// otherwise.
std::string default_schema(std::string_view qmgr_name);
// These three are the PostgreSQL store's: a build without it answers ""
// to each, and location_problem refuses the location instead.

// Why the store at location cannot be used by this build, or "" when it
// can: a PostgreSQL location in a build without PostgreSQL support, or one
// whose URL or schema fails the checks above.  Nothing is opened; a
// location of kind kNone or an embedded one has nothing to check here
// (the embedded store judges its files as it opens them).
std::string location_problem(const StoreLocation& location);

// Opens the store at location.  kNotFound for a location of kind kNone or
// an embedded directory that holds no store; kNotAuthorized, with
// *problem naming the file and what is wrong with it, when a file of an
// embedded store may not be used; kFailed with *problem for a PostgreSQL
// location in a build without PostgreSQL support.  A PostgreSQL store is
// not reached yet: its open_session reports a missing schema (kNotFound)
// or an unreachable server (kConnectionBroken).
std::unique_ptr<Store> open_store(const StoreLocation& location, StoreStatus* status,
                                  std::string* problem = nullptr);
// Makes a new store at location for the queue manager qmgr: in the empty
// directory of an embedded location, or as a new schema with its tables.
// *error gets a one-line reason when there is one (never a password).
StoreStatus create_store(const StoreLocation& location, const QmgrDefinition& qmgr,
                         std::string* error);
// Drops a PostgreSQL store's schema with everything in it (kNotFound when
// there is none).  An embedded store goes with its directory, which the
// caller removes: it is refused here (kFailed).
StoreStatus drop_store(const StoreLocation& location, std::string* error);

}  // namespace kxqm
