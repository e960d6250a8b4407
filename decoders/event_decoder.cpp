// event_decoder.cpp: the event header checks and the walk over the
// parameter records (see event_decoder.h).
#include "decoders/event_decoder.h"

#include <cstdio>

#include "core/number.h"
#include "core/secret_text.h"
#include "decoders/event_names.h"
#include "decoders/message_checks.h"
#include "decoders/zlist_text.h"
#include "kxic.h"

namespace zolka {

namespace {

// Checks an event message and turns it into named variables in two passes over the same bytes.
// check_event() tests the header fields in a fixed order, then runs ParameterWalk against a
// SilentOutput to find malformed records and measure the ZLIST while nothing is set. It hands its
// findings to write_event() in an EventSummary, and the second walk sets the variables and fills
// ZLIST storage of exactly the measured length. Both passes must take the same path and append the
// same names. The summary points into the caller's message, so those bytes must stay in place
// between the two calls.
constexpr size_t kEventHeaderLength = sizeof(KXCFH);
constexpr size_t kCommonFieldsLength = 12;  // type, structure length, identifier
// Names the variables that write_event() sets itself, apart from ZLIST; the order here is the
// list's, not that of the set() calls. Both passes append it first, so its 13 characters are part
// of the measured length. A change to those set() calls needs one here too.
constexpr char kZlistStart[] = "NAME TYPE REA";
// A list item's suffix: the short name, a period and the item number.
constexpr size_t kItemSuffixSize = kEventNameSize + 12;

// The least structure length walk() accepts for a type. An unknown type still needs 12 bytes, so a
// length of 0 is refused instead of leaving the offset where it was.
size_t fixed_length(int32_t type) {
  switch (type) {
    case KXCFT_INTEGER:
      return sizeof(KXCFIN);
    case KXCFT_STRING:
      return sizeof(KXCFST);
    case KXCFT_INTEGER_LIST:
      return sizeof(KXCFIL);
    case KXCFT_STRING_LIST:
      return sizeof(KXCFSL);
    default:
      return kCommonFieldsLength;
  }
}

// Error identifiers and error data read better in hexadecimal.
bool shown_in_hex(int32_t identifier) {
  return identifier == KXIACF_ERROR_IDENTIFIER || identifier == KXIACF_AUX_ERROR_DATA_INT_1 ||
         identifier == KXIACF_AUX_ERROR_DATA_INT_2 || identifier == KXIACH_CHANNEL_ERROR_DATA;
}

// One parameter record inside the message, its bounds already checked.
struct Record {
  MessageView bytes;  // exactly the record's structure length
  int32_t type;
  int32_t identifier;
  unsigned long number;  // 1 for the first record, for failure texts
};

// Walks the records of one message, sending each variable to the output and its name to the ZLIST.
// It does not know which pass it is in: the output and the ZlistText it is given make the
// difference.
class ParameterWalk {
 public:
  ParameterWalk(DecoderOutput& out, ZlistText& zlist, DecodeFailure* failure)
      : out_(out), zlist_(zlist), failure_(failure) {}

  bool walk(const MessageView& message, uint32_t count);

 private:
  bool lay_out(const Record& record);
  void integer(const Record& record, const char* name);
  bool string(const Record& record, const char* name);
  bool integer_list(const Record& record, const char* name);
  bool string_list(const Record& record, const char* name);
  // Counts a list's items against the message: all the lists of a message
  // together may not hold more items than it has bytes.  Only lists of
  // empty strings can claim more, and they would make a few bytes set
  // billions of variables.
  bool take_items(const Record& record, uint32_t count);
  // A list's count under name.0, then each item under name.1 onwards, set
  // by `set_item` (the item's index from 0 and its suffix).
  template <typename SetItem>
  void lay_out_list(const char* label, const char* name, uint32_t count, SetItem set_item);
  // Sets one integer value, in hexadecimal or decimal, with its trace lines.
  void set_integer(const char* label, int32_t identifier, int32_t value, const char* suffix);
  // Sets one string value with its trace line; a password is set but never
  // shown.
  void set_string(const char* label, int32_t identifier, const char* suffix,
                  std::string_view value);
  void set_text(const char* suffix, std::string_view value);
  // Names a variable set in the ZLIST.
  void listed(const char* suffix) {
    zlist_.append(" ");
    zlist_.append(suffix);
  }
  // Reports the record's structure length, not the string length or count that did not fit into
  // it. It returns false so that callers can fail and leave in one statement.
  bool bad_length(const Record& record) {
    failure_->set(kElementBadLength, record.number,
                  static_cast<unsigned long>(record.bytes.length));
    return false;
  }

