// constant_page.cpp: every constant the package publishes to scripts, by
// family and in publication order, with the text a script finds in the
// variable.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "constant_names.h"
#include "core/constant_table.h"
#include "markdown.h"
#include "record_names.h"
#include "reference.h"

namespace zolka_docs {

namespace {

// Builds the page of constants from the package's constant table. constants_page walks the table
// once and sorts pointers to the records into sections by family, in order of first appearance; it
// then writes an index and the text of each section. Titles come from a fixed list, and a family
// without one ends the generator. The index links and the section headings are composed in
// different functions and have to lead to the same anchor.
struct Family {
  const char* prefix;
  const char* title;
};

// Prefixes are compared whole with what family_of returns, so each needs its closing underscore
// (or the period of "ZOLKA."), and KXCA_ cannot be taken for KXCACF_. The order of the rows has no
// effect on the page, which follows the constant table. A new family in that table needs a row
// here before the page can be built.
constexpr Family kFamilies[] = {
    {"KX_", "lengths of fields and names"},
    {"KXAT_", "application types"},
    {"KXCA_", "character attribute selectors"},
    {"KXCACF_", "character parameters of command and event messages"},
    {"KXCACH_", "character parameters of channels"},
    {"KXCC_", "completion codes"},
    {"KXCCSI_", "coded character set identifiers"},
    {"KXCFC_", "whether a command message is the last of its set"},
    {"KXCFH_", "the header of command and event messages"},
    {"KXCFIL_", "integer-list parameters"},
    {"KXCFIN_", "integer parameters"},
    {"KXCFSL_", "string-list parameters"},
    {"KXCFST_", "string parameters"},
    {"KXCFT_", "structure types of command and event messages"},
    {"KXCHIDS_", "channel in-doubt states"},
    {"KXCHS_", "channel states"},
    {"KXCHSR_", "channel stop requests"},
    {"KXCHTAB_", "channel tables"},
    {"KXCMD_", "command codes, and the categories of event messages"},
    {"KXCMDL_", "command levels"},
    {"KXCO_", "close options"},
    {"KXEI_", "expiry"},
    {"KXENC_", "encodings of numbers"},
    {"KXET_", "escape types"},
    {"KXEVR_", "event reporting"},
    {"KXFB_", "feedback codes"},
    {"KXFC_", "force options"},
    {"KXGMO_", "get-message options"},
    {"KXHC_", "connection handles"},
    {"KXHO_", "object handles"},
    {"KXIA_", "integer attribute selectors"},
    {"KXIACF_", "integer parameters of command and event messages"},
    {"KXIACH_", "integer parameters of channels"},
    {"KXIAV_", "attribute values"},
    {"KXIDO_", "in-doubt resolutions"},
    {"KXMCAS_", "message channel agent states"},
    {"KXMDS_", "message delivery sequences"},
    {"KXMT_", "message types"},
    {"KXOO_", "open options"},
    {"KXOT_", "object types"},
    {"KXPER_", "persistence"},
    {"KXPL_", "platforms"},
    {"KXPMO_", "put-message options"},
    {"KXPO_", "purge options"},
    {"KXPRI_", "priority"},
    {"KXQA_", "queue attribute values"},
    {"KXQDT_", "queue definition types"},
    {"KXQO_", "quiesce options"},
    {"KXQSIE_", "service interval events"},
    {"KXQT_", "queue types"},
    {"KXRO_", "report options"},
    {"KXRP_", "replace options"},
    {"KXRQ_", "reason qualifiers"},
    {"KXSCO_", "queue scope"},
    {"KXSP_", "syncpoint availability"},
    {"KXTC_", "trigger control"},
    {"KXTT_", "trigger types"},
    {"KXUS_", "queue usage"},
    {"KXWI_", "wait interval"},
    {"KXRC_", "reason codes"},
    {"KXRCCF_", "reason codes of command and event messages"},
    {"ZOLKA.", "the status variables, set to 0"},
};

// Returns the title for an exact prefix. It must not be asked for the "bytes" section, which has
// no row; both callers test for that name first.
const char* family_title(const std::string& prefix) {
  for (const Family& family : kFamilies) {
    if (prefix == family.prefix) return family.title;
  }
  // A missing title stops the run with status 2 instead of leaving a gap in the page. std::exit
  // does not return, so no value is needed after it.
  std::fprintf(stderr, "zolka_docgen: the constant family %s has no title\n", prefix.c_str());
  std::exit(2);
}

// Byte strings form a section of their own, whatever their prefix.
std::string section_of(const zolka::ConstantRecord& record) {
  // The kind is tested before the name, so a byte string whose name begins with KX_ does not land
  // among the numbers of that family.
  return record.kind == zolka::kConstantBytes ? "bytes" : family_of(record.name);
}

// Writes one section: heading, an optional paragraph, then a table in the order of the records.
// The list must not be empty, because the first record decides on the paragraph; constants_page
// creates a section only when it has a record to put in it.
std::string section_text(const std::string& section,
                         const std::vector<const zolka::ConstantRecord*>& records) {
  std::string text;
  Table table({"Name", "Value"});
  if (section == "bytes") {
    text =
        "## Byte strings\n\nThese variables hold NUL bytes, not a number: the values that "
        "stand for \"no identifier\".\n\n";
    // For a byte string the record's value is the number of NUL bytes, not a number the script
    // reads.
    for (const auto* r : records) table.row({code(r->name), std::to_string(r->value) + " NULs"});
    return text + table.text() + "\n";
  }
  // The wording after the hashes must stay in step with the heading constants_page passes to
  // anchor(), or the index links lead nowhere.
  text = "## " + code(section) + ": " + family_title(section) + "\n\n";
  // The first record stands for the whole family, so the paragraph on the reason-code map depends
  // on the kind of that one record.
  const bool reasons = records.front()->kind == zolka::kConstantReason;
  if (reasons) {
    text +=
        "Each value is also a tail of the reason-code map: `ZOLKA.RCMAP.n` holds the name "
        "of reason code n (for 0, the later `KXRC_NONE`).\n\n";
  }
  for (const auto* r : records) {
    const uint32_t published = static_cast<uint32_t>(r->value);
    std::string value = std::to_string(published);
    // A negative value is shown both ways: -1 reads "4294967295 (that is, -1)".
    if (r->value < 0) value += " (that is, " + std::to_string(r->value) + ")";
    table.row({code(r->name), value});
  }
  return text + table.text() + "\n";
}

}  // namespace

// The two vectors run in parallel: order[i] is the name of the section whose records are in
// sections[i].
Page constants_page() {
  std::vector<std::string> order;
  std::vector<std::vector<const zolka::ConstantRecord*>> sections;
  size_t published = 0;
  for (size_t i = 0; i < zolka::kConstantTableSize; ++i) {
    const zolka::ConstantRecord& record = zolka::kConstantTable[i];
    // The end marker is not a constant; leaving before the count keeps it out of the published
    // total.
    if (zolka::is_end_marker(record)) break;
    ++published;
    const std::string section = section_of(record);
    // A linear search for the section. If it runs to the end, the index equals order.size(), which
    // is the place the new entry takes when both vectors grow by one.
    size_t at = 0;
    while (at < order.size() && order[at] != section) ++at;
    if (at == order.size()) {
      order.push_back(section);
      sections.emplace_back();
    }
    // The pointer refers to the constant table itself, so it stays valid while the vectors grow.
    sections[at].push_back(&record);
  }
  std::string text =
      "# Constants\n\n"
      "`ZOLKAINIT` and `ZOLKACONS` set these " +
      std::to_string(published) +
      " variables in the calling script, so that options, selectors and codes are written by "
      "name: `KXOO_OUTPUT + KXOO_FAIL_IF_QUIESCING`. Numbers are published as the unsigned "
      "decimal of their 32 bits, so a negative value reads as a large number (-1 as "
      "`4294967295`); handed back to the package it means the same value again.\n\n"
      "## Families\n\n";
  Table index({"Family", "What", "Names"});
  for (size_t i = 0; i < order.size(); ++i) {
    // Repeats the section's heading without the code marks, for anchor() to turn into the link
    // target.
    const std::string heading =
        order[i] == "bytes" ? "Byte strings" : order[i] + ": " + family_title(order[i]);
    // Appended piece by piece: GCC 12 warns falsely of overlapping copies
    // in "[" + a temporary string.
    std::string link = "[";
    link += order[i] == "bytes" ? std::string("bytes") : code(order[i]);
    link += "](#";
    link += anchor(heading);
    link += ")";
    index.row({link, order[i] == "bytes" ? "byte strings" : family_title(order[i]),
               std::to_string(sections[i].size())});
  }
  text += index.text() + "\n";
  for (size_t i = 0; i < order.size(); ++i) text += section_text(order[i], sections[i]);
  return {"constants.md", text};
}

}  // namespace zolka_docs
