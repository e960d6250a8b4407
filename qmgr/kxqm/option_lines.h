// option_lines.h: the option lines of a command's help, made from its
// rows: two blanks, the option and the form of its value, then its
// description from column 25 on (kDescriptionColumn), or two blanks after
// an option too long for that; its further lines start at column 25 too.
#pragma once

#include <cstddef>
#include <ostream>

#include "option_row.h"

namespace kxqm::tool {

// Where descriptions start, counted from 0.
constexpr std::size_t kDescriptionColumn = 25;
// No line of an option's description goes past this column: a line of
// its help that would is broken between words.
constexpr std::size_t kHelpWidth = 85;

// Writes an option line and the lines that go on with its description for
// each of rows.  Options too long for kDescriptionColumn that follow one
// another line their descriptions up, when that pads none of them by
// more than six blanks.
void write_option_lines(std::ostream& out, const OptionRows& rows);

}  // namespace kxqm::tool
