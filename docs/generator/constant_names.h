// constant_names.h: looking up the published constants by value, so that a
// page can name the value it shows (4294967295 is KXEI_UNLIMITED).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolka_docs {

// The family of a constant: its name up to and including the first "_"
// after "KX" ("KXRC_", "KX_"); "ZOLKA." for the status variables.
std::string family_of(std::string_view name);

// Whether `name` marks the bounds of a range of selectors or parameter
// identifiers (KXIA_FIRST, KXCA_LAST_USED ...) rather than naming one.
bool is_range_marker(std::string_view name);

// The names that begin with one of `prefixes` and whose value is `value`,
// in table order, leaving out range markers and byte strings.
std::vector<std::string> names_with_value(const std::vector<std::string>& prefixes, int32_t value);

// "value" or "value (NAME, NAME)": the unsigned decimal a script sees, with
// the names of `prefixes` that have that value.
std::string named_value(const std::vector<std::string>& prefixes, int32_t value);

}  // namespace zolka_docs
