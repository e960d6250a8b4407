// trace_page.cpp: the trace categories and the trace page.  The category
// names and what they cover are written here for readers; the reference
// test switches each one on in a real script and checks that it traces, and
// that together they trace exactly what "*" does.
#include <string>

#include "markdown.h"
#include "package/function_table.h"
#include "reference.h"

namespace zolka_docs {

namespace {

// Builds the Markdown page about tracing and hands out the list of categories behind it. One
// constant table feeds both the accessor and the page's first table, so a new entry reaches the
// two together. The second table is drawn from the package's own function declarations, so its
// categories and trace names follow the specs without being typed again here. Nothing is written
// to disk: the page is returned as a path and its text.
constexpr TraceCategory kCategories[] = {
    {"INIT",
     "`ZOLKAINIT` and `ZOLKACONS`, the publication of the constants, and the mutex "
     "lines of `ZOLKATERM`"},
    {"TERM", "`ZOLKATERM`: each function's deregistration"},
    {"GV", "every single variable the package reads (`0` and `1` variables of data stems)"},
    {"PV",
     "every single variable the package sets (data stems, handles, attribute values, "
     "event stems)"},
    {"SK", "the setting of the five status variables at the end of every call"},
    {"TR", "the checks that tie connections and handles to the calling thread"},
    {"CONN", "`ZOLKACONN`"},
    {"DISC", "`ZOLKADISC`"},
    {"CMIT", "`ZOLKACMIT`"},
    {"BACK", "`ZOLKABACK`"},
    {"OPEN", "`ZOLKAOPEN`"},
    {"CLOSE", "`ZOLKACLOSE`"},
    {"PUT", "`ZOLKAPUT`"},
    {"GET", "`ZOLKAGET`"},
    {"BRO", "`ZOLKABROWSE`"},
    {"INQ", "`ZOLKAINQ`"},
    {"SET", "`ZOLKASET`"},
    {"MOD", "reading an object descriptor stem, with a dump of the record built"},
    {"BOD", "writing an object descriptor stem, with a dump of the record"},
    {"MMD", "reading a message descriptor stem, with a dump"},
    {"BMD", "writing a message descriptor stem, with a dump"},
    {"MPO", "reading a put options stem, with a dump"},
    {"BPO", "writing a put options stem, with a dump"},
    {"MGO", "reading a get options stem, with a dump"},
    {"BGO", "writing a get options stem, with a dump"},
    {"HXT", "`ZOLKAHXT`, with every variable it sets"},
    {"EVENT", "`ZOLKAEVENT` and the short-name lookup of each parameter"},
    {"TM", "`ZOLKATM`, with every field it looks at and every variable it sets"},
};

// Ends with a blank line because the page builder appends the next heading straight after it.
constexpr char kIntroduction[] =
    "# Trace\n\n"
    "The package can describe its work line by line on standard output. Tracing is off until "
    "the script sets the variable `ZOLKATRACE` to the names of the categories it wants, in "
    "any order and with any separators, or to a text containing `*` for all of them:\n\n"
    "```rexx\n"
    "ZOLKATRACE = 'CONN PUT MMD'   /* connect, put, and the descriptor read for the put */\n"
    "call ZOLKACONN 'DEMO.QM'\n"
    "ZOLKATRACE = ''               /* off again */\n"
    "```\n\n"
    "The variable is read afresh at every trace point, so a script switches tracing on and off "
    "between any two calls. A category is on when its name occurs in the value, in capitals: "
    "`conn` switches nothing on, and a longer word switches on every category it contains "
    "(`RESET` contains `SET`). A value longer than 600 characters switches everything "
    "off.\n\n"
    "Lines of different threads never mix: each line is written whole. Addresses are written "
    "as `0x` and hexadecimal digits, and the record dumps show each field of a control "
    "record with its value.\n\n";

}  // namespace

// The span points into the constant array, which lives as long as the program, so callers may keep
// it without copying.
std::span<const TraceCategory> trace_categories() {
  return kCategories;
}

// Joins introduction, category table and function table in reading order. The text depends only on
// constant data and the package's declarations.
Page trace_page() {
  Table table({"Category", "Lines of"});
  // Rows keep the array's order. The name is wrapped as code here, while the description goes in
  // as it stands because it already carries its own backticks.
  for (const TraceCategory& category : kCategories)
    table.row({code(category.name), category.lines});
  std::string text = kIntroduction;
  text += "## Categories\n\n" + table.text() + "\n";
  text +=
      "Every function of the package starts its lines with `Entering` and its trace name "
      "and ends with `Leaving` and its trace name:\n\n";
  Table functions({"Function", "Category", "Trace name"});
  // Rows follow the order in which the package lists its functions.
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    const zolka::FunctionSpec& spec = function.declaration;
    // Lifecycle functions get no row; their tracing is described by the INIT and TERM categories
    // above.
    if (spec.is_lifecycle()) continue;
    functions.row({function_link(spec.name, false), code(spec.category), code(spec.trace_name)});
  }
  text += functions.text() + "\n";
  // The path is relative: write_page joins it to the output directory.
  return {"trace.md", text};
}

}  // namespace zolka_docs
