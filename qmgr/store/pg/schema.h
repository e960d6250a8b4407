// pg/schema.h: the tables of a PostgreSQL queue manager store.
//
// A queue manager is one schema of a database, holding the tables of
// sql/schema.h with integers as bigint and every free text of users
// (descriptions, trigger data, program names) as bytea, so that any byte
// survives as it does in SQLite.  Names of objects, which are checked to
// be plain ASCII, are text.
// The schema's name is the only identifier ever put into SQL text, and
// only as libpq quoted it.
//
// Beside those tables a PostgreSQL store keeps who waits for messages
// (see session.h): queues.waiters counts the database sessions that
// listen for a queue's notifications, and listeners names them by their
// server process.  A store made before they existed gets them when it is
// next opened; its messages stay as they are.
#pragma once

#include <string>

#include "store/definitions.h"
#include "store/pg/db.h"

namespace kxqm::pg {

// Creates the schema with every table and the queue manager's definition,
// in one transaction: kAlreadyExists when the schema is there already.
void create_schema(Server& server, const std::string& schema, const QmgrDefinition& qmgr);
// Makes the schema the session's only search path and returns its object
// id; false when there is no such schema.
bool use_schema(Server& server, const std::string& schema, std::int64_t* schema_oid);
// Adds to the schema in use what an older store of the same layout
// version lacks (the waiters of queues); changes nothing when it is there.
void upgrade_schema(Server& server);
// Drops the schema with everything in it.
void drop_schema(Server& server, const std::string& schema);

}  // namespace kxqm::pg
