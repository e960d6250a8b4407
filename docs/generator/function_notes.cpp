// function_notes.cpp: the reader's texts and the examples of the seventeen
// functions (see function_notes.h).  Everything a table of the package can
// say (argument texts, failures, suffixes, categories, the order of the
// functions) is left to the tables.
#include "function_notes.h"

#include <cstdio>
#include <cstdlib>

namespace zolka_docs {

namespace {

// Holds the hand-written prose and sample scripts of the reference and hands out one function's
// set on request. The two result texts come first because several rows of the table use them;
// notes_of then finds a row by the name in a function's declaration. The index page asks for every
// function of the package, so a new function needs a row here before the pages can be built. Ten
// rows, from ZOLKADISC to ZOLKASET, use this text. ZOLKACONN has its own, because its result also
// carries the queue manager's name and a thread number.
constexpr char kClientResult[] =
    "After the call to the queue manager the result is the reason code, the completion code, "
    "the reason code again, the function's name and a word for the completion code: `OK`, "
    "`WARNING`, `FAILED` or `UNKNOWN`. A refusal by the queue manager is not a failure of the "
    "package: its reason code comes back in this form, and `ZOLKA.RCMAP.n` names it.";

// Used by the rows of ZOLKAHXT, ZOLKAEVENT and ZOLKATM, so each sentence has to hold for all
// three. A decoder needs a separate text because its success line has fixed zeros instead of a
// reason code. A reason found inside the message goes to the output stem: in the ZOLKAEVENT
// example the result is "0 0 0 ZOLKAEVENT OK" while ev.REA holds 2053. ZOLKATM does ask for the
// connected queue manager's name to build PL, but it needs no connection, since the name is then
// left blank.
constexpr char kDecoderResult[] =
    "On success the result is `0 0 0` followed by the function's name and `OK`. The function "
    "makes no call to the queue manager and needs no connection; a message it cannot take "
    "apart is refused before anything is written to the output stem.";

// Rows are filled by position: name, summary, result, fields stem, remarks (may be empty), example
// script and its output. Neighbouring texts that change places would still compile. The index page
// cuts a summary after the first period followed by a blank, so the first sentence must stand
// alone; the ellipses in ZOLKAINIT's are followed by a comma or bracket and do not cut it. Outputs
// keep trailing blanks, as after ZOLKACONS OK. Sizes in hand-built messages must add up: in
// ZOLKAEVENT's example 36 covers nine four-byte integers, and 20 + 48 the parameter.
const FunctionNotes kNotes[] = {
    {"ZOLKAINIT",
     "Makes the package usable: publishes the interface constants (`KXOO_OUTPUT`, "
     "`KXRC_NO_MSG_AVAILABLE` ...) and the reason-code map `ZOLKA.RCMAP.n` as variables of the "
     "calling script, sets the five status variables to 0, and registers the other sixteen "
     "functions. The script registers `ZOLKAINIT` itself with `RxFuncAdd`.",
     "Always the same line, whatever the arguments (they are ignored).", FieldsStem::kNone,
     "Calling `ZOLKAINIT` again is harmless: the constants are published anew and the "
     "registrations, already made, are kept. `ZOLKAINIT` does not set the status variables from "
     "its own result; they hold 0 afterwards.",
     "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
     "say ZOLKAINIT()\n"
     "say KXOO_OUTPUT ZOLKA.RCMAP.2033\n",
     "0 0 0 ZOLKAINIT OK ZOLKA Rexx KX Functions Version 3.0 are now available\n"
     "16 KXRC_NO_MSG_AVAILABLE\n"},
    {"ZOLKACONS",
     "Publishes the interface constants and the reason-code map again, for a script that has "
     "overwritten some of them, and sets the status variables to 0.",
     "Always the same line; the arguments are ignored.", FieldsStem::kNone, "",
     "KXOO_OUTPUT = 'changed'\n"
     "say ZOLKACONS()\n"
     "say KXOO_OUTPUT\n",
     "0 0 0 ZOLKACONS OK \n"
     "16\n"},
    {"ZOLKATERM",
     "Removes the registration of all seventeen functions, `ZOLKAINIT` included, and retires "
     "the package mutex. Connections and open objects are left as they are: disconnect first.",
     "Always the same line; the arguments are ignored. The status variables keep their values.",
     FieldsStem::kNone,
     "To use the package again, the script registers and calls `ZOLKAINIT` once more, which "
     "makes the mutex usable again.",
     "say ZOLKATERM()\n"
     "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
     "say word(ZOLKAINIT(), 5)\n",
     "0 0 0 ZOLKATERM OK Rexx KX Functions are no longer available \n"
     "OK\n"},
    {"ZOLKACONN",
     "Connects the calling thread to a queue manager. Every other queue-manager function works "
     "on this connection, and only on the thread that made it. A thread has at most one "
     "connection at a time.",
     "After the connect call the result is the reason code, the completion code, the reason "
     "code, `ZOLKACONN`, the queue manager's name, the completion word and `(thread n)` with "
     "the calling thread's number, followed by a blank.",
     FieldsStem::kNone,
     "The name is passed on as written: no case folding, no trimming. A connect that the "
     "queue manager refuses (for example `2058`, `KXRC_Q_MGR_NAME_ERROR`, for a queue manager "
     "that does not exist) leaves the thread unconnected.",
     "r = ZOLKACONN('DEMO.QM')\n"
     "say subword(r, 1, 6)\n"
     "say ZOLKA.LASTRC ZOLKA.LASTOP\n"
     "say ZOLKACONN('DEMO.QM')\n"
     "call ZOLKADISC\n"
     "say subword(ZOLKACONN('NO.SUCH.QM'), 1, 6)\n",
     "0 0 0 ZOLKACONN DEMO.QM OK\n"
     "0 ZOLKACONN\n"
     "-98 0 0 ZOLKACONN Already Connected to a QM \n"
     "2058 2 2058 ZOLKACONN NO.SUCH.QM FAILED\n"},
    {"ZOLKADISC", "Closes every object the calling thread still has open and ends its connection.",
     kClientResult, FieldsStem::kNone,
     "The outcome reported is that of ending the connection; the closes are not reported. "
     "Afterwards all the thread's handles are invalid and the thread may connect again.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_OUTPUT, 'h', 'od.'\n"
     "say ZOLKADISC()\n"
     "say ZOLKADISC()\n",
     "0 0 0 ZOLKADISC OK\n"
     "-98 0 0 ZOLKADISC Not Connected to a QM\n"},
    {"ZOLKACMIT",
     "Commits the calling thread's unit of work: messages put and got with the syncpoint "
     "options (`KXPMO_SYNCPOINT`, `KXGMO_SYNCPOINT`) become final.",
     kClientResult, FieldsStem::kNone,
     "The unit of work belongs to the connection: the commit goes through the thread's "
     "lowest-numbered open object, or through its connection record when it has no object "
     "open (so work got or put under syncpoint before the last `ZOLKACLOSE` is still "
     "committed on request).",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_OUTPUT + KXOO_INQUIRE, 'h', 'od.'\n"
     "msg.1 = 'kept'; msg.0 = 4\n"
     "pmo.OPT = KXPMO_SYNCPOINT\n"
     "call ZOLKAPUT h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.'\n"
     "say ZOLKACMIT()\n"
     "call ZOLKAINQ h, KXIA_CURRENT_Q_DEPTH, 'depth'\n"
     "say 'depth' depth\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKACMIT OK\n"
     "depth 1\n"},
    {"ZOLKABACK",
     "Backs out the calling thread's unit of work: messages put under syncpoint are withdrawn "
     "and messages got under syncpoint return to their queues.",
     kClientResult, FieldsStem::kNone,
     "Like `ZOLKACMIT`, it goes through the thread's open object or, with none open, "
     "through its connection record: a get under syncpoint whose handle was closed is "
     "still backed out, and `ZOLKADISC` does not commit it afterwards.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_OUTPUT + KXOO_INQUIRE, 'h', 'od.'\n"
     "msg.1 = 'withdrawn'; msg.0 = 9\n"
     "pmo.OPT = KXPMO_SYNCPOINT\n"
     "call ZOLKAPUT h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.'\n"
     "say ZOLKABACK()\n"
     "call ZOLKAINQ h, KXIA_CURRENT_Q_DEPTH, 'depth'\n"
     "say 'depth' depth\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKABACK OK\n"
     "depth 0\n"},
    {"ZOLKAOPEN",
     "Opens a queue (or the queue manager itself) on the calling thread's connection and gives "
     "the script a handle for it, a number from 1 to 100 that the other object functions take.",
     kClientResult, FieldsStem::kNone,
     "The first argument is either the name of an object descriptor stem, ending in a period, "
     "or simply the name of a queue. The handle variable and the output stem are written only "
     "when the open succeeded.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "say ZOLKAOPEN('DEMO.QUEUE', KXOO_OUTPUT, 'h', 'od.')\n"
     "say 'handle' h 'type' od.OT 'name' strip(od.ON)\n"
     "say ZOLKAOPEN('NO.SUCH.QUEUE', KXOO_OUTPUT, 'h2', 'od2.')\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKAOPEN OK\n"
     "handle 1 type 1 name DEMO.QUEUE\n"
     "2085 2 2085 ZOLKAOPEN FAILED\n"},
    {"ZOLKACLOSE", "Closes an object that `ZOLKAOPEN` opened on the calling thread.", kClientResult,
     FieldsStem::kNone,
     "The handle is given up whatever the queue manager answers: closing it a second time "
     "answers `Invalid handle`.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_OUTPUT, 'h', 'od.'\n"
     "say ZOLKACLOSE(h, KXCO_NONE)\n"
     "say ZOLKACLOSE(h, KXCO_NONE)\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKACLOSE OK\n"
     "-7 0 0 ZOLKACLOSE Invalid handle\n"},
    {"ZOLKAPUT",
     "Puts one message on an object opened for output. The message is taken from a data stem; "
     "its descriptor and the put options come from two stems and are returned, as the queue "
     "manager completed them (the message identifier, for one), in two more.",
     kClientResult, FieldsStem::kNone,
     "The length comes only from the data stem's 0 variable, so messages may hold any bytes, "
     "NULs included. A length beyond the bytes the 1 variable holds is refused; a shorter one "
     "puts the first bytes only. The input and output stems may be the same stem. The output "
     "stems are written after every call the queue manager answered, also a refused one.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_OUTPUT, 'h', 'od.'\n"
     "msg.1 = 'hello'; msg.0 = length(msg.1)\n"
     "md.FORM = 'KXSTR'; md.PRI = 5\n"
     "say ZOLKAPUT(h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.')\n"
     "say 'priority' omd.PRI 'format' strip(omd.FORM) 'identifier bytes' length(omd.MSGID)\n"
     "msg.0 = 10\n"
     "say ZOLKAPUT(h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.')\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKAPUT OK\n"
     "priority 5 format KXSTR identifier bytes 24\n"
     "-16 0 0 ZOLKAPUT Data length 10 exceeds the data (5 bytes) \n"},
    {"ZOLKAGET",
     "Gets one message from an object opened for input. The data stem's 0 variable gives the "
     "size of the buffer; the message's bytes arrive in its 1 variable and its full length in "
     "the 0 variable. The input descriptor selects the message (by its identifiers), the get "
     "options say how (waiting, syncpoint, truncation), and both come back as the queue "
     "manager left them.",
     kClientResult, FieldsStem::kNone,
     "A message longer than the buffer is refused with `KXRC_TRUNCATED_MSG_FAILED` and stays "
     "on the queue, unless the options accept truncation; either way the 0 variable tells its "
     "full length and the 1 variable holds what fitted. Set the 0 variable before every call: "
     "the previous call replaced it with a length. Drop the input descriptor stem between gets "
     "unless the identifiers it holds are meant to select.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_OUTPUT + KXOO_INPUT_SHARED, 'h', 'od.'\n"
     "msg.1 = 'a message of 26 characters'; msg.0 = length(msg.1)\n"
     "call ZOLKAPUT h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.'\n"
     "gmo.OPT = KXGMO_NO_WAIT\n"
     "in.0 = 10\n"
     "say ZOLKAGET(h, 'in.', 'gmd.', 'ogmd.', 'gmo.', 'ogmo.')\n"
     "say in.0 in.1\n"
     "in.0 = 100\n"
     "say ZOLKAGET(h, 'in.', 'gmd.', 'ogmd.', 'gmo.', 'ogmo.')\n"
     "say in.0 in.1\n"
     "in.0 = 100\n"
     "say ZOLKAGET(h, 'in.', 'gmd.', 'ogmd.', 'gmo.', 'ogmo.')\n"
     "call ZOLKADISC\n",
     "2080 2 2080 ZOLKAGET FAILED\n"
     "26 a message \n"
     "0 0 0 ZOLKAGET OK\n"
     "26 a message of 26 characters\n"
     "2033 2 2033 ZOLKAGET FAILED\n"},
    {"ZOLKABROWSE",
     "Reads the next message of a queue without removing it: each call moves the object's "
     "browse cursor one message on. The object must have been opened with `KXOO_BROWSE`.",
     kClientResult, FieldsStem::kNone,
     "No descriptor or options are taken or returned: every call asks for the next message, "
     "does not wait, and accepts a message longer than the buffer (its first bytes arrive, "
     "the 0 variable tells the full length, and the cursor moves on). The end of the queue "
     "answers with `KXRC_NO_MSG_AVAILABLE`.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_OUTPUT + KXOO_BROWSE, 'h', 'od.'\n"
     "do i = 1 to 2\n"
     "  msg.1 = 'message' i; msg.0 = length(msg.1)\n"
     "  call ZOLKAPUT h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.'\n"
     "end\n"
     "do forever\n"
     "  in.0 = 100\n"
     "  say ZOLKABROWSE(h, 'in.')\n"
     "  if ZOLKA.LASTCC <> KXCC_OK then leave\n"
     "  say ' ' in.1\n"
     "end\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKABROWSE OK\n"
     "  message 1\n"
     "0 0 0 ZOLKABROWSE OK\n"
     "  message 2\n"
     "2033 2 2033 ZOLKABROWSE FAILED\n"},
    {"ZOLKAINQ",
     "Inquires one attribute of an object opened with `KXOO_INQUIRE`, named by its selector "
     "(`KXIA_` for integer attributes, `KXCA_` for character attributes), into a variable.",
     kClientResult, FieldsStem::kNone,
     "An integer attribute arrives as an unsigned decimal number (so -1 reads 4294967295); a "
     "character attribute arrives at its full length, blank padded. The queue manager page "
     "lists which attributes each object has.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_INQUIRE, 'h', 'od.'\n"
     "say ZOLKAINQ(h, KXIA_MAX_Q_DEPTH, 'maxdepth')\n"
     "say 'max depth' maxdepth\n"
     "call ZOLKAINQ h, KXCA_Q_NAME, 'qname'\n"
     "say 'name' strip(qname) '('length(qname) 'characters)'\n"
     "say ZOLKAINQ(h, 0, 'x')\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKAINQ OK\n"
     "max depth 5000\n"
     "name DEMO.QUEUE (48 characters)\n"
     "-8 0 0 ZOLKAINQ No attribute supplied\n"},
    {"ZOLKASET",
     "Sets one attribute of an object opened with `KXOO_SET`: an integer attribute from a "
     "number, or the trigger data (`KXCA_TRIGGER_DATA`), the one character attribute that can "
     "be set.",
     kClientResult, FieldsStem::kNone,
     "The setting is the value itself, not the name of a variable. Trigger data longer than "
     "64 characters is cut to 64. Which attributes the queue manager lets applications set is "
     "on the queue manager page.",
     "call ZOLKACONN 'DEMO.QM'\n"
     "call ZOLKAOPEN 'DEMO.QUEUE', KXOO_SET + KXOO_INQUIRE + KXOO_OUTPUT, 'h', 'od.'\n"
     "say ZOLKASET(h, KXIA_INHIBIT_PUT, KXQA_PUT_INHIBITED)\n"
     "msg.1 = 'refused'; msg.0 = 7\n"
     "say ZOLKAPUT(h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.')\n"
     "say ZOLKASET(h, KXIA_INHIBIT_PUT, KXQA_PUT_ALLOWED)\n"
     "say ZOLKASET(h, KXCA_TRIGGER_DATA, 'start the report')\n"
     "call ZOLKAINQ h, KXCA_TRIGGER_DATA, 'td'\n"
     "say strip(td)\n"
     "call ZOLKADISC\n",
     "0 0 0 ZOLKASET OK\n"
     "2051 2 2051 ZOLKAPUT FAILED\n"
     "0 0 0 ZOLKASET OK\n"
     "0 0 0 ZOLKASET OK\n"
     "start the report\n"},
    {"ZOLKAHXT",
     "Takes apart the header at the front of a message: a dead-letter header (`DLH`), which "
     "the queue manager puts before a message it could not deliver, or a transmission-queue "
     "header (`XQH`), which carries a message towards another queue manager.",
     kDecoderResult, FieldsStem::kHeader,
     "The output stem receives the header's fields, and in its 0 and 1 variables the data "
     "that follows the header, so it can be handed straight to another decoder. For a "
     "transmission-queue header the output stem also receives the embedded message "
     "descriptor under the suffixes of a message descriptor stem. Integers are read in the "
     "machine's byte order.",
     "/* A dead-letter header in front of the text 'payload'. */\n"
     "in.1 = 'DLH ' || int(1) || int(KXRC_Q_FULL) || left('TARGET.QUEUE', 48) ,\n"
     "    || left('DEMO.QM', 48) || int(KXENC_NATIVE) || int(819) || left('KXSTR', 8) ,\n"
     "    || int(KXAT_DEFAULT) || left('sender', 28) || '20240101' || '12000000' || 'payload'\n"
     "in.0 = length(in.1)\n"
     "say ZOLKAHXT('in.', 'dlh.')\n"
     "reason = dlh.REA\n"
     "say dlh.TYPE ZOLKA.RCMAP.reason strip(dlh.DQN) '->' dlh.1\n"
     "say dlh.ZLIST\n"
     "exit\n"
     "int: return reverse(d2c(arg(1), 4))   /* a little-endian machine */\n",
     "0 0 0 ZOLKAHXT OK\n"
     "DLH KXRC_Q_FULL TARGET.QUEUE -> payload\n"
     "0 1 CCSI DQM DQN ENC FORM NAME PAN PAT PD PT REA TYPE\n"},
    {"ZOLKAEVENT",
     "Takes apart an event message, which the queue manager puts on an event queue when "
     "something noteworthy happens (a queue filling up, a channel stopping): its type, its "
     "reason and each of its parameters under a short name.",
     kDecoderResult, FieldsStem::kEvent,
     "`TYPE` is always `EVENT`; `NAME` is the short name of the event type and `REA` its "
     "reason code. Each parameter is set under its short name (the stems page lists them); a "
     "parameter without one is set under its identifier in decimal. A list parameter gives "
     "the count under `name.0` and the items under `name.1` and onwards. `ZLIST` names "
     "everything set.",
     "/* A queue-full event for DEMO.QUEUE, built by hand. */\n"
     "q = int(KXCFT_STRING) || int(20 + 48) || int(KXCA_BASE_Q_NAME) || int(819) || int(48) ,\n"
     "    || left('DEMO.QUEUE', 48)\n"
     "in.1 = int(KXCFT_EVENT) || int(36) || int(1) || int(KXCMD_PERFM_EVENT) || int(1) ,\n"
     "    || int(KXCFC_LAST) || int(KXCC_WARNING) || int(KXRC_Q_FULL) || int(1) || q\n"
     "in.0 = length(in.1)\n"
     "say ZOLKAEVENT('in.', 'ev.')\n"
     "say ev.TYPE ev.NAME ev.REA\n"
     "say ev.ZLIST\n"
     "exit\n"
     "int: return reverse(d2c(arg(1), 4))   /* a little-endian machine */\n",
     "0 0 0 ZOLKAEVENT OK\n"
     "EVENT PFQFU 2053\n"
     "NAME TYPE REA BQN\n"},
    {"ZOLKATM",
     "Takes apart a trigger: either a trigger message, which a trigger monitor gets from an "
     "initiation queue, or the trigger data string that a triggered script is started with.",
     kDecoderResult, FieldsStem::kTrigger,
     "A first argument ending in a period names a data stem holding a trigger message; then "
     "the output stem also receives `PL`, the trigger data string to start the application "
     "with, carrying the name of the queue manager the calling thread is connected to (blanks "
     "when it is not connected). Any other first argument is the trigger data string itself. "
     "Blank fields are neither set nor listed in `ZLIST`.",
     "tmc = 'TMC ' || '   2' || left('DEMO.QUEUE', 48) || left('REPORTER', 48) ,\n"
     "    || left('daily', 64) || left('', 4) || left('regina report.rexx', 256) ,\n"
     "    || left('', 128) || left('', 128) || left('DEMO.QM', 48)\n"
     "say ZOLKATM(tmc, 'tm.')\n"
     "say strip(tm.QN) strip(tm.TD) strip(tm.AID) strip(tm.QM)\n"
     "say tm.ZLIST\n",
     "0 0 0 ZOLKATM OK\n"
     "DEMO.QUEUE daily regina report.rexx DEMO.QM\n"
     "QN PN TD AID QM \n"},
};

}  // namespace

// Finds the row for a declared function. The reference returned points into the constant table, so
// it stays valid for the whole run and callers need not copy the row. The index page calls this
// once per function and takes its order from package_functions(), so the order of the rows here
// does not change that page.
const FunctionNotes& notes_of(const zolka::FunctionSpec& function) {
  // The first row with the name wins: a second row for the same function would compile but would
  // not be reached. A row whose name matches no function does no harm and raises no message
  // either.
  for (const FunctionNotes& notes : kNotes) {
    // function.name is a C string, as its use with %s below shows; wrapping it in a string_view
    // makes == compare characters instead of addresses. The match is exact and sensitive to case,
    // so the declaration's name, ZOLKATM, finds its row, while its trace name, ZOLKAtm, would not.
    if (std::string_view(function.name) == notes.name) return notes;
  }
  // Names both the function and the source file to change, since this is reached when a function
  // was added or renamed without its notes.
  std::fprintf(stderr, "zolka_docgen: no notes for %s in function_notes.cpp\n", function.name);
  // There is no row to return a reference to, so the run has to end here. std::abort does not
  // return, which is why the function needs no value on this path. It ends the process abnormally,
  // without running exit handlers or destructors; the message has already gone to stderr, which is
  // not fully buffered.
  std::abort();
}

}  // namespace zolka_docs
