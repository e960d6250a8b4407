// message_bytes.h: building binary messages for the decoder tests, and
// running a decoder on them through the interpreter.
//
// Messages are written byte by byte as a queue manager on this machine
// writes them: little-endian 32-bit integers and blank-padded character
// fields.  A script receives them as a hexadecimal literal, so any byte,
// NUL included, reaches the data stem unchanged.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tests/harness/rexx_host.h"

namespace zolka_test {

class Bytes {
 public:
  Bytes& le32(int32_t value);
  // `text` blank-padded (or cut) to `width` bytes.
  Bytes& field(std::string_view text, size_t width);
  Bytes& raw(std::string_view bytes);
  const std::string& str() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// 'hex'x: the bytes as a REXX hexadecimal literal.
std::string hex_literal(std::string_view bytes);

// Script lines that put `message` into the data stem IN. with IN.0 set to
// `claimed` (the real length when omitted).
std::string data_stem(std::string_view message, long claimed = -1);
std::string data_stem_claiming(std::string_view message, std::string_view claimed_text);

// Every variable of the run whose name starts with `prefix`.
size_t count_variables(const ScriptRun& run, std::string_view prefix);

// A dead-letter header with these fields, then `data`.
struct DeadLetter {
  int32_t reason = 2053;
  std::string queue = "TARGET.Q";
  std::string queue_manager = "REMOTE.QM";
  int32_t encoding = 546;
  int32_t ccsid = 1208;
  std::string format = "KXSTR";
  int32_t appl_type = 6;
  std::string appl_name = "putter";
  std::string date = "20260102";
  std::string time = "13450000";
  std::string data;
  std::string bytes() const;
};

// A trigger message (684 bytes).  Fields are blank padded.
struct TriggerMessage {
  std::string identifier = "TM  ";
  int32_t version = 1;
  std::string queue = "APP.Q";
  std::string process = "";
  std::string trigger_data = "TDATA";
  int32_t appl_type = 6;
  std::string appl_id = "/usr/bin/app";
  std::string env_data = "";
  std::string user_data = "";
  std::string bytes() const;
};

// A trigger data string (732 characters).
struct TriggerData {
  std::string identifier = "TMC ";
  std::string version = "   2";
  std::string queue = "APP.Q";
  std::string process = "APP.P";
  std::string trigger_data = "TDATA";
  std::string appl_type = "   6";
  std::string appl_id = "/usr/bin/app";
  std::string env_data = "ENV";
  std::string user_data = "USER";
  std::string queue_manager = "TRIG.QM";
  std::string bytes() const;
};

// An event message: the 36-byte header, then the records added.  The
// parameter count is the number of records unless set.
class EventMessage {
 public:
  EventMessage(int32_t command, int32_t reason) : command_(command), reason_(reason) {}
  EventMessage& type(int32_t structure_type) {
    type_ = structure_type;
    return *this;
  }
  EventMessage& count(int32_t parameter_count) {
    count_ = parameter_count;
    count_set_ = true;
    return *this;
  }
  EventMessage& integer(int32_t identifier, int32_t value);
  EventMessage& string(int32_t identifier, std::string_view value);
  EventMessage& integer_list(int32_t identifier, std::initializer_list<int32_t> values);
  EventMessage& string_list(int32_t identifier, size_t string_length,
                            std::initializer_list<std::string_view> values);
  // Any record: type, structure length and identifier, then `rest`.
  EventMessage& record(int32_t type, int32_t structure_length, int32_t identifier,
                       std::string_view rest = {});
  std::string bytes() const;

 private:
  int32_t type_ = 7;
  int32_t command_;
  int32_t reason_;
  int32_t count_ = 0;
  bool count_set_ = false;
  int32_t records_ = 0;
  std::string body_;
};

}  // namespace zolka_test
