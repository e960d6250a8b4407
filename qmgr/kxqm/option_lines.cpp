// option_lines.cpp: a command's option lines, aligned (see the header).
#include "option_lines.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kxqm::tool {

namespace {

constexpr std::size_t kIndent = 2;
constexpr std::size_t kGap = 2;
constexpr std::size_t kMostPadding = 6;

// "--name FORM".
std::string head_of(const OptionRow& row) {
  const std::string form = value_form(row);
  return row.name + (form.empty() ? "" : " " + form);
}

// The column each row's description starts at.
std::vector<std::size_t> description_columns(const std::vector<std::string>& heads) {
  std::vector<std::size_t> columns(heads.size(), kDescriptionColumn);
  auto fits = [](const std::string& head) {
    return kIndent + head.size() + kGap <= kDescriptionColumn;
  };
  for (std::size_t first = 0; first < heads.size();) {
    if (fits(heads[first])) {
      ++first;
      continue;
    }
    // The run of long heads from first on whose lengths lie within kMostPadding.
    std::size_t shortest = heads[first].size(), longest = shortest, end = first + 1;
    for (; end < heads.size() && !fits(heads[end]); ++end) {
      const std::size_t size = heads[end].size();
      if (std::max(longest, size) - std::min(shortest, size) > kMostPadding) break;
      shortest = std::min(shortest, size);
      longest = std::max(longest, size);
    }
    for (std::size_t i = first; i < end; ++i) columns[i] = kIndent + longest + kGap;
    first = end;
  }
  return columns;
}

// The lines of text from column on: its own lines, each broken between
// words where it would pass kHelpWidth.
std::vector<std::string> wrapped(const std::string& text, std::size_t first_column) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string current;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const std::size_t column = lines.empty() ? first_column : kDescriptionColumn;
      if (!current.empty() && column + current.size() + 1 + word.size() > kHelpWidth) {
        lines.push_back(current);
        current.clear();
      }
      current += (current.empty() ? "" : " ") + word;
    }
    lines.push_back(current);
  }
  return lines;
}

}  // namespace

void write_option_lines(std::ostream& out, const OptionRows& rows) {
  std::vector<std::string> heads;
  for (const OptionRow* row : rows) heads.push_back(head_of(*row));
  const std::vector<std::size_t> columns = description_columns(heads);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> lines = wrapped(described(*rows[i]), columns[i]);
    std::string head = std::string(kIndent, ' ') + heads[i];
    head.resize(columns[i], ' ');
    for (std::size_t l = 0; l < lines.size(); ++l)
      out << (l == 0 ? head : std::string(kDescriptionColumn, ' ')) << lines[l] << "\n";
  }
}

}  // namespace kxqm::tool
