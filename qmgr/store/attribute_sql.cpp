// attribute_sql.cpp: SQL text made from the attribute column tables (see the header).
#include "store/attribute_sql.h"

namespace kxqm {

// Each column brings its own leading comma, so the text has to follow a column already written:
// {"a", "b"} with type "INTEGER" gives ", a INTEGER, b INTEGER", and an empty span gives an empty
// string.
std::string column_definitions(std::span<const char* const> columns, const char* type) {
  std::string out;
  for (const char* c : columns) {
    out += ", ";
    out += c;
    out += ' ';
    out += type;
  }
  return out;
}

// Counted from 0, the integer columns start at result position 4, then come the texts, then the
// two handle counts.
std::string queue_select_sql() {
  std::string sql = "SELECT q.id, q.name, q.depth, q.dynamic_owner";
  for (const char* c : kQueueIntColumns) sql += std::string(", q.") + c;
  for (const char* c : kQueueTextColumns) sql += std::string(", q.") + c;
  sql +=
      ", (SELECT count(*) FROM open_handles h WHERE h.queue_id = q.id AND h.input > 0)"
      ", (SELECT count(*) FROM open_handles h WHERE h.queue_id = q.id AND h.output <> 0)"
      " FROM queues q";
  return sql;
}

std::string queue_insert_sql(char mark) {
  const std::string m(1, mark);
  std::string cols = "INSERT INTO queues(name, dynamic_owner";
  std::string vals = ") VALUES(" + m + "1, " + m + "2";
  // Name and dynamic_owner take parameters 1 and 2, so the first integer column binds to 3 and the
  // numbering runs on through the texts.
  int i = 3;
  for (std::span<const char* const> table : {std::span<const char* const>(kQueueIntColumns),
                                             std::span<const char* const>(kQueueTextColumns)}) {
    for (const char* c : table) {
      cols += std::string(", ") + c;
      vals += ", " + m + std::to_string(i++);
    }
  }
  return cols + vals + ")";
}

FlagUpdates flag_update_sql(char mark) {
  const std::string id = std::string(1, mark) + "1";
  FlagUpdates u;
  for (std::size_t i = 0; i < kQueueIntCount; ++i) {
    const std::string c = kQueueIntColumns[i];
    // Matches a row only while the column is 1, so the affected row count tells whether this
    // statement switched it off.
    u.off_if_on[i] = "UPDATE queues SET " + c + " = 0 WHERE id = " + id + " AND " + c + " = 1";
    u.on[i] = "UPDATE queues SET " + c + " = 1 WHERE id = " + id;
  }
  return u;
}

}  // namespace kxqm
