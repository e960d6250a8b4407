// sqlite_baseline.h: the baselines of the SQLite rows: bare SQLite
// statements doing what the engine does, with the same durability and
// none of the engine.
#pragma once

#include <string>

#include "bench_engine.h"

namespace kxqm::bench {

// Messages per second inserting n messages into the bench queue of the
// store at path (a queue manager's own file, so the same tables and
// indexes) and selecting and deleting them again; one transaction per
// operation, or one per kUnit messages in the unit-of-work cases.
double sqlite_baseline_rate(const std::string& path, const Case& c, int n);
// The least a message needs: a new file at path with one table of the
// columns a message needs and one index for the default delivery order;
// n messages of 100 bytes, each inserted, then selected and deleted, in
// transactions of their own that do not wait for the disk.
double sqlite_minimal_rate(const std::string& path, int n);
// One message of 100 bytes inserted and then selected and deleted, each
// in a transaction of its own that does not wait for the disk, n times, on
// the bench queue of the store at path: what a put and a get outside units
// of work ask of SQLite at the least.  Rounds per second.
double sqlite_round_trip_rate(const std::string& path, int n);
// As engine_consumers_rate, with bare statements on the store at path:
// consumers threads with a connection each, one transaction per message
// that selects the first message and deletes it.
double sqlite_baseline_consumers_rate(const std::string& path, int consumers, int n, int size);

}  // namespace kxqm::bench
