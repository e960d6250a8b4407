// function_pages.cpp: one page per REXX function: its call, arguments with
// their failure texts, the stems it reads and writes with every suffix, its
// result, its whole failure table, its trace category and an example.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decoders/event_names.h"
#include "decoders/header_decoder.h"
#include "decoders/trigger_decoder.h"
#include "function_notes.h"
#include "markdown.h"
#include "package/function_table.h"
#include "record_names.h"
#include "reference.h"

namespace zolka_docs {

namespace {

// Turns each entry of the package's function table into one Markdown page. function_pages walks
// the table and sends a spec whose is_lifecycle() holds to lifecycle_page and the others to
// frame_function_page; both fetch the function's notes and append sections in page order. Each
// section helper returns finished text ending in a blank line, or nothing at all, so the pieces
// can be joined without separators. The helpers share no changing state; a spec and notes that do
// not fit together stop the generator instead of yielding a page with a gap.
std::string call_line(const zolka::FunctionSpec& spec) {
  std::string line = "result = " + std::string(spec.name) + "(";
  for (size_t i = 0; i < spec.args.size(); ++i) {
    // The comma goes in front of every argument but the first, so a spec without arguments still
    // gives a well-formed call with empty parentheses.
    if (i) line += ", ";
    line += spec.args[i].name;
  }
  return line + ")";
}

// Both return codes are computed from the argument's position alone, so moving an argument in the
// spec changes the codes printed for it. The lookups take the zero-based index while the page
// counts from 1: the argument at i = 1 is shown as number 2 with null_argument_code(1) and
// zero_argument_code(1).
std::string arguments_section(const zolka::FunctionSpec& spec) {
  if (spec.args.empty()) return "## Arguments\n\nNone.\n\n";
  Table table({"#", "Name", "What to pass", "Omitted", "Empty"});
  for (size_t i = 0; i < spec.args.size(); ++i) {
    const zolka::ArgSpec& arg = spec.args[i];
    table.row({std::to_string(i + 1), code(arg.name), arg.meaning,
               std::to_string(zolka::null_argument_code(i)),
               std::to_string(zolka::zero_argument_code(i))});
  }
  return "## Arguments\n\n" + table.text() +
         "\nEvery argument is required and may not be the empty string; the two columns on the "
         "right give the return code of each case (see Failures). A number given as text is "
         "read from its leading decimal digits, after blanks and an optional sign.\n\n";
}

// Wraps each word separately, so that joined() puts its separator between the code spans and not
// inside one long span.
std::vector<std::string> coded(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const std::string& w : words) out.push_back(code(w));
  return out;
}

// "### `vdata` (argument 2): "
std::string stem_heading(const zolka::FunctionSpec& spec, size_t index) {
  // The heading line is left open: the caller appends the kind of stem, its direction and the
  // blank line that ends the heading.
  return "### " + code(spec.args[index].name) + " (argument " + std::to_string(index + 1) + "): ";
}

// Describes a stem that is mapped to a record. stems_section sends only kRecordIn and kRecordOut
// here, so whatever is not kRecordIn is described as written. Title, suffixes, ZLIST value and
// link are all taken from the argument's layout, which keeps the page in step with the layout
// table.
std::string record_stem(const zolka::FunctionSpec& spec, size_t index) {
  const zolka::ArgSpec& arg = spec.args[index];
  // A record argument must name its layout, since the pointer is dereferenced just below. Stopping
  // here names the function and the argument, counted from 1 as on the page.
  if (arg.layout == nullptr) {
    std::fprintf(stderr, "zolka_docgen: argument %zu of %s holds a record but names no layout\n",
                 index + 1, spec.name);
    std::abort();
  }
  const zolka::RecordLayout& layout = *arg.layout;
  const bool reads = arg.role == zolka::ArgRole::kRecordIn;
  std::string text = stem_heading(spec, index) + record_title(layout) + ", " +
                     (reads ? "read" : "written") + "\n\n";
  if (reads) {
    text += "Suffixes read: " + joined(coded(read_suffixes(layout))) +
            ". A variable that is not set leaves its field at the initial value.";
    // The layouts are compared by address, so the extra sentence appears only for this one layout
    // object; a copy with the same contents would not get it.
    if (&layout == &zolka::kObjectDescriptorLayout) {
      text +=
          " A first argument that does not end in a period is not a stem but the name of "
          "a queue: the descriptor then names that queue.";
    }
  } else {
    text += "Suffixes written: " + joined(coded(write_suffixes(layout))) +
            ", then `ZLIST` = " + code(layout.zlist) + ".";
  }
  // The path starts with ../ because function pages lie in functions/ while stems.md is one
  // directory above. Title and anchor come from the same layout, so the anchor must stay the one
  // that the heading in stems.md produces.
  return text + " See [" + record_title(layout) + "](../stems.md#" + record_anchor(layout) +
         ") for each field.\n\n";
}

// Keeps the order of the decoder's field table. The words are parted by blanks, the default
// separator of joined().
std::string suffix_list(std::span<const zolka::MessageField> fields) {
  std::vector<std::string> words;
  for (const auto& f : fields) words.push_back(f.suffix);
  return joined(coded(words));
}

// Covers both roles of a data stem: kDataIn is only read, and the other role that stems_section
// sends here, kDataInOut, also gives a buffer size on entry and receives the length on return.
std::string data_stem(const zolka::FunctionSpec& spec, size_t index) {
  if (spec.args[index].role == zolka::ArgRole::kDataIn) {
    return stem_heading(spec, index) + "data stem, read\n\n" +
           "The stem's `0` variable holds the length in bytes, its `1` variable the bytes. "
           "See [Data stems](../stems.md#data-stems).\n\n";
  }
  return stem_heading(spec, index) + "data stem, read and written\n\n" +
         "On entry the stem's `0` variable gives the buffer size in bytes (unset counts as "
         "0). On return it holds the message's full length, and the `1` variable holds "
         "the bytes that fitted the buffer. See [Data stems](../stems.md#data-stems).\n\n";
}

// Describes the output stem of a decoder. The role kFieldsOut is the same for every decoder, so
// the notes have to say which kind of fields arrives. Suffixes are read from the decoders' own
// tables, while names such as TYPE, NAME and ZLIST are written out in the text.
std::string fields_stem(const zolka::FunctionSpec& spec, size_t index, FieldsStem fields) {
  const std::string heading = stem_heading(spec, index);
  switch (fields) {
    case FieldsStem::kHeader: {
      // The descriptor embedded in a transmission-queue header is listed with the suffixes of the
      // message descriptor's layout, so a field added to that layout shows up here too.
      std::vector<std::string> md = write_suffixes(zolka::kMessageDescriptorLayout);
      return heading + "header stem, written\n\n" + "For a dead-letter header: " +
             suffix_list(zolka::header_fields(zolka::HeaderKind::kDeadLetter)) +
             ", `TYPE` and `NAME` (both `DLH`). For a transmission-queue header: " +
             suffix_list(zolka::header_fields(zolka::HeaderKind::kTransmission)) +
             ", the embedded message descriptor under " + joined(coded(md)) +
             ", `TYPE` and `NAME` (both `XQH`). In both cases `0` and `1` receive the "
             "length and bytes of the data after the header, and `ZLIST` lists the suffixes. "
             "See [Header stems](../stems.md#header-stems).\n\n";
    }
    // Only the two counts are computed, from the sizes of the decoder's name tables; the names
    // themselves are left to the stems page.
    case FieldsStem::kEvent:
      return heading + "event stem, written\n\n" +
             "`TYPE` (`EVENT`), `NAME` (the event type's short name), `REA` (the reason), one "
             "variable per parameter under its short name (lists as `name.0`, `name.1` ...), "
             "and `ZLIST`. See [Event stems](../stems.md#event-stems) for the " +
             std::to_string(zolka::event_type_names().size()) + " event types and " +
             std::to_string(zolka::parameter_short_names().size()) + " parameter names.\n\n";
    case FieldsStem::kTrigger: {
      std::vector<std::string> message, data;
      for (const auto& f : zolka::trigger_message_fields()) message.push_back(f.suffix);
      for (const auto& f : zolka::trigger_data_fields()) data.push_back(f.suffix);
      return heading + "trigger stem, written\n\n" +
             "From a trigger message: " + joined(coded(message)) +
             ", `ZLIST` and `PL`. From trigger data: " + joined(coded(data)) +
             " and `ZLIST`. Blank character fields are not set. See [Trigger "
             "stems](../stems.md#trigger-stems).\n\n";
    }
    // Leaves the switch for the abort below it. Notes that keep kNone for a function with a
    // kFieldsOut argument therefore end the run with a message naming the function.
    case FieldsStem::kNone:
      break;
  }
  std::fprintf(stderr, "zolka_docgen: the notes of %s do not say what its stem receives\n",
               spec.name);
  std::abort();
}

// The stem arguments, in argument order, each as its role says.
std::string stems_section(const zolka::FunctionSpec& spec, const FunctionNotes& notes) {
  // Collected first without the section heading, so that it can be seen afterwards whether there
  // was any stem to describe.
  std::string stems;
  for (size_t i = 0; i < spec.args.size(); ++i) {
    switch (spec.args[i].role) {
      case zolka::ArgRole::kRecordIn:
      case zolka::ArgRole::kRecordOut:
        stems += record_stem(spec, i);
        break;
      case zolka::ArgRole::kDataIn:
      case zolka::ArgRole::kDataInOut:
        stems += data_stem(spec, i);
        break;
      case zolka::ArgRole::kFieldsOut:
        stems += fields_stem(spec, i, notes.fields);
        break;
      // These roles are plain values or names and add nothing here. They are listed instead of
      // being caught by a default, which lets a compiler that checks enum switches point out a
      // role added later.
      case zolka::ArgRole::kText:
      case zolka::ArgRole::kNumber:
      case zolka::ArgRole::kHandle:
      case zolka::ArgRole::kVariable:
        break;
    }
  }
  // A function without stem arguments gets no Stems heading at all, unlike the Arguments section,
  // which says None.
  if (stems.empty()) return "";
  return "## Stems\n\nA stem argument is the stem's name with its period (`md.`); each variable "
         "is that name followed directly by a suffix (`md.PRI`).\n\n" +
         stems;
}

// Rows stay in the order documented_failures returns them. The text above the table promises that
// this is the order of the checks, so that order must not be changed by sorting. exact_text marks
// a result that ends in a blank, which a reader comparing strings would otherwise miss.
std::string failures_section(const zolka::FunctionSpec& spec) {
  Table table({"Code", "Result", "Cause"});
  for (const FailureRow& row : documented_failures(spec)) {
    table.row({std::to_string(row.code), exact_text(row.text), row.cause});
  }
  return "## Failures\n\nThe package's own refusals, in the order the checks run; the first "
         "that applies decides. Completion and reason code are 0, and `%lu` stands for a "
         "number that the cause explains. The same line is left in `ZOLKA.LASTMSG`, the code "
         "in `ZOLKA.LASTRC`.\n\n" +
         table.text() + "\n";
}

// The output is fenced with an empty language, which makes it plain text and keeps its line breaks
// as the notes give them.
std::string example_section(const FunctionNotes& notes) {
  return "## Example\n\nWith the package loaded and a queue manager `DEMO.QM` that has an "
         "empty local queue `DEMO.QUEUE`:\n\n" +
         fenced(notes.example, "rexx") + "\nprints\n\n" + fenced(notes.output, "") + "\n";
}

Page frame_function_page(const zolka::FunctionSpec& spec) {
  const FunctionNotes& notes = notes_of(spec);
  std::string text = "# " + std::string(spec.name) + "\n\n" + notes.summary + "\n\n" +
                     fenced(call_line(spec), "rexx") + "\n" + arguments_section(spec) +
                     stems_section(spec, notes);
  text += "## Result\n\n" + std::string(notes.result) +
          " The same outcome is left in the [status variables](../results.md).\n\n";
  // The details may be empty but not null, as their first character is read. An empty text adds
  // nothing, not even a blank line. The std::string is needed because two character pointers
  // cannot be added.
  if (notes.details[0] != '\0') text += notes.details + std::string("\n\n");
  text += failures_section(spec);
  // The trace lines carry the spec's trace_name, a field separate from the name used in the title
  // and the file name.
  text += "## Trace\n\nCategory " + code(spec.category) + ": its lines start with " +
          code(std::string("Entering ") + spec.trace_name + " ") + " and end with " +
          code(std::string("Leaving ") + spec.trace_name + " ") + ". See [Trace](../trace.md).\n\n";
  text += example_section(notes);
  return {"functions/" + std::string(spec.name) + ".md", text};
}

// Builds the page of a function that is called without arguments and answers with one fixed line,
// lifecycle_result. It therefore has no argument or stem section, and its Failures section is a
// fixed sentence in place of a table.
Page lifecycle_page(const zolka::FunctionSpec& spec) {
  const FunctionNotes& notes = notes_of(spec);
  const std::string_view name = spec.name;
  const std::string_view result = spec.lifecycle_result;
  std::string text = "# " + std::string(name) + "\n\n" + notes.summary + "\n\n" +
                     fenced("result = " + std::string(name) + "()", "rexx") + "\n";
  text += "## Result\n\n" + std::string(notes.result) + "\n\n" + fenced(result, "") + "\n";
  // A blank at the end cannot be seen in the fenced block, so it is put in words. back() needs
  // lifecycle_result to be non-empty.
  if (result.back() == ' ') text += "The line ends in a blank.\n\n";
  if (notes.details[0] != '\0') text += notes.details + std::string("\n\n");
  std::vector<std::string> registered;
  // The list follows registration_order() and leaves out entries whose registration is 0. Both the
  // ZOLKAINIT and the ZOLKATERM page print this same list, so the two stay consistent.
  for (const zolka::PackageFunction* function : zolka::registration_order()) {
    if (function->registration != 0)
      registered.push_back(function_link(function->declaration.name, true));
  }
  // The paragraph is chosen by function name; a lifecycle function with another name gets none.
  // The ZOLKATERM text adds ZOLKAINIT after the list, as the last one removed.
  if (name == "ZOLKAINIT") {
    text += "It registers, under the module name " + code(zolka::kModuleName) +
            " and in this order: " + joined(registered, ", ") + ".\n\n";
  } else if (name == "ZOLKATERM") {
    text += "It removes, in this order: " + joined(registered, ", ") + " and " +
            function_link("ZOLKAINIT", true) + ".\n\n";
  }
  text += "## Failures\n\nNone: registration and variable-pool problems are only traced.\n\n";
  text += "## Trace\n\nCategory " + code(spec.category) + ". See [Trace](../trace.md).\n\n";
  text += example_section(notes);
  return {"functions/" + std::string(name) + ".md", text};
}

}  // namespace

// Links to a function's page from either of two places. From a page inside functions/ the target
// is the bare file, such as ZOLKAINIT.md; from a page one level up it is functions/ZOLKAINIT.md.
// The flag must match the page the link is put on, or the link breaks.
std::string function_link(std::string_view name, bool from_functions_directory) {
  const std::string file = std::string(name) + ".md";
  // Appended piece by piece: GCC 12 warns falsely of overlapping copies in
  // "[" + code(name).
  std::string link = "[";
  link += code(name);
  link += "](";
  link += from_functions_directory ? file : "functions/" + file;
  link += ")";
  return link;
}

std::vector<Page> function_pages() {
  std::vector<Page> pages;
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    const zolka::FunctionSpec& spec = function.declaration;
    // The pages come out in table order, and each path is made from the function's name.
    pages.push_back(spec.is_lifecycle() ? lifecycle_page(spec) : frame_function_page(spec));
  }
  return pages;
}

}  // namespace zolka_docs
