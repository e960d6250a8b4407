// sql/attributes.cpp: SQL text made from the attribute column tables (see the header).
#include "store/sql/attributes.h"

namespace kxqm {

namespace {

// Builds SELECT, INSERT and UPDATE statements by walking the column name tables, so that their
// text follows the tables' order. Inserts number their parameters through column_list, which
// extends the column list and the value list in step. Whoever binds values or reads columns has to
// keep to the same order. No state is kept here: a call builds its text afresh, and the callers in
// definitions.cpp hold the results in statics.
std::string mark(int n) {
  std::string m = "?";
  m += std::to_string(n);
  return m;
}

// ", c1, c2, ..." and ", ?first, ?first+1, ..." for the columns of tables.
void column_list(std::initializer_list<std::span<const char* const>> tables, int first,
                 std::string* columns, std::string* values) {
  // One counter runs across the tables: 26 integer columns from ?3 end at ?28, so the texts start
  // at ?29.
  int i = first;
  for (std::span<const char* const> table : tables) {
    for (const char* c : table) {
      *columns += std::string(", ") + c;
      *values += ", " + mark(i++);
    }
  }
}

}  // namespace

std::string column_definitions(std::span<const char* const> columns, const char* type) {
  std::string out;
  for (const char* c : columns) {
    // The comma comes first, so the caller's text must already hold a column before this list.
    out += ", ";
    out += c;
    out += ' ';
    out += type;
  }
  return out;
}

std::string queue_select_sql() {
  std::string sql = std::string("SELECT q.id, q.name, ") + kQueueDepthSql + ", q.dynamic_owner";
  for (const char* c : kQueueIntColumns) sql += std::string(", q.") + c;
  for (const char* c : kQueueTextColumns) sql += std::string(", q.") + c;
  // The counts follow 4 fixed columns and 37 attributes, so they are columns 41 and 42, counted
  // from 0.
  sql +=
      ", (SELECT count(*) FROM open_handles h WHERE h.queue_id = q.id AND h.input > 0)"
      ", (SELECT count(*) FROM open_handles h WHERE h.queue_id = q.id AND h.output <> 0)"
      " FROM queues q";
  return sql;
}

std::string queue_insert_sql() {
  std::string cols = "INSERT INTO queues(name, dynamic_owner";
  std::string vals = ") VALUES(?1, ?2";
  column_list({kQueueIntColumns, kQueueTextColumns}, 3, &cols, &vals);
  return cols + vals + ")";
}

FlagUpdates flag_update_sql() {
  FlagUpdates u;
  for (std::size_t i = 0; i < kQueueIntCount; ++i) {
    const std::string c = kQueueIntColumns[i];
    // The test for 1 lets the number of changed rows tell whether this very call switched the flag
    // off.
    u.off_if_on[i] = "UPDATE queues SET " + c + " = 0 WHERE id = ?1 AND " + c + " = 1";
    u.on[i] = "UPDATE queues SET " + c + " = 1 WHERE id = ?1";
    // The id is ?1 here, but ?2 in column_update_sql.
    u.change_if[i] = "UPDATE queues SET " + c + " = ?3 WHERE id = ?1 AND " + c + " = ?2";
  }
  return u;
}

std::string qmgr_select_sql() {
  std::string s = "SELECT name";
  for (const char* c : kQmgrIntColumns) s += std::string(", ") + c;
  for (const char* c : kQmgrTextColumns) s += std::string(", ") + c;
  return s + " FROM queue_manager";
}

std::string qmgr_insert_sql() {
  std::string cols = "INSERT INTO queue_manager(name";
  std::string vals = ") VALUES(?1";
  column_list({kQmgrIntColumns, kQmgrTextColumns}, 2, &cols, &vals);
  return cols + vals + ")";
}

std::string qmgr_update_sql() {
  std::string s = "UPDATE queue_manager SET ";
  int i = 1;
  for (std::span<const char* const> table : {std::span<const char* const>(kQmgrIntColumns),
                                             std::span<const char* const>(kQmgrTextColumns)}) {
    for (const char* c : table) {
      // i runs on through both tables, so the first column alone goes without a comma.
      s += std::string(i > 1 ? ", " : "") + c + " = " + mark(i);
      ++i;
    }
  }
  return s;
}

}  // namespace kxqm
