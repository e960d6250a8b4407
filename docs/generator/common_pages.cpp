// common_pages.cpp: the index of the reference and the page on results and
// status variables, with the return codes that mean the same in every
// function and which functions can give them.
#include <string>

#include "core/frame.h"
#include "function_notes.h"
#include "markdown.h"
#include "objects/handle_checks.h"
#include "objects/package_lock.h"
#include "package/function_table.h"
#include "reference.h"

namespace zolka_docs {

namespace {

// The functions that declare `failure` (or, for the frame's own rows, that
// the frame checks for); the lifecycle functions never fail.
std::string functions_with(const zolka::FailureSpec& failure) {
  std::vector<std::string> names;
  size_t checked = 0;
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    const zolka::FunctionSpec& spec = function.declaration;
    if (spec.is_lifecycle()) continue;
    ++checked;
    if (zolka::declares_failure(spec, failure)) names.push_back(function_link(spec.name, false));
  }
  return names.size() == checked ? "all but `ZOLKAINIT`, `ZOLKACONS` and `ZOLKATERM`"
                                 : joined(names, ", ");
}

}  // namespace

Page index_page() {
  std::string text =
      "# ZOLKA reference\n\n"
      "These pages are written by `zolka_docgen` from the tables the package and the queue "
      "manager work from; a test compares them with the code, and others run every example "
      "and provoke every documented failure that a call can provoke. Do not edit them: change "
      "the tables or "
      "`docs/generator` and run `cmake --build build --target docs`.\n\n"
      "A script loads the package with\n\n"
      "```rexx\n"
      "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
      "call ZOLKAINIT\n"
      "```\n\n"
      "and then calls the functions below. Every function returns one line, the same that it "
      "leaves in the [status variables](results.md).\n\n"
      "## Functions\n\n";
  Table table({"Function", "What it does"});
  for (const zolka::PackageFunction& function : zolka::package_functions()) {
    const FunctionNotes& notes = notes_of(function.declaration);
    std::string summary = notes.summary;
    const size_t end = summary.find(". ");
    if (end != std::string::npos) summary = summary.substr(0, end + 1);
    table.row({function_link(notes.name, false), summary});
  }
  text += table.text() + "\n";
  text +=
      "## More\n\n"
      "- [Results and status variables](results.md): the result line, `ZOLKA.LASTRC` and "
      "its siblings, the return codes shared by all functions.\n"
      "- [Stems](stems.md): every suffix of every stem the functions read and write.\n"
      "- [Constants](constants.md): the variables `ZOLKAINIT` publishes, with their values.\n"
      "- [Trace](trace.md): the categories of `ZOLKATRACE`.\n"
      "- [Queue manager](queue-manager.md): objects, attributes and reason codes of the "
      "`KXIC32` queue manager.\n";
  return {"index.md", text};
}

Page results_page() {
  std::string text =
      "# Results and status variables\n\n"
      "Every function returns one line of at most 600 characters: a return code, a "
      "completion code, a reason code, the function's name and a text. The same outcome is "
      "left in five variables of the calling script:\n\n"
      "| Variable | Holds |\n"
      "|---|---|\n"
      "| `ZOLKA.LASTRC` | the return code, signed (`-98`) |\n"
      "| `ZOLKA.LASTCC` | the completion code |\n"
      "| `ZOLKA.LASTAC` | the reason code |\n"
      "| `ZOLKA.LASTOP` | the function's name |\n"
      "| `ZOLKA.LASTMSG` | the whole result line |\n\n"
      "`ZOLKAINIT` and `ZOLKACONS` set all five to 0; `ZOLKATERM` leaves them alone.\n\n"
      "## After a call to the queue manager\n\n"
      "The return code is the queue manager's reason code, so the first and third numbers "
      "agree: `2033 2 2033 ZOLKAGET FAILED`. The last word names the completion code:\n\n";
  Table words({"Completion code", "Constant", "Word"});
  const struct {
    KXLONG value;
    const char* name;
  } codes[] = {{KXCC_OK, "KXCC_OK"}, {KXCC_WARNING, "KXCC_WARNING"}, {KXCC_FAILED, "KXCC_FAILED"}};
  for (const auto& c : codes) {
    words.row({std::to_string(c.value), code(c.name), code(zolka::completion_word(c.value))});
  }
  words.row({"any other", "", code(zolka::completion_word(-7))});
  text += words.text() +
          "\nThe name of a reason code is in `ZOLKA.RCMAP.n`; the [queue "
          "manager](queue-manager.md#reason-codes) page says what each one means. A refusal "
          "by the queue manager is an answer, not a failure of the package: output stems are "
          "still written.\n\n"
          "## The package's own failures\n\n"
          "Negative return codes are the package's own, with completion and reason code 0: "
          "`-2 0 0 ZOLKACONN Null QM name`. Each function numbers its failures from -1 in "
          "the order it checks, two codes per argument (omitted, then empty); its page lists "
          "them all. These mean the same wherever they occur:\n\n";
  Table common({"Code", "Text after the name", "Cause", "Functions"});
  const zolka::FailureSpec* shared[] = {
      &zolka::kBadArgumentCount,       &zolka::kNotConnected,       &zolka::kHandleNotOwned,
      &zolka::kMutexAcquisitionFailed, &zolka::kMutexReleaseFailed, &zolka::kUnknownFailure};
  for (const zolka::FailureSpec* failure : shared) {
    common.row({std::to_string(failure->code), exact_text(failure->message), failure->cause,
                functions_with(*failure)});
  }
  text += common.text() +
          "\n`ZOLKACONN` uses -98 the other way round: `Already Connected to a QM ` (ending in "
          "a blank) when the thread has a connection already. `ZOLKAINIT`, `ZOLKACONS` and "
          "`ZOLKATERM` never fail.\n\n"
          "A result longer than the interpreter's own buffer is handed over whole.\n";
  return {"results.md", text};
}

std::vector<Page> reference_pages() {
  std::vector<Page> pages;
  pages.push_back(index_page());
  pages.push_back(results_page());
  for (Page& page : function_pages()) pages.push_back(std::move(page));
  pages.push_back(stems_page());
  pages.push_back(constants_page());
  pages.push_back(trace_page());
  pages.push_back(queue_manager_page());
  return pages;
}

}  // namespace zolka_docs
