// pg_baseline.h: the baseline of the PostgreSQL rows: bare statements
// through libpq doing the same inserts, claims and deletes on a queue
// manager's tables, with the same durability, and none of the engine.
#pragma once

#include <string>

#include "bench_engine.h"

namespace kxqm::bench {

// Messages per second putting n messages into queue BENCH.Q of the queue
// manager in schema and getting them back (SELECT ... FOR UPDATE SKIP
// LOCKED and DELETE in one statement); one transaction per message, or
// one per kUnit messages in the unit-of-work cases.
double pg_baseline_rate(const std::string& url, const std::string& schema, const Case& c, int n);
// The least a message needs, as sqlite_minimal_rate: the table is made in
// a new schema of that name, dropped again at the end; the take is one
// DELETE of the first message FOR UPDATE SKIP LOCKED, and no transaction
// waits for the disk.
double pg_minimal_rate(const std::string& url, const std::string& schema, int n);
// As engine_consumers_rate, with bare statements.
double pg_baseline_consumers_rate(const std::string& url, const std::string& schema, int consumers,
                                  int n, int size);

}  // namespace kxqm::bench
