// pg/url.h: checks on where a PostgreSQL queue manager lives: the URL of
// its database and the name of its schema.
//
// A URL never carries a password: libpq reads passwords from its password
// file (PGPASSFILE, ~/.pgpass) or environment, so that no password is ever
// written into a queue manager's entry, a command line or a message.
#pragma once

#include <string>
#include <string_view>

namespace kxqm::pg {

// Why url cannot be used, or "" when it can.  The text never repeats the
// URL (it may hold the very password it complains about).
std::string url_problem(const std::string& url);
// Why name cannot be a schema of a queue manager, or "" when it can.
std::string schema_problem(std::string_view name);
// The schema a queue manager gets unless told otherwise: kxqm_ and its
// name in lower case, with every character other than a-z, 0-9 and _ as _.
std::string default_schema(std::string_view qmgr_name);

}  // namespace kxqm::pg
