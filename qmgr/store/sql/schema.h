// sql/schema.h: the tables of a queue manager's store, written once for
// both stores.
//
// A store holds the queue manager's definition, its queues, their
// messages, the connections that use it with their open handles, process
// definitions and the records of channels.  The two databases differ only
// in the names of their column types, which each store gives.  The
// attribute columns of the queues and queue_manager tables are named by the
// constant tables of attribute_columns.h.
#pragma once

#include <string>

#include "store/definitions.h"
#include "store/sql/driver.h"

namespace kxqm::sql {

// Version of the table layout; a store of another version is refused.
// Version 3: messages without a sequence table of their own, ranked in
// delivery order by one index; the ledger of what connections removed.
constexpr int kSchemaVersion = 3;

// The names of the column types of one database.
struct ColumnTypes {
  const char* integer;  // 64-bit integers
  const char* name;     // names of objects: plain ASCII that the program checked
  const char* text;     // free text of users, kept byte for byte
  const char* bytes;    // identifiers, descriptors, message data
  const char* id;       // a primary key the database numbers, never handing a number out twice
  const char* seq;      // the primary key of messages, numbered by the store or the database
  const char* keyed;    // after a table whose primary key is all it is looked up by
};

// The statements that create every table and index of a store.
std::string tables_sql(const ColumnTypes& types);

// Fills the new tables: the layout version and the queue manager's row.
void fill_new_store(Driver& db, const QmgrDefinition& qmgr);

// The layout version a store's tables have, or 0 if they hold none.
int stored_schema_version(Driver& db);
// Why a store of layout version found cannot be opened, or "" when it can:
// a store of another layout is refused, never changed under the programs
// of the version that made it.
std::string version_problem(int found);

}  // namespace kxqm::sql
