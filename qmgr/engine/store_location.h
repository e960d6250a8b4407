// store_location.h: where a queue manager keeps its store, as its entry
// under KXQM_HOME says.
//
// Every queue manager known on a machine has a directory under
// KXQM_HOME/qmgrs (see names.h).  An embedded queue manager keeps its
// SQLite store in it (store.db).  A queue manager on a PostgreSQL server
// keeps only a small file there, "postgresql", that names the database
// (a URL without password) and the schema: any number of machines may
// hold such an entry for the same queue manager.
#pragma once

#include <string>

#include "store/open_store.h"

namespace kxqm {

// The entry file of a server store in a queue manager's directory.
std::string server_entry_path(const std::string& qmgr_dir);
// Reads where the queue manager in qmgr_dir keeps its store, for
// open_store (store/open_store.h): kNone when the directory holds none.
// False when the entry is there but unusable (also when it is a link or
// someone else's: see store/store_dir.h).  An entry that this build
// cannot check (no PostgreSQL support) is read as it stands: opening it
// is refused.
bool read_store_location(const std::string& qmgr_dir, StoreLocation* out);
// Writes the entry of a server store into the directory qmgr_dir.
bool write_server_entry(const std::string& qmgr_dir, const StoreLocation& location);

}  // namespace kxqm
