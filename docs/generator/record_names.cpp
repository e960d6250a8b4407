// record_names.cpp: names of the control records (see record_names.h).
#include "record_names.h"

#include <cctype>
#include <string_view>

namespace zolka_docs {

// Labels and lists for the control records, worked out from a layout's title and its field table.
// record_title is the base: record_anchor passes its result to anchor, so a changed title also
// changes the link to that section. A title outside the four known ones gets the kind "Record".
std::string record_title(const zolka::RecordLayout& layout) {
  const std::string_view title = layout.title;
  const char* kind = title == "KXOD"    ? "Object descriptor"
                     : title == "KXMD"  ? "Message descriptor"
                     : title == "KXPMO" ? "Put options"
                     : title == "KXGMO" ? "Get options"
                                        : "Record";
  return std::string(kind) + " (" + layout.title + ")";
}

// "Put options (KXPMO)" becomes "put-options-kxpmo": the brackets vanish without leaving a hyphen.
std::string anchor(const std::string& heading) {
  std::string out;
  for (char c : heading) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (c == ' ') {
      out += '-';
    }
  }
  return out;
}

std::string record_anchor(const zolka::RecordLayout& layout) {
  return anchor(record_title(layout));
}

// Fields with a null read_suffix are left out, so positions here need not match field indexes.
std::vector<std::string> read_suffixes(const zolka::RecordLayout& layout) {
  std::vector<std::string> out;
  for (size_t i = 0; i < layout.field_count; ++i) {
    if (layout.fields[i].read_suffix) out.push_back(layout.fields[i].read_suffix);
  }
  return out;
}

// Tests write_suffix alone, so a field can appear here and not in read_suffixes.
std::vector<std::string> write_suffixes(const zolka::RecordLayout& layout) {
  std::vector<std::string> out;
  for (size_t i = 0; i < layout.field_count; ++i) {
    if (layout.fields[i].write_suffix) out.push_back(layout.fields[i].write_suffix);
  }
  return out;
}

std::vector<const zolka::RecordLayout*> record_layouts() {
  return {&zolka::kObjectDescriptorLayout, &zolka::kMessageDescriptorLayout,
          &zolka::kPutOptionsLayout, &zolka::kGetOptionsLayout};
}

}  // namespace zolka_docs
