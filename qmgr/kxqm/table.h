// table.h: the aligned tables of kxqm's listings: a header line and
// one line per row, columns two blanks apart, numeric columns right-aligned
// (header included) and the others left-aligned.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kxqm::tool {

struct Column {
  std::string header;
  bool number = false;
};

// Prints the table; every row has one cell per column.
void print_table(std::ostream& out, const std::vector<Column>& columns,
                 const std::vector<std::vector<std::string>>& rows);

}  // namespace kxqm::tool
