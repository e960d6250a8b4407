// sqlite/schema.h: the tables of a SQLite store (sql/schema.h), in SQLite's
// types: one file per queue manager holds them all.
#pragma once

#include "store/definitions.h"
#include "store/sqlite/db.h"

namespace kxqm::sqlite {

// Creates every table in an empty database and stores the queue manager's
// definition.
void create_schema(Database& db, const QmgrDefinition& qmgr);

}  // namespace kxqm::sqlite
