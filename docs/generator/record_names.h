// record_names.h: how the reference names the four control records and
// their suffixes, read from the records' field tables.
#pragma once

#include <string>
#include <vector>

#include "records/record_layout.h"

namespace zolka_docs {

// "Message descriptor (KXMD)".
std::string record_title(const zolka::RecordLayout& layout);
// The anchor of the record's section on the stems page.
std::string record_anchor(const zolka::RecordLayout& layout);
// The suffixes a stem converter reads, and writes, in field order.
std::vector<std::string> read_suffixes(const zolka::RecordLayout& layout);
std::vector<std::string> write_suffixes(const zolka::RecordLayout& layout);
// The four layouts in the order of the stems page.
std::vector<const zolka::RecordLayout*> record_layouts();

// The anchor a Markdown heading gets: lower case, blanks as hyphens, other
// punctuation dropped.
std::string anchor(const std::string& heading);

}  // namespace zolka_docs
