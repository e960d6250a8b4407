// trigger_decoder.cpp: trigger messages and trigger data strings (see
// trigger_decoder.h).
#include "decoders/trigger_decoder.h"

#include <cstdio>
#include <cstring>

#include "core/number.h"
#include "core/text.h"
#include "decoders/message_checks.h"
#include "kxic.h"

namespace zolka {

namespace {

using K = StemKind;

// AT is the only number. It is written even when it is 0, because the blank test applies to text
// fields alone.
constexpr MessageField kMessageFields[] = {
    {"QN", ZOLKA_FIELD(KXTM, QName), K::kText},
    {"PN", ZOLKA_FIELD(KXTM, ProcessName), K::kText},
    {"TD", ZOLKA_FIELD(KXTM, TriggerData), K::kText},
    {"AT", ZOLKA_FIELD(KXTM, ApplType), K::kNumber},
    {"AID", ZOLKA_FIELD(KXTM, ApplId), K::kText},
    {"ED", ZOLKA_FIELD(KXTM, EnvData), K::kText},
    {"UD", ZOLKA_FIELD(KXTM, UserData), K::kText},
};

// There is no AT row here, and QM comes in addition. The row order is both the order of the sets
// and the order of the names in ZLIST.
constexpr MessageField kDataFields[] = {
    {"QN", ZOLKA_FIELD(KXTMC2, QName), K::kText},
    {"PN", ZOLKA_FIELD(KXTMC2, ProcessName), K::kText},
    {"TD", ZOLKA_FIELD(KXTMC2, TriggerData), K::kText},
    {"AID", ZOLKA_FIELD(KXTMC2, ApplId), K::kText},
    {"ED", ZOLKA_FIELD(KXTMC2, EnvData), K::kText},
    {"UD", ZOLKA_FIELD(KXTMC2, UserData), K::kText},
    {"QM", ZOLKA_FIELD(KXTMC2, QMgrName), K::kText},
};
static_assert(are_sound_fields(kMessageFields) && are_sound_fields(kDataFields));

// The fields a trigger message and its trigger data string share sit at the
// same offsets in both, so a message field is copied into PL where it stands.
static_assert(offsetof(KXTM, QName) == offsetof(KXTMC2, QName));
// Each text field of kMessageFields needs such an assertion, because write_trigger_message() uses
// one offset for both structures. ApplType has none, as it is not copied into PL.
static_assert(offsetof(KXTM, ProcessName) == offsetof(KXTMC2, ProcessName));
static_assert(offsetof(KXTM, TriggerData) == offsetof(KXTMC2, TriggerData));
static_assert(offsetof(KXTM, ApplId) == offsetof(KXTMC2, ApplId));
static_assert(offsetof(KXTM, EnvData) == offsetof(KXTMC2, EnvData));
static_assert(offsetof(KXTM, UserData) == offsetof(KXTMC2, UserData));

// The longest ZLIST: every suffix of one mode, each with its blank.
constexpr size_t kZlistSize = 32;

// A field counts as blank when it starts with a NUL or holds nothing but
// blanks over its full width; blank fields are neither written nor listed.
bool is_blank(const char* field, size_t width) {
  // Only a NUL in the first byte makes a field blank at once. A blank followed by a NUL does not
  // count as blank, because the loop then meets a character other than a blank.
  if (field[0] == '\0') return true;
  for (size_t i = 0; i < width; ++i) {
    if (field[i] != ' ') return false;
  }
  return true;
}

// "Looking at QN  ", "Doing AID ", "Looking at ZLIST ": the suffix padded
// to four places, and followed by one blank when it fills them.
void trace_step(DecoderOutput& out, const char* verb, const char* suffix) {
  TraceLine line = out.trace();
  line << verb << suffix;
  const size_t length = std::strlen(suffix);
  // AID gets one blank and QN two. ZLIST, with five letters, takes the first branch, which also
  // keeps 4 - length from wrapping.
  line << (length >= 4 ? " " : std::string_view("    ", 4 - length));
}

void trace_field_bytes(DecoderOutput& out, const char* field, size_t width) {
  out.trace() << "Data /" << std::string_view(field, width) << "/";
}

void trace_recognition(DecoderOutput& out, int mode, const char (&identifier)[5],
                       const char (&version_chars)[5], int32_t version) {
  out.trace() << "Action " << mode << " Header /" << identifier << "/ Versionc /" << version_chars
              << "/ Version /" << static_cast<long>(version) << "/ ";
}

void append_listed(char (&zlist)[kZlistSize], size_t* length, const char* suffix) {
  // length excludes the NUL, so the next suffix overwrites it and the names run on. With all
  // fields present either mode needs 22 characters, six names of two letters and AID, each with
  // its blank, which leaves room for the NUL in 32.
  const int written = std::snprintf(zlist + *length, sizeof zlist - *length, "%s ", suffix);
  if (written > 0) *length += static_cast<size_t>(written);
}

}  // namespace

bool check_trigger_message(int32_t claimed_length, const char* bytes, size_t real_length,
                           DecoderOutput& out, MessageView* message, DecodeFailure* failure) {
  out.trace() << "Obtained the Trigger Message. Length " << static_cast<long>(claimed_length) << "/"
              << static_cast<unsigned long>(real_length);
  // The trace runs before the input checks, so a null pointer has to be kept out here. The length
  // is capped as well: a claim of 900 with 700 real bytes traces 700.
  if (bytes != nullptr) {
    trace_field_bytes(out, bytes, usable_length(claimed_length, real_length));
  }
  MessageView usable;
  if (!check_message_input(claimed_length, bytes, real_length, &usable, failure)) return false;

  char identifier[5];
  // The version of a trigger message is an integer, so the character version that the shared trace
  // line also shows stays empty in this mode.
  const char version_chars[5] = {};
  copy_identifier(usable.bytes, usable.length, identifier);
  // A message too short to hold its version has none that could match.
  int32_t version = 0;
  // The result is kept apart from the value: a message of 4 to 7 bytes cannot hold both identifier
  // and version, is traced with version 0 and is then refused for its version.
  const bool has_version = usable.read_int32(offsetof(KXTM, Version), &version);
  trace_recognition(out, 1, identifier, version_chars, version);

  // Both identifiers pass this first test so that the wrong one can get its own failure further
  // down. The version is compared in between, so a TMC identifier leads to kDataInMessageStem only
  // when the integer version is 1.
  if (std::strcmp(identifier, KXTM_STRUC_ID) != 0 && std::strcmp(identifier, KXTMC_STRUC_ID) != 0) {
    failure->set(kUnknownTriggerHeader);
  } else if (!has_version || version != KXTM_VERSION_1) {
    failure->set(kUnknownTriggerVersion);
  } else if (std::strcmp(identifier, KXTM_STRUC_ID) != 0) {
    failure->set(kDataInMessageStem);
  } else if (usable.length < kTriggerMessageLength) {
    failure->set(kShortTriggerMessage, static_cast<unsigned long>(usable.length));
  }
  if (failure->failed()) return false;
  *message = usable;
  return true;
}

bool check_trigger_data(const char* bytes, size_t length, DecoderOutput& out,
                        DecodeFailure* failure) {
  out.trace() << "Obtained the Trigger Data. Length " << static_cast<unsigned long>(length);
  trace_field_bytes(out, bytes, length);
  // Returning here protects the version copy below, where length - 4 would wrap for a shorter
  // string. With exactly 4 characters it is 0 and version_chars stays empty.
  if (length <= 3) {
    failure->set(kTriggerDataTooShort);
    return false;
  }
  char identifier[5];
  char version_chars[5];
  copy_identifier(bytes, length, identifier);
  copy_identifier(bytes + 4, length - 4, version_chars);
  trace_recognition(out, 2, identifier, version_chars, 0);

  if (std::strcmp(identifier, KXTM_STRUC_ID) != 0 && std::strcmp(identifier, KXTMC_STRUC_ID) != 0) {
    failure->set(kUnknownTriggerHeader);
  } else if (std::strcmp(version_chars, KXTMC_VERSION_2) != 0) {
    failure->set(kUnknownTriggerVersion);
  } else if (std::strcmp(identifier, KXTMC_STRUC_ID) != 0) {
    // The checks run as in mode 1, so a TM identifier arrives here only with the character version
    // of trigger data; with another version it has already failed.
    failure->set(kMessageAsData);
  } else if (length < kTriggerDataLength) {
    failure->set(kShortTriggerData, static_cast<unsigned long>(length));
  }
  return !failure->failed();
}

void write_trigger_message(const MessageView& message,
                           const char (&queue_manager)[kTriggerQueueManagerLength],
                           DecoderOutput& out) {
  char trigger_data[kTriggerDataLength];
  // PL starts as blanks, so whatever is not copied later, such as a blank field or the application
  // type, is already padded in the finished string.
  std::memset(trigger_data, ' ', sizeof trigger_data);
  // Exactly four characters are copied, without the NUL that ends the literal, since the next
  // field follows directly.
  std::memcpy(trigger_data + offsetof(KXTMC2, Structid), KXTMC_STRUC_ID, 4);
  std::memcpy(trigger_data + offsetof(KXTMC2, Version), KXTMC_VERSION_2, 4);
  char zlist[kZlistSize] = {};
  size_t zlist_length = 0;

  out.trace() << "Now starting the unpacking ";
  for (const MessageField& field : kMessageFields) {
    const char* bytes = message.bytes + field.offset;
    trace_step(out, "Looking at ", field.suffix);
    trace_field_bytes(out, bytes, field.width);
    // The number goes to the stem and the list but not into trigger_data, whose bytes for the
    // application type stay blank. int32_at() is enough because check_trigger_message() has proved
    // the full length.
    if (field.kind == StemKind::kNumber) {
      out.set(field.suffix, NumberText(message.int32_at(field.offset)).view());
    } else if (!is_blank(bytes, field.width)) {
      out.set(field.suffix, text_of(bytes, field.width));
      // The full width is copied as it stands, not the shortened text given to the stem, so bytes
      // after a NUL within the field reach PL too.
      std::memcpy(trigger_data + field.offset, bytes, field.width);
    } else {
      // Skipping the rest of the pass keeps ZLIST in step with the variables that were really set.
      continue;
    }
    append_listed(zlist, &zlist_length, field.suffix);
  }
  trace_step(out, "Looking at ", "ZLIST");
  out.set("ZLIST", std::string_view(zlist, zlist_length));

  out.trace() << "Setting the PL ";
  // The message has no queue-manager field, so this part of PL comes from the caller. The
  // parameter is a reference to an array, so sizeof gives its 48 bytes and not the size of a
  // pointer.
  std::memcpy(trigger_data + offsetof(KXTMC2, QMgrName), queue_manager, sizeof queue_manager);
  out.set("PL", std::string_view(trigger_data, sizeof trigger_data));
}

std::span<const MessageField> trigger_message_fields() {
  return kMessageFields;
}
std::span<const MessageField> trigger_data_fields() {
  return kDataFields;
}

// No length is passed, so the bytes must have gone through check_trigger_data(), which demands all
// 732 characters. The fields are then read at fixed offsets without further tests.
void write_trigger_data(const char* bytes, DecoderOutput& out) {
  char zlist[kZlistSize] = {};
  size_t zlist_length = 0;
  for (const MessageField& field : kDataFields) {
    const char* field_bytes = bytes + field.offset;
    trace_step(out, "Doing ", field.suffix);
    trace_field_bytes(out, field_bytes, field.width);
    if (is_blank(field_bytes, field.width)) continue;
    out.set(field.suffix, text_of(field_bytes, field.width));
    append_listed(zlist, &zlist_length, field.suffix);
  }
  trace_step(out, "Doing ", "ZLIST");
  // ZLIST is set even when every field was blank; its value is then empty. Otherwise it ends with
  // the blank after the last name, as in "QN QM ".
  out.set("ZLIST", std::string_view(zlist, zlist_length));
}

}  // namespace zolka