  DecoderOutput& out_;
  ZlistText& zlist_;
  DecodeFailure* failure_;
  // Items the lists still to come may claim; walk() refills it, so each pass starts from the
  // message's full length.
  uint64_t item_budget_ = 0;
};

bool ParameterWalk::walk(const MessageView& message, uint32_t count) {
  item_budget_ = message.length;
  size_t offset = kEventHeaderLength;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned long number = i + 1ul;
    if (!message.holds(offset, kCommonFieldsLength)) {
      failure_->set(kElementPastEnd, number, static_cast<unsigned long>(message.length));
      return false;
    }
    const int32_t type = message.int32_at(offset);
    // Read as unsigned, a negative length such as -1 becomes 4294967295: it passes the minimum
    // below and is caught by the test against the end of the message.
    const uint32_t structure_length = static_cast<uint32_t>(message.int32_at(offset + 4));
    const int32_t identifier = message.int32_at(offset + 8);
    // At least the common fields, so every record moves the walk forward.
    if (structure_length < fixed_length(type)) {
      failure_->set(kElementBadLength, number, static_cast<unsigned long>(structure_length));
      return false;
    }
    if (!message.holds(offset, structure_length)) {
      failure_->set(kElementPastEnd, number, static_cast<unsigned long>(message.length));
      return false;
    }
    const Record record{{message.bytes + offset, structure_length}, type, identifier, number};
    switch (type) {
      case KXCFT_INTEGER:
      case KXCFT_STRING:
      case KXCFT_INTEGER_LIST:
      case KXCFT_STRING_LIST: {
        char name[kEventNameSize];
        // The name is made in both passes, since its length counts towards the ZLIST. The silent
        // pass hands over an output without a category, so the lookup is traced only in the
        // second.
        geteventname(name, identifier, out_);
        bool laid_out = true;
        if (type == KXCFT_INTEGER) integer(record, name);
        if (type == KXCFT_STRING) laid_out = string(record, name);
        if (type == KXCFT_INTEGER_LIST) laid_out = integer_list(record, name);
        if (type == KXCFT_STRING_LIST) laid_out = string_list(record, name);
        if (!laid_out) return false;
        break;
      }
      default:  // another structure type: skipped
        break;
    }
    // Moves by the claimed length rather than by what was used, so padding after a string is
    // stepped over. A string of 5 bytes in a record with room for 8 leaves 3 bytes unread.
    offset += structure_length;
  }
  return true;
}

void ParameterWalk::integer(const Record& record, const char* name) {
  set_integer(" Integer Parm ", record.identifier, record.bytes.int32_at(offsetof(KXCFIN, Value)),
              name);
  listed(name);
}

bool ParameterWalk::string(const Record& record, const char* name) {
  const uint32_t string_length =
      static_cast<uint32_t>(record.bytes.int32_at(offsetof(KXCFST, StringLength)));
  // The string is measured from the end of the fixed part, so it may be shorter than the room left
  // in its record but not longer; an empty one is still set and listed.
  if (!record.bytes.holds(sizeof(KXCFST), string_length)) return bad_length(record);
  set_string(" String Parm ", record.identifier, name,
             std::string_view(record.bytes.bytes + sizeof(KXCFST), string_length));
  listed(name);
  return true;
}

bool ParameterWalk::take_items(const Record& record, uint32_t count) {
  // In a message of 100 bytes, a first list of 60 items leaves 40, so a second that claims 50 is
  // refused with its own count, 50, in the failure.
  if (count > item_budget_) {
    failure_->set(kElementBadCount, record.number, static_cast<unsigned long>(count));
    return false;
  }
  item_budget_ -= count;
  return true;
}

bool ParameterWalk::integer_list(const Record& record, const char* name) {
  const uint32_t count = static_cast<uint32_t>(record.bytes.int32_at(offsetof(KXCFIL, Count)));
  if (!take_items(record, count)) return false;
  // The product is formed in 64 bits: in 32 bits, a count of 1073741824 times 4 would wrap to 0
  // and seem to fit.
  if (!record.bytes.holds(sizeof(KXCFIL), uint64_t{count} * sizeof(int32_t))) {
    return bad_length(record);
  }
  lay_out_list(" Integer List ", name, count, [&](uint32_t index, const char* suffix) {
    const size_t offset = sizeof(KXCFIL) + size_t{index} * sizeof(int32_t);
    set_integer(" Integer List ", record.identifier, record.bytes.int32_at(offset), suffix);
  });
  return true;
}

bool ParameterWalk::string_list(const Record& record, const char* name) {
  const uint32_t count = static_cast<uint32_t>(record.bytes.int32_at(offsetof(KXCFSL, Count)));
  const uint32_t string_length =
      static_cast<uint32_t>(record.bytes.int32_at(offsetof(KXCFSL, StringLength)));
  // Counted before the size test, which cannot limit the items when string_length is 0: any count
  // times 0 fits.
  if (!take_items(record, count)) return false;
  if (!record.bytes.holds(sizeof(KXCFSL), uint64_t{count} * string_length)) {
    return bad_length(record);
  }
  lay_out_list(" String List ", name, count, [&](uint32_t index, const char* suffix) {
    // Items lie back to back, each string_length long: with a length of 48, the item at index 2
    // starts 96 bytes after the fixed part.
    const size_t offset = sizeof(KXCFSL) + size_t{index} * string_length;
    set_string(" String List ", record.identifier, suffix,
               std::string_view(record.bytes.bytes + offset, string_length));
  });
  return true;
}

template <typename SetItem>
void ParameterWalk::lay_out_list(const char* label, const char* name, uint32_t count,
                                 SetItem set_item) {
  // An empty list adds nothing to the result: neither name.0 nor a ZLIST entry.
  if (count == 0) return;
  out_.trace() << label << static_cast<unsigned long>(count) << " Values ";
  char suffix[kItemSuffixSize];
  std::snprintf(suffix, sizeof suffix, "%s.0", name);
  set_text(suffix, NumberText(count).view());
  listed(suffix);
  for (uint32_t item = 1; item <= count; ++item) {
    // The item number has at most 10 digits, which with the period and the terminator still fits
    // after the longest short name.
    std::snprintf(suffix, sizeof suffix, "%s.%lu", name, static_cast<unsigned long>(item));
    set_item(item - 1, suffix);
    listed(suffix);
  }
}

void ParameterWalk::set_integer(const char* label, int32_t identifier, int32_t value,
                                const char* suffix) {
  const NumberText decimal(value);
  std::string_view text = decimal.view();
  char hex[16];
  if (shown_in_hex(identifier)) {
    // A value of 2035 gives 000007F3; the width of eight keeps the leading zeros. The trace shows
    // the decimal value as well.
    const int length = std::snprintf(hex, sizeof hex, "%08lX", as_unsigned(value));
    text = std::string_view(hex, static_cast<size_t>(length));
    out_.trace() << label << static_cast<long>(identifier) << " Value " << static_cast<long>(value)
                 << " displayed as hex " << hex << " ";
  }
  out_.trace() << label << static_cast<long>(identifier) << " Value " << static_cast<long>(value)
               << " into  " << suffix << " ";
  set_text(suffix, text);
}

void ParameterWalk::set_text(const char* suffix, std::string_view value) {
  out_.set(suffix, value);
}

// The one place that decides secrecy, for single strings and string lists alike: an identifier
// added here is masked in the trace line of set_string() and goes to set_secret().
bool is_secret(int32_t identifier) {
  return identifier == KXCACH_PASSWORD;
}

void ParameterWalk::set_string(const char* label, int32_t identifier, const char* suffix,
                               std::string_view value) {
  const bool secret = is_secret(identifier);
  {
    TraceLine line = out_.trace();
    line << label << static_cast<long>(identifier) << " Value ";
    if (secret) {
      line << kSecretShown;
    } else {
      line.text_until_nul(value);
    }
    line << " into  " << suffix << " ";
  }
  if (secret) {
    out_.set_secret(suffix, value);
  } else {
    out_.set(suffix, value);
  }
}

}  // namespace

