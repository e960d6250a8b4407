// constant_names.cpp: constants by value (see constant_names.h).
#include "constant_names.h"

#include "core/constant_table.h"
#include "markdown.h"

namespace zolka_docs {

// Turns a number back into constant names by scanning the package's constant table. named_value
// formats the number and asks names_with_value for the matching names, which passes over records
// that is_range_marker recognises; that test uses family_of to split a name into prefix and rest.
bool is_range_marker(std::string_view name) {
  const std::string family = family_of(name);
  // Only these families have bounds. KXCFC_LAST also ends in LAST but is a value of its own, so it
  // must stay nameable.
  const bool selectors = family == "KXIA_" || family == "KXIACF_" || family == "KXIACH_" ||
                         family == "KXCA_" || family == "KXCACF_" || family == "KXCACH_";
  const std::string_view rest = name.substr(family.size());
  return selectors && (rest == "FIRST" || rest == "LAST" || rest == "LAST_USED");
}

std::string family_of(std::string_view name) {
  if (name.substr(0, 6) == "ZOLKA.") return "ZOLKA.";
  // Starting at index 2 skips the "KX": KXRC_NONE gives "KXRC_", and a name such as KX_ followed
  // by more gives "KX_". Without an underscore the whole name is the family.
  const size_t underscore = name.find('_', 2);
  return std::string(
      name.substr(0, underscore == std::string_view::npos ? name.size() : underscore + 1));
}

std::vector<std::string> names_with_value(const std::vector<std::string>& prefixes, int32_t value) {
  std::vector<std::string> names;
  for (size_t i = 0; i < zolka::kConstantTableSize; ++i) {
    const zolka::ConstantRecord& record = zolka::kConstantTable[i];
    // The value of a byte-string record is its count of NULs, so matching it against a number
    // would give false names.
    if (zolka::is_end_marker(record) || record.kind == zolka::kConstantBytes) continue;
    if (record.value != value || is_range_marker(record.name)) continue;
    const std::string_view name = record.name;
    for (const std::string& prefix : prefixes) {
      if (name.substr(0, prefix.size()) == prefix) {
        names.push_back(record.name);
        // A name that fits two of the prefixes is listed once.
        break;
      }
    }
  }
  return names;
}

std::string named_value(const std::vector<std::string>& prefixes, int32_t value) {
  // The cast shows the value as a script sees it: -1 becomes 4294967295. The lookup below still
  // uses the signed value, as the table does.
  std::string text = std::to_string(static_cast<uint32_t>(value));
  const std::vector<std::string> names = names_with_value(prefixes, value);
  if (names.empty()) return text;
  std::vector<std::string> coded;
  for (const std::string& n : names) coded.push_back(code(n));
  return text + " (" + joined(coded, ", ") + ")";
}

}  // namespace zolka_docs
