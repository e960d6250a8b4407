// sqlite/schema.cpp: creates the tables of a SQLite store.
#include "store/sqlite/schema.h"

#include <string>

#include "store/sql/schema.h"

namespace kxqm::sqlite {

void create_schema(Database& db, const QmgrDefinition& qmgr) {
  // Messages are numbered by the store (see messages.cpp); every
  // other number comes from SQLite's own sequence, so that the number of
  // an object that is gone is never given to another.
  static const std::string tables = sql::tables_sql({
      "INTEGER",
      "TEXT",
      "TEXT",
      "BLOB",
      "INTEGER PRIMARY KEY AUTOINCREMENT",
      "INTEGER PRIMARY KEY",
      " WITHOUT ROWID",
  });
  sql::Transaction tx(db, sql::TxKind::kWrite);
  db.exec(tables.c_str());
  sql::fill_new_store(db, qmgr);
  tx.commit();
}

}  // namespace kxqm::sqlite
