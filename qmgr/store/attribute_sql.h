// attribute_sql.h: SQL text made from the attribute column tables, shared by
// both stores.  Placeholders are numbered parameters written with the
// store's mark: '$' for PostgreSQL ($1), '?' for SQLite (?1).  Only the
// program's own column names go into the text; values are always bound.
#pragma once

#include <array>
#include <span>
#include <string>

#include "store/attribute_columns.h"

namespace kxqm {

// ", name type" for every column, for CREATE TABLE.
std::string column_definitions(std::span<const char* const> columns, const char* type);

// "SELECT q.id, q.name, q.depth, q.dynamic_owner, <ints>, <texts>,
// <open for input>, <open for output> FROM queues q", without a WHERE.
std::string queue_select_sql();

// "INSERT INTO queues(name, dynamic_owner, <ints>, <texts>) VALUES(m1, m2, ...)".
std::string queue_insert_sql(char mark);

// "UPDATE queues SET column = m1 WHERE id = m2" for each column.
template <std::size_t N>
std::array<std::string, N> column_update_sql(const std::array<const char*, N>& columns, char mark) {
  std::array<std::string, N> out;
  const std::string one = std::string(1, mark) + "1";
  const std::string two = std::string(1, mark) + "2";
  for (std::size_t i = 0; i < N; ++i)
    out[i] = std::string("UPDATE queues SET ") + columns[i] + " = " + one + " WHERE id = " + two;
  return out;
}

// For every integer column: "UPDATE queues SET c = 0 WHERE id = m1 AND c = 1"
// and "UPDATE queues SET c = 1 WHERE id = m1".
struct FlagUpdates {
  std::array<std::string, kQueueIntCount> off_if_on;
  std::array<std::string, kQueueIntCount> on;
};
FlagUpdates flag_update_sql(char mark);

}  // namespace kxqm
