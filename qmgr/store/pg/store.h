// pg/store.h: the PostgreSQL implementation of Store.
//
// A queue manager is a schema of a PostgreSQL database that processes on
// any number of machines reach with the same URL.  Every session opens its
// own database session; nothing is shared inside the process.  See
// session.h for units of work, liveness and wake-ups.
#pragma once

#include <memory>
#include <string>

#include "store/store.h"

namespace kxqm {

class PgStore : public Store {
 public:
  // The store of the queue manager in schema of the database at url.  No
  // session is opened yet: open_session reports a missing schema
  // (kNotFound) or an unreachable server (kConnectionBroken).
  static std::unique_ptr<PgStore> open(const std::string& url, const std::string& schema);
  // Makes the schema and its tables for the queue manager qmgr.  *error
  // gets a one-line reason on failure (never a password).
  static StoreStatus create(const std::string& url, const std::string& schema,
                            const QmgrDefinition& qmgr, std::string* error);
  // Drops the schema with everything in it.
  static StoreStatus drop(const std::string& url, const std::string& schema, std::string* error);

  std::unique_ptr<StoreSession> open_session(StoreStatus* status) override;
  std::string last_error() const override { return last_error_; }
  // As open_session, with the server's reason when it fails.
  std::unique_ptr<StoreSession> open_session(StoreStatus* status, std::string* error);

 private:
  PgStore(std::string url, std::string schema) : url_(std::move(url)), schema_(std::move(schema)) {}
  std::string url_;
  std::string schema_;
  std::string last_error_;
};

}  // namespace kxqm