bool check_event(int32_t claimed_length, const char* bytes, size_t real_length, DecoderOutput& out,
                 EventSummary* summary, DecodeFailure* failure) {
  MessageView message;
  if (!check_message_input(claimed_length, bytes, real_length, &message, failure)) return false;
  out.trace() << "Starting to examine the Event ";
  if (message.int32_at(offsetof(KXCFH, Type)) != KXCFT_EVENT) {
    failure->set(kNotAnEvent);
    return false;
  }
  if (message.length < kEventHeaderLength) {
    failure->set(kShortEvent, static_cast<unsigned long>(message.length));
    return false;
  }

  out.trace() << "Determining Event general Category ";
  const int32_t command = message.int32_at(offsetof(KXCFH, Command));
  switch (command) {
    case KXCMD_Q_MGR_EVENT:
      out.trace() << "It is a QMGR    Event ";
      break;
    case KXCMD_PERFM_EVENT:
      out.trace() << "It is a PERF    Event ";
      break;
    case KXCMD_CHANNEL_EVENT:
      out.trace() << "It is a CHANNEL Event ";
      break;
    default:
      // The cast through uint32_t keeps the number to 32 bits: a command of -1 is reported as
      // 4294967295, whatever the width of long.
      failure->set(kUnknownEventCategory,
                   static_cast<unsigned long>(static_cast<uint32_t>(command)));
      return false;
  }

  const int32_t reason = message.int32_at(offsetof(KXCFH, Reason));
  const char* event_name = event_type_name(reason);
  out.trace() << "Event " << static_cast<long>(reason) << " maps to "
              << (event_name ? event_name : "") << (event_name ? " " : " which is unknown ");
  if (event_name == nullptr) {
    failure->set(kUnknownEventType, static_cast<unsigned long>(static_cast<uint32_t>(reason)));
    return false;
  }

  // A negative count becomes a large unsigned one; it is not refused here but by the walk, once
  // the records run out.
  const uint32_t count = static_cast<uint32_t>(message.int32_at(offsetof(KXCFH, ParameterCount)));
  out.trace() << "There are " << static_cast<unsigned long>(count) << " elements in the Event ";
  if (count == 0) {
    failure->set(kNoEventElements);
    return false;
  }

  // The whole walk, writing nothing, so that a bad record anywhere is found
  // before the first variable is set; it also measures the ZLIST.
  SilentOutput silent;
  ZlistText measure;
  measure.append(kZlistStart);
  if (!ParameterWalk(silent, measure, failure).walk(message, count)) return false;

  summary->message = message;
  summary->reason = reason;
  summary->event_name = event_name;
  summary->parameter_count = count;
  summary->zlist_length = measure.length();
  return true;
}

void write_event(const EventSummary& summary, char* zlist_storage, DecoderOutput& out) {
  out.set("TYPE", "EVENT");
  out.set("NAME", summary.event_name);
  out.set("REA", NumberText(summary.reason).view());
  ZlistText zlist(zlist_storage, summary.zlist_length);
  zlist.append(kZlistStart);
  out.trace() << "Now starting to scan the Event ";
  DecodeFailure unexpected;  // cannot happen: the same walk passed in check_event()
  ParameterWalk(out, zlist, &unexpected).walk(summary.message, summary.parameter_count);
  out.trace() << "All Event fields extracted ";
  // Set last, because the list is complete only after the walk has appended its names.
  out.set("ZLIST", zlist.text());
}

}  // namespace zolka
