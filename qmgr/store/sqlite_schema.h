// sqlite_schema.h: the tables of a SQLite queue manager store.
//
// One file per queue manager holds its definition, its queues, their
// messages, the connections that use it and their open handles.  The
// attribute columns of the queues and queue_manager tables are named by the
// constant tables of attribute_columns.h.
#pragma once

#include <array>

#include "store/attribute_columns.h"
#include "store/definitions.h"
#include "store/sqlite_db.h"

namespace kxqm::sqlite {

// Version of the table layout; a store of another version is refused.
constexpr int kSchemaVersion = 2;

using kxqm::kQmgrIntColumns;
using kxqm::kQmgrTextColumns;
using kxqm::kQueueIntColumns;
using kxqm::kQueueTextColumns;

// Creates every table in an empty database and stores the queue manager's
// definition.
void create_schema(Database& db, const QmgrDefinition& qmgr);
// True when the database holds a store of this layout version.
bool schema_matches(Database& db);

}  // namespace kxqm::sqlite
