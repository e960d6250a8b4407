// table.cpp: printing aligned tables (see the header).
#include "table.h"

#include <algorithm>

namespace kxqm::tool {

namespace {

// One line of cells; the last column carries no trailing blanks.
void print_line(std::ostream& out, const std::vector<Column>& columns,
                const std::vector<std::size_t>& width, const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // A row with too few cells is filled up with blanks. The reference keeps the temporary string
    // alive until the end of this pass.
    const std::string& cell = c < cells.size() ? cells[c] : std::string();
    // The min keeps the unsigned subtraction from wrapping when a cell is wider than its column.
    // Width 5 with "abc" gives two blanks.
    std::string pad(width[c] - std::min(width[c], cell.size()), ' ');
    line += columns[c].number ? pad + cell : cell + pad;
    if (c + 1 < columns.size()) line += "  ";
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out << line << "\n";
}

}  // namespace

void print_table(std::ostream& out, const std::vector<Column>& columns,
                 const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width(columns.size());
  std::vector<std::string> header;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Starting from the header's length keeps the titles aligned even when there are no rows.
    width[c] = columns[c].header.size();
    header.push_back(columns[c].header);
  }
  for (const auto& r : rows)
    for (std::size_t c = 0; c < columns.size() && c < r.size(); ++c)
      width[c] = std::max(width[c], r[c].size());
  print_line(out, columns, width, header);
  // All widths must be known before the first line goes out, hence two passes over rows.
  for (const auto& r : rows) print_line(out, columns, width, r);
}

}  // namespace kxqm::tool
