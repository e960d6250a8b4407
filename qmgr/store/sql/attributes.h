// sql/attributes.h: SQL text made from the attribute column tables, in the
// store's one dialect (driver.h): numbered parameters ?1, ?2, ...  Only
// the program's own column names go into the text; values are always bound.
#pragma once

#include <array>
#include <span>
#include <string>

#include "store/sql/attribute_columns.h"

namespace kxqm {

// ", name type" for every column, for CREATE TABLE.
std::string column_definitions(std::span<const char* const> columns, const char* type);

// The current depth of the queue q: its row's count less what the ledger
// says connections have removed since (schema.h).  A sum is cast back
// to an integer: PostgreSQL sums integers as numeric.
constexpr const char* kQueueDepthSql =
    "CAST(q.depth - coalesce((SELECT sum(l.taken) FROM ledger l WHERE l.queue_id = q.id), 0)"
    " AS BIGINT)";

// "SELECT q.id, q.name, <depth>, q.dynamic_owner, <ints>, <texts>,
// <open for input>, <open for output> FROM queues q", without a WHERE.
std::string queue_select_sql();

// "INSERT INTO queues(name, dynamic_owner, <ints>, <texts>) VALUES(?1, ?2,
// ...)".
std::string queue_insert_sql();

// "UPDATE queues SET column = ?1 WHERE id = ?2" for each column.
template <std::size_t N>
std::array<std::string, N> column_update_sql(const std::array<const char*, N>& columns) {
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i)
    out[i] = std::string("UPDATE queues SET ") + columns[i] + " = ?1 WHERE id = ?2";
  return out;
}

// For every integer column: "UPDATE queues SET c = 0 WHERE id = ?1 AND c = 1",
// "UPDATE queues SET c = 1 WHERE id = ?1" and "UPDATE queues SET c = ?3
// WHERE id = ?1 AND c = ?2".
struct FlagUpdates {
  std::array<std::string, kQueueIntCount> off_if_on;
  std::array<std::string, kQueueIntCount> on;
  std::array<std::string, kQueueIntCount> change_if;
};
FlagUpdates flag_update_sql();

// The queue manager's row: "SELECT name, <ints>, <texts> FROM
// queue_manager", "INSERT INTO queue_manager(name, <ints>, <texts>)
// VALUES(?1, ...)" and "UPDATE queue_manager SET <int> = ?1, ..., <text>
// = ?n" (every attribute, the name stays).
std::string qmgr_select_sql();
std::string qmgr_insert_sql();
std::string qmgr_update_sql();

}  // namespace kxqm
