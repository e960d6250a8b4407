// event_names.cpp: the event-type and parameter short-name tables and
// geteventname (see event_names.h).
#include "decoders/event_names.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/number.h"
#include "kxic.h"

namespace zolka {

namespace {

// Event types, by the reason code of the event header.
constexpr ShortName kEventTypes[] = {
    {KXRC_ALIAS_BASE_Q_TYPE_ERROR, "LLAQT"},
    {KXRC_GET_INHIBITED, "INGET"},
    {KXRC_NOT_AUTHORIZED, "NAAUT"},
    {KXRC_PUT_INHIBITED, "INPUT"},
    {KXRC_Q_FULL, "PFQFU"},
    {KXRC_Q_TYPE_ERROR, "RMQUTY"},
    {KXRC_UNKNOWN_ALIAS_BASE_Q, "LLABQ"},
    {KXRC_UNKNOWN_OBJECT_NAME, "LLUON"},
    {KXRC_UNKNOWN_REMOTE_Q_MGR, "RMURQM"},
    {KXRC_XMIT_Q_TYPE_ERROR, "RMXQTY"},
    {KXRC_XMIT_Q_USAGE_ERROR, "RMXQUS"},
    {KXRC_REMOTE_Q_NAME_ERROR, "RMRQNA"},
    {KXRC_UNKNOWN_XMIT_Q, "RRUXQN"},
    {KXRC_UNKNOWN_DEF_XMIT_Q, "RMUDXQ"},
    {KXRC_DEF_XMIT_Q_TYPE_ERROR, "RMDXQT"},
    {KXRC_DEF_XMIT_Q_USAGE_ERROR, "RMDXQU"},
    {KXRC_Q_MGR_ACTIVE, "QMACT"},
    {KXRC_Q_MGR_NOT_ACTIVE, "QMINA"},
    {KXRC_Q_DEPTH_HIGH, "PFQDH"},
    {KXRC_Q_DEPTH_LOW, "PFQDL"},
    {KXRC_Q_SERVICE_INTERVAL_HIGH, "PFQSH"},
    {KXRC_Q_SERVICE_INTERVAL_OK, "PFQSO"},
    {KXRC_CHANNEL_STARTED, "CHSTRT"},
    {KXRC_CHANNEL_STOPPED, "CHSTOP"},
    {KXRC_CHANNEL_CONV_ERROR, "CHCONV"},
};

// Parameter identifiers, in ascending order for the binary search below.
constexpr ShortName kParameters[] = {
    {KXIA_APPL_TYPE, "AT"},
    {KXIA_CODED_CHAR_SET_ID, "CCSID"},
    {KXIA_CURRENT_Q_DEPTH, "CURDEPTH"},
    {KXIA_DEF_INPUT_OPEN_OPTION, "DEFIO"},
    {KXIA_DEF_PERSISTENCE, "DEFPER"},
    {KXIA_DEF_PRIORITY, "DEFPRI"},
    {KXIA_DEFINITION_TYPE, "DEFTYPE"},
    {KXIA_HARDEN_GET_BACKOUT, "HARDENGB"},
    {KXIA_INHIBIT_GET, "IGET"},
    {KXIA_INHIBIT_PUT, "IPUT"},
    {KXIA_MAX_HANDLES, "MAXH"},
    {KXIA_USAGE, "USAGE"},
    {KXIA_MAX_MSG_LENGTH, "MAXMSG"},
    {KXIA_MAX_PRIORITY, "MAXPRI"},
    {KXIA_MAX_Q_DEPTH, "MAXDEPTH"},
    {KXIA_MSG_DELIVERY_SEQUENCE, "DELSEQ"},
    {KXIA_OPEN_INPUT_COUNT, "IOC"},
    {KXIA_OPEN_OUTPUT_COUNT, "OOC"},
    {KXIA_NAME_COUNT, "NAMEC"},
    {KXIA_Q_TYPE, "QT"},
    {KXIA_RETENTION_INTERVAL, "RETINT"},
    {KXIA_BACKOUT_THRESHOLD, "BT"},
    {KXIA_SHAREABILITY, "SHARE"},
    {KXIA_TRIGGER_CONTROL, "TRIGC"},
    {KXIA_TRIGGER_INTERVAL, "TRIGI"},
    {KXIA_TRIGGER_MSG_PRIORITY, "MSGPRI"},
    {KXIA_TRIGGER_TYPE, "TRIT"},
    {KXIA_TRIGGER_DEPTH, "TRIGD"},
    {KXIA_SYNCPOINT, "SYNC"},
    {KXIA_COMMAND_LEVEL, "CLEV"},
    {KXIA_PLATFORM, "PLATFORM"},
    {KXIA_MAX_UNCOMMITTED_MSGS, "NUMUNC"},
    {KXIA_TIME_SINCE_RESET, "TSR"},
    {KXIA_HIGH_Q_DEPTH, "HQD"},
    {KXIA_MSG_ENQ_COUNT, "MEC"},
    {KXIA_MSG_DEQ_COUNT, "MDC"},
    {KXIA_Q_DEPTH_HIGH_LIMIT, "QDHLIM"},
    {KXIA_Q_DEPTH_LOW_LIMIT, "QDLLIM"},
    {KXIA_Q_DEPTH_MAX_EVENT, "QDMEV"},
    {KXIA_Q_DEPTH_HIGH_EVENT, "QDHEV"},
    {KXIA_Q_DEPTH_LOW_EVENT, "QDLEV"},
    {KXIA_SCOPE, "SCOPE"},
    {KXIA_Q_SERVICE_INTERVAL_EVENT, "SIEV"},
    {KXIA_AUTHORITY_EVENT, "AE"},
    {KXIA_INHIBIT_EVENT, "IE"},
    {KXIA_LOCAL_EVENT, "LOCEV"},
    {KXIA_REMOTE_EVENT, "REV"},
    {KXIA_START_STOP_EVENT, "SSEV"},
    {KXIA_PERFORMANCE_EVENT, "PEV"},
    {KXIA_Q_SERVICE_INTERVAL, "SI"},
    {KXIACF_Q_MGR_ATTRS, "QMATTR"},
    {KXIACF_Q_ATTRS, "QATTR"},
    {KXIACF_PROCESS_ATTRS, "PROCATTR"},
    {KXIACF_FORCE, "FORCE"},
    {KXIACF_REPLACE, "REPLACE"},
    {KXIACF_PURGE, "PURGE"},
    {KXIACF_QUIESCE, "QUIESCE"},
    {KXIACF_ALL, "ALL"},
    {KXIACF_PARAMETER_ID, "PARMID"},
    {KXIACF_ERROR_IDENTIFIER, "EID"},
    {KXIACF_SELECTOR, "SELECTOR"},
    {KXIACF_CHANNEL_ATTRS, "CATTR"},
    {KXIACF_ESCAPE_TYPE, "ESCTYPE"},
    {KXIACF_ERROR_OFFSET, "ERROROF"},
    {KXIACF_REASON_QUALIFIER, "RQUAL"},
    {KXIACF_COMMAND, "COM"},
    {KXIACF_OPEN_OPTIONS, "OOPTS"},
    {KXIACF_AUX_ERROR_DATA_INT_1, "AED1"},
    {KXIACF_AUX_ERROR_DATA_INT_2, "AED2"},
    {KXIACF_CONV_REASON_CODE, "CONVRC"},
    {KXIACH_XMIT_PROTOCOL_TYPE, "XPT"},
    {KXIACH_BATCH_SIZE, "BATCHSZ"},
    {KXIACH_DISC_INTERVAL, "CURDISCIN"},
    {KXIACH_SHORT_TIMER, "STIME"},
    {KXIACH_SHORT_RETRY, "SRTRY"},
    {KXIACH_LONG_TIMER, "LTIME"},
    {KXIACH_LONG_RETRY, "LTRY"},
    {KXIACH_PUT_AUTHORITY, "PUTAUTH"},
    {KXIACH_SEQUENCE_NUMBER_WRAP, "SEQNWRAP"},
    {KXIACH_MAX_MSG_LENGTH, "MAXMSGL"},
    {KXIACH_CHANNEL_TYPE, "CTYPE"},
    {KXIACH_DATA_COUNT, "CURDATAIN"},
    {KXIACH_MSG_SEQUENCE_NUMBER, "MSGSEQNO"},
    {KXIACH_DATA_CONVERSION, "CURDATACV"},
    {KXIACH_IN_DOUBT, "IND"},
    {KXIACH_MCA_TYPE, "MCATYPE"},
    {KXIACH_CHANNEL_INSTANCE_TYPE, "CITYPE"},
    {KXIACH_CHANNEL_INSTANCE_ATTRS, "CIATTR"},
    {KXIACH_CHANNEL_ERROR_DATA, "CED"},
    {KXIACH_CHANNEL_TABLE, "CTABLE"},
    {KXIACH_CHANNEL_STATUS, "CSTATUS"},
    {KXIACH_INDOUBT_STATUS, "INDSEQ"},
    {KXIACH_LAST_SEQUENCE_NUMBER, "LASTSEQ"},
    {KXIACH_CURRENT_MSGS, "CURMSG"},
    {KXIACH_CURRENT_SEQUENCE_NUMBER, "CURSEQ"},
    {KXIACH_MSGS, "MSGS"},
    {KXIACH_BYTES_SENT, "NBYTERECV"},
    {KXIACH_BYTES_RECEIVED, "NBYTESENT"},
    {KXIACH_BATCHES, "BATCHES"},
    {KXIACH_BUFFERS_SENT, "NBUFRECV"},
    {KXIACH_BUFFERS_RECEIVED, "NBUFSENT"},
    {KXIACH_LONG_RETRIES_LEFT, "LRTRYL"},
    {KXIACH_SHORT_RETRIES_LEFT, "SRTRYL"},
    {KXIACH_MCA_STATUS, "MCAST"},
    {KXIACH_STOP_REQUESTED, "STOPREQ"},
    {KXIACH_MR_COUNT, "MRCOUNT"},
    {KXIACH_MR_INTERVAL, "MRINT"},
    {KXCA_APPL_ID, "APPLID"},
    {KXCA_BASE_Q_NAME, "BQN"},
    {KXCA_COMMAND_INPUT_Q_NAME, "CIQN"},
    {KXCA_CREATION_DATE, "CREDATE"},
    {KXCA_CREATION_TIME, "CRETIME"},
    {KXCA_DEAD_LETTER_Q_NAME, "DLQQN"},
    {KXCA_ENV_DATA, "ENVDATA"},
    {KXCA_INITIATION_Q_NAME, "IQN"},
    {KXCA_PROCESS_DESC, "PDESC"},
    {KXCA_PROCESS_NAME, "PN"},
    {KXCA_Q_DESC, "QDESC"},
    {KXCA_Q_MGR_DESC, "QMDESC"},
    {KXCA_Q_MGR_NAME, "QM"},
    {KXCA_Q_NAME, "QN"},
    {KXCA_REMOTE_Q_MGR_NAME, "RQM"},
    {KXCA_REMOTE_Q_NAME, "RQN"},
    {KXCA_BACKOUT_REQ_Q_NAME, "BREQQN"},
    {KXCA_NAMES, "NAMES"},
    {KXCA_USER_DATA, "USERDATA"},
    {KXCA_STORAGE_CLASS, "STGCLASS"},
    {KXCA_TRIGGER_DATA, "TRIGDATA"},
    {KXCA_XMIT_Q_NAME, "XXQN"},
    {KXCA_DEF_XMIT_Q_NAME, "DEFXQN"},
    {KXCACF_FROM_Q_NAME, "FQN"},
    {KXCACF_TO_Q_NAME, "TQN"},
    {KXCACF_FROM_PROCESS_NAME, "FPN"},
    {KXCACF_TO_PROCESS_NAME, "TPN"},
    {KXCACF_FROM_CHANNEL_NAME, "FCN"},
    {KXCACF_TO_CHANNEL_NAME, "TCN"},
    {KXCACF_Q_NAMES, "QNS"},
    {KXCACF_PROCESS_NAMES, "PNS"},
    {KXCACF_ESCAPE_TEXT, "ESC"},
    {KXCACF_LOCAL_Q_NAMES, "LQNS"},
    {KXCACF_MODEL_Q_NAMES, "MQNS"},
    {KXCACF_ALIAS_Q_NAMES, "AQNS"},
    {KXCACF_REMOTE_Q_NAMES, "REMQNS"},
    {KXCACF_SENDER_CHANNEL_NAMES, "SENDCNS"},
    {KXCACF_SERVER_CHANNEL_NAMES, "SERVCNS"},
    {KXCACF_REQUESTER_CHANNEL_NAMES, "REQCNS"},
    {KXCACF_RECEIVER_CHANNEL_NAMES, "RECCNS"},
    {KXCACF_OBJECT_Q_MGR_NAME, "OQM"},
    {KXCACF_APPL_NAME, "AN"},
    {KXCACF_USER_IDENTIFIER, "UID"},
    {KXCACF_AUX_ERROR_DATA_STR_1, "AEDS1"},
    {KXCACF_AUX_ERROR_DATA_STR_2, "AEDS2"},
    {KXCACF_AUX_ERROR_DATA_STR_3, "AEDS3"},
    {KXCACH_CHANNEL_NAME, "CN"},
    {KXCACH_DESC, "DESC"},
    {KXCACH_MODE_NAME, "MCAMODE"},
    {KXCACH_TP_NAME, "TPNAME"},
    {KXCACH_XMIT_Q_NAME, "XQN"},
    {KXCACH_CONNECTION_NAME, "CONN"},
    {KXCACH_MCA_NAME, "MCAN"},
    {KXCACH_SEC_EXIT_NAME, "SECXN"},
    {KXCACH_MSG_EXIT_NAME, "MSGXN"},
    {KXCACH_SEND_EXIT_NAME, "SENDXN"},
    {KXCACH_RCV_EXIT_NAME, "RCVXN"},
    {KXCACH_CHANNEL_NAMES, "CNS"},
    {KXCACH_SEC_EXIT_USER_DATA, "SECXUD"},
    {KXCACH_MSG_EXIT_USER_DATA, "MSGXUD"},
    {KXCACH_SEND_EXIT_USER_DATA, "SENDXUD"},
    {KXCACH_RCV_EXIT_USER_DATA, "RCVXUD"},
    {KXCACH_USER_ID, "USERID"},
    {KXCACH_PASSWORD, "PASSWORD"},
    {KXCACH_LAST_MSG_TIME, "LMSGT"},
    {KXCACH_LAST_MSG_DATE, "LMSGD"},
    {KXCACH_MCA_USER_ID, "MCAUID"},
    {KXCACH_CHANNEL_START_TIME, "CST"},
    {KXCACH_CHANNEL_START_DATE, "CSD"},
    {KXCACH_MCA_JOB_NAME, "MCAJN"},
    {KXCACH_LAST_LUWID, "LLUWID"},
    {KXCACH_CURRENT_LUWID, "CLUWID"},
    {KXCACH_FORMAT_NAME, "FORMAT"},
    {KXCACH_MR_EXIT_NAME, "MRXITN"},
    {KXCACH_MR_EXIT_USER_DATA, "MRXITUD"},
};

// Checks the order that the binary search in parameter_short_name() relies on. Comparing
// neighbours is enough, and the test is strict, so a repeated identifier fails as well: the values
// 3, 7, 7 pass at the first pair and fail at the second.
constexpr bool ascending(const ShortName* first, const ShortName* last) {
  // Stopping at the last pair keeps p[1] inside the table; a table of one entry has no pair and
  // passes.
  for (const ShortName* p = first; p + 1 < last; ++p) {
    if (p[0].value >= p[1].value) return false;
  }
  return true;
}
// Evaluated while compiling, so an entry put in the wrong place stops the build instead of making
// lookups miss names that are in the table. The order has to follow the values of the constants,
// not their spelling.
static_assert(ascending(std::begin(kParameters), std::end(kParameters)),
              "parameter identifiers must stay in ascending order");

// Checks that each name leaves room for its terminator in an array of kEventNameSize characters: a
// name of exactly kEventNameSize characters already fails, one of kEventNameSize - 1 passes.
constexpr bool names_fit(const ShortName* first, const ShortName* last) {
  for (const ShortName* p = first; p < last; ++p) {
    if (std::char_traits<char>::length(p->name) >= kEventNameSize) return false;
  }
  return true;
}
// Only the parameter names are tested, because geteventname() copies them into a fixed buffer and
// the list suffixes in event_decoder.cpp are sized from the same constant. Event type names are
// handed out as pointers, not copied. A longer short name needs a larger kEventNameSize, not a
// weaker test: geteventname() would otherwise cut it off, and two names could become one.
static_assert(names_fit(std::begin(kParameters), std::end(kParameters)),
              "every short name must fit geteventname's buffer");

}  // namespace

// Goes through the table from the start, as its entries need no order and nothing checks one. The
// result points to static text, so check_event() can keep it in its EventSummary; nullptr makes it
// refuse the message as an unknown event type.
const char* event_type_name(int32_t reason) {
  for (const ShortName& type : kEventTypes) {
    if (type.value == reason) return type.name;
  }
  return nullptr;
}

// A view of the table itself, which lives as long as the program, so callers may keep it. Its
// order is not checked, so callers must not search it as a sorted one.
std::span<const ShortName> event_type_names() {
  return kEventTypes;
}
// Here the static_assert above does guarantee ascending identifiers without repeats. The name NA,
// which geteventname() gives to -1, is not among the entries.
std::span<const ShortName> parameter_short_names() {
  return kParameters;
}

// Finds the name by binary search, or returns nullptr for an identifier outside the table, which
// leaves the fallback to the caller. The value -1 gets no special treatment here; that is the work
// of geteventname().
const char* parameter_short_name(int32_t identifier) {
  const ShortName* end = std::end(kParameters);
  // lower_bound gives the first entry whose value is not less than the identifier, and that may be
  // a different one. With values 1, 3 and 5, a search for 4 lands on 5, and a search for 6 gives
  // the end.
  const ShortName* found =
      std::lower_bound(std::begin(kParameters), end, identifier,
                       [](const ShortName& entry, int32_t value) { return entry.value < value; });
  // The end is tested before the entry is read, because it points past the table; the equality
  // test then turns a near match into nullptr.
  return found != end && found->value == identifier ? found->name : nullptr;
}

// Makes the suffix under which a parameter record is laid out: NA for -1, the short name for a
// known identifier, else the identifier in decimal, so that an unknown parameter still gets a
// variable. The array is taken by reference, which fixes its size at the call and lets sizeof name
// below count the entire buffer rather than a pointer.
void geteventname(char (&name)[kEventNameSize], int32_t identifier, DecoderOutput& out) {
  out.trace() << "Entering geteventname for " << static_cast<long>(identifier) << " ";
  const char* known = identifier == -1 ? "NA" : parameter_short_name(identifier);
  // Made even when the name is known, and kept as a named object: text may point into it and is
  // read until the copy is done.
  const NumberText number(identifier);
  // Every short name (checked above) and every decimal fits; the copy is
  // bounded all the same.
  const std::string_view text = known ? std::string_view(known) : number.view();
  const size_t length = std::min(text.size(), sizeof name - 1);
  std::memcpy(name, text.data(), length);
  // memcpy adds no terminator, and the trace below and the %s formats in lay_out_list() read up to
  // one.
  name[length] = '\0';
  out.trace() << "Converted " << static_cast<long>(identifier) << " into " << name << " ";
  out.trace() << "Leaving geteventname ";
}

}  // namespace zolka
