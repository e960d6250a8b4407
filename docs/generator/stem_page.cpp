// stem_page.cpp: the stems page: how stems are read and written, every
// suffix of the four control-record stems with its field, form, width and
// initial value, and the output stems of the three message decoders.
#include <cstring>
#include <string>

#include "constant_names.h"
#include "decoders/event_names.h"
#include "decoders/header_decoder.h"
#include "decoders/trigger_decoder.h"
#include "kxic.h"
#include "markdown.h"
#include "record_names.h"
#include "reference.h"

namespace zolka_docs {

namespace {

// Builds the text of stems.md by joining fixed prose with tables generated from the record layouts
// and the decoders' field and name lists. For each control record, initial_record fills a buffer
// through the package's own initialiser, and record_section walks the layout, handing
// initial_value the address of each field in that buffer. The header, event and trigger sections
// take their rows from the decoders, and constant names are looked up from numeric values. No
// state is kept between calls; stems_page fixes the order of the sections.
constexpr char kIntroduction[] =
    "# Stems\n\n"
    "Most functions take the names of the script's stems rather than values. A stem argument "
    "is the stem's name with its period, such as `md.`; each variable is that name followed "
    "directly by a fixed suffix, such as `md.PRI`. Suffixes are in capitals, and the stem "
    "name is used exactly as passed, so the usual REXX rules for compound variables apply "
    "(`md.` and `MD.` are the same stem).\n\n"
    "That takes in tail substitution: a variable of the script named like a suffix stands for "
    "its value in the name, so with `msgid = 'x1'` set, the package's `md.MSGID` is the "
    "script's `md.msgid`, the variable `MD.x1`. A tail that comes out longer than 256 bytes "
    "and holds a character that no symbol holds (a blank, say) names a variable that the "
    "interpreter does not let a function package reach: such a field is neither read nor "
    "written (where the trace shows the field, it shows rc 8), and the rest of the stem is left as "
    "it was.\n\n"
    "Reading a stem builds a record from its initial contents, then takes each suffix that is "
    "set: a variable that is unset, empty, or holds its own name is ignored. Numbers are read "
    "from their leading decimal digits (after blanks and one sign) in 32 bits, so "
    "`4294967295` reads as -1; text fields take the characters up to a first NUL, cut to the "
    "field's width; byte fields take exactly the width, padding with NULs.\n\n"
    "Writing a stem sets every suffix of the record: numbers as unsigned decimal (-1 is "
    "written `4294967295`), text up to its first NUL, bytes at their full width. Then it "
    "sets `ZLIST` to the list of the suffixes written. An output stem may be the same stem as "
    "the input one.\n\n";

// Fixed prose, like the introduction: no table feeds it, so a change in how data stems are read or
// written has to be made here by hand.
constexpr char kDataStems[] =
    "## Data stems\n\n"
    "Messages travel in data stems: two variables, the stem name followed by `0` and by "
    "`1`.\n\n"
    "| Variable | Put, decoders (read) | Get, browse (read and written) |\n"
    "|---|---|---|\n"
    "| `stem.0` | the message's length in bytes | on entry the buffer size; on return the "
    "message's full length |\n"
    "| `stem.1` | the message's bytes, NULs included | on return the bytes that fitted the "
    "buffer |\n\n"
    "The length is never measured from the `1` variable: set `stem.0 = length(stem.1)`.\n\n";

// The names that may name the initial value of a field (a prefix of them).
struct FieldFamily {
  // Compared with the layout's title, so it has to be spelled exactly as there.
  const char* record;
  // Compared with the layout's field name, not with a stem suffix.
  const char* field;
  // The longer the prefix, the fewer constants qualify: KXRO_NONE admits far fewer names than a
  // bare KXRO_ would.
  const char* prefix;
};
// The record is part of the key because field names repeat: Options occurs in both KXPMO and
// KXGMO, with a different prefix for each.
constexpr FieldFamily kFieldFamilies[] = {
    {"KXOD", "ObjectType", "KXOT_"},
    {"KXMD", "Report", "KXRO_NONE"},
    {"KXMD", "MsgType", "KXMT_"},
    {"KXMD", "Expiry", "KXEI_"},
    {"KXMD", "Feedback", "KXFB_"},
    {"KXMD", "Encoding", "KXENC_"},
    {"KXMD", "CodedCharSetId", "KXCCSI_Q_MGR"},
    {"KXMD", "Priority", "KXPRI_"},
    {"KXMD", "Persistence", "KXPER_"},
    {"KXMD", "PutApplType", "KXAT_"},
    {"KXPMO", "Options", "KXPMO_NONE"},
    {"KXGMO", "Options", "KXGMO_NONE"},
    {"KXGMO", "WaitInterval", "KXWI_"},
};

// Returns a list of one prefix, or an empty list for a field without an entry, because named_value
// takes a list of families. The first matching row wins, so a second row for the same record and
// field would have no effect.
std::vector<std::string> family_for(const char* record, const char* field) {
  for (const FieldFamily& f : kFieldFamilies) {
    if (std::strcmp(f.record, record) == 0 && std::strcmp(f.field, field) == 0) return {f.prefix};
  }
  return {};
}

// The word for the "Carried as" column. kNone gives an empty string, which record_section never
// shows because it skips such fields first.
const char* kind_name(zolka::StemKind kind) {
  switch (kind) {
    case zolka::StemKind::kNumber:
      return "number";
    case zolka::StemKind::kText:
      return "text";
    case zolka::StemKind::kBytes:
      return "bytes";
    case zolka::StemKind::kNone:
      break;
  }
  return "";
}

// Starts from record_size zero bytes and lets the initialiser chosen by title write over them. The
// title therefore decides which struct the buffer is treated as, and record_size must cover that
// struct. A title that matches none of the four leaves the buffer all zero.
std::vector<unsigned char> initial_record(const zolka::RecordLayout& layout) {
  std::vector<unsigned char> bytes(layout.record_size);
  const std::string_view title = layout.title;
  if (title == "KXOD") kx_init_od(reinterpret_cast<KXOD*>(bytes.data()));
  if (title == "KXMD") kx_init_md(reinterpret_cast<KXMD*>(bytes.data()));
  if (title == "KXPMO") kx_init_pmo(reinterpret_cast<KXPMO*>(bytes.data()));
  if (title == "KXGMO") kx_init_gmo(reinterpret_cast<KXGMO*>(bytes.data()));
  return bytes;
}

// Turns the bytes at the field's place into the text of the "Initial value" column. The pointer
// must already include the field's offset and have the whole field behind it.
std::string initial_value(const zolka::RecordLayout& layout, const zolka::RecordField& field,
                          const unsigned char* at) {
  switch (field.kind) {
    case zolka::StemKind::kNumber: {
      // Copied rather than read through a cast pointer, since a byte buffer promises no alignment
      // or type at this place. Four bytes are taken whatever field.width says, so a kNumber field
      // has to be a 32-bit one.
      int32_t value;
      std::memcpy(&value, at, sizeof value);
      return named_value(family_for(layout.title, field.name), value);
    }
    case zolka::StemKind::kText: {
      // strnlen stops at the width because a text that fills its field has no closing NUL: a field
      // of width 4 holding ABCD yields those four characters and does not run on into the next
      // field.
      const std::string text(reinterpret_cast<const char*>(at),
                             strnlen(reinterpret_cast<const char*>(at), field.width));
      return text.empty() ? "empty" : code(text);
    }
    case zolka::StemKind::kBytes: {
      // A single non-zero byte decides the answer. With width 24 and only zero bytes the cell
      // reads "24 NULs".
      for (size_t i = 0; i < field.width; ++i) {
        if (at[i] != 0) return "not all NUL";
      }
      return std::to_string(field.width) + " NULs";
    }
    case zolka::StemKind::kNone:
      break;
  }
  return "";
}

// Goes over the fields twice: once for the table of those the stem carries, once to name the kNone
// fields in a closing sentence.
std::string record_section(const zolka::RecordLayout& layout) {
  const std::vector<unsigned char> initial = initial_record(layout);
  Table table({"Read as", "Written as", "Field", "Carried as", "Width", "Initial value"});
  for (size_t i = 0; i < layout.field_count; ++i) {
    const zolka::RecordField& field = layout.fields[i];
    if (field.kind == zolka::StemKind::kNone) continue;
    // The two suffixes are tested separately, since a field may be carried in one direction only;
    // a null suffix becomes plain words instead of code.
    table.row({field.read_suffix ? code(field.read_suffix) : "not read",
               field.write_suffix ? code(field.write_suffix) : "not written", code(field.name),
               kind_name(field.kind), std::to_string(field.width),
               initial_value(layout, field, initial.data() + field.offset)});
  }
  std::string text = "## " + record_title(layout) + "\n\n" + table.text() +
                     "\nWritten stems end with `ZLIST` = " + code(layout.zlist) + ".";
  std::vector<std::string> hidden;
  for (size_t i = 0; i < layout.field_count; ++i) {
    if (layout.fields[i].kind == zolka::StemKind::kNone)
      hidden.push_back(code(layout.fields[i].name));
  }
  // Without this test, a record whose fields are all carried would end with a sentence that names
  // nothing.
  if (!hidden.empty()) {
    text += " The fields " + joined(hidden, ", ") +
            " are not carried by the stem; the package fills them in.";
  }
  return text + "\n\n";
}

// integer_note is the wording for kNumber fields, so each caller can add a remark to it; every
// other kind is shown as "text".
std::string decoded_fields(std::span<const zolka::MessageField> fields, const char* integer_note) {
  Table table({"Suffix", "Field", "Carried as", "Width"});
  for (const zolka::MessageField& f : fields) {
    table.row({code(f.suffix), code(f.field),
               f.kind == zolka::StemKind::kNumber ? integer_note : "text",
               std::to_string(f.width)});
  }
  return table.text();
}

// The link to the message descriptor section uses record_anchor, which derives from the same
// record_title that record_section prints as the heading, so the two change together.
std::string header_section() {
  return "## Header stems\n\n"
         "`ZOLKAHXT` sets, in the output stem, the fields of the header it finds, `TYPE` and "
         "`NAME` (both the header's kind, `DLH` or `XQH`), and in `0` and `1` the length and "
         "bytes of the data after the header. Text fields are cut at a first NUL; trailing "
         "blanks remain.\n\n"
         "### Dead-letter header (DLH)\n\n" +
         decoded_fields(zolka::header_fields(zolka::HeaderKind::kDeadLetter), "number") +
         "\n`ZLIST` = " + code(zolka::header_zlist(zolka::HeaderKind::kDeadLetter)) + "\n\n" +
         "### Transmission-queue header (XQH)\n\n" +
         decoded_fields(zolka::header_fields(zolka::HeaderKind::kTransmission), "number") +
         "\nThe message descriptor inside the header is written as a [message descriptor "
         "stem](#" +
         record_anchor(zolka::kMessageDescriptorLayout) +
         ") would be, into the "
         "same stem.\n\n`ZLIST` = " +
         code(zolka::header_zlist(zolka::HeaderKind::kTransmission)) + "\n\n";
}

// The decoders' lists hold a short name and a number only, so the constant column is found by
// searching for names with that value.
std::string event_section() {
  std::string text =
      "## Event stems\n\n"
      "`ZOLKAEVENT` sets `TYPE` (`EVENT`), `NAME` (the short name of the event type), `REA` "
      "(the reason code that is the event type), each parameter under its short name, and "
      "`ZLIST`, which starts `NAME TYPE REA` and lists every variable set. A parameter "
      "identifier without a short name is set under the identifier in decimal, and -1 under "
      "`NA`. A list parameter sets `name.0` to its count and `name.1`, `name.2` ... to its "
      "items. Error identifiers and auxiliary error data are written as eight hexadecimal "
      "digits.\n\n### Event types\n\n";
  Table types({"`NAME`", "Reason code", "Constant"});
  for (const zolka::ShortName& type : zolka::event_type_names()) {
    // One value may belong to several constants; all names found go into the one cell, separated
    // by commas.
    std::vector<std::string> names = names_with_value({"KXRC_"}, type.value);
    std::vector<std::string> coded_names;
    for (const std::string& n : names) coded_names.push_back(code(n));
    types.row({code(type.name), std::to_string(type.value), joined(coded_names, ", ")});
  }
  text += types.text() + "\n### Parameters\n\n";
  Table parameters({"Suffix", "Identifier", "Constant"});
  // Parameter identifiers are looked up in all six families at once, as the short-name list does
  // not say which family a number comes from.
  const std::vector<std::string> families = {"KXIA_", "KXIACF_", "KXIACH_",
                                             "KXCA_", "KXCACF_", "KXCACH_"};
  for (const zolka::ShortName& parameter : zolka::parameter_short_names()) {
    std::vector<std::string> coded_names;
    for (const std::string& n : names_with_value(families, parameter.value)) {
      coded_names.push_back(code(n));
    }
    parameters.row(
        {code(parameter.name), std::to_string(parameter.value), joined(coded_names, ", ")});
  }
  return text + parameters.text() + "\n";
}

// The two tables differ in their note for numbers: the rule about blank fields covers text, so the
// trigger message table adds that numbers are always set.
std::string trigger_section() {
  return "## Trigger stems\n\n"
         "`ZOLKATM` sets each field that is not blank (a field counts as blank when it starts "
         "with a NUL or holds only blanks) and `ZLIST`, listing what it set, each suffix "
         "followed by a blank.\n\n"
         "### From a trigger message (KXTM)\n\n" +
         decoded_fields(zolka::trigger_message_fields(), "number, always set") +
         "\n`PL` receives the trigger data string (KXTMC2, 732 characters) for the "
         "application the message asks to start: the message's fields at their places, "
         "blanks elsewhere, and the queue manager's name that the calling thread is connected "
         "to.\n\n"
         "### From trigger data (KXTMC2)\n\n" +
         decoded_fields(zolka::trigger_data_fields(), "number") + "\n";
}

}  // namespace

// Sections are appended with nothing between them, so each has to end with its own blank line, or
// the next heading would run into it.
Page stems_page() {
  std::string text = kIntroduction;
  text += kDataStems;
  for (const zolka::RecordLayout* layout : record_layouts()) text += record_section(*layout);
  text += header_section();
  text += event_section();
  text += trigger_section();
  return {"stems.md", text};
}

}  // namespace zolka_docs
