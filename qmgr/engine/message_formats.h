// message_formats.h: the messages a queue manager makes itself: trigger
// messages, event messages, and the headers that go in front of messages
// bound for another queue manager (transmission) or for the dead-letter
// queue.  Integers are written in this machine's byte order; character
// fields are padded with blanks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kxic.h"
#include "store/definitions.h"

namespace kxqm {

using Bytes = std::vector<std::uint8_t>;

// A message in the transmission format: the header with the message's
// descriptor as it was put, then its data.
Bytes make_xmit_message(const KXMD& md, std::string_view remote_queue, std::string_view remote_qmgr,
                        std::span<const std::uint8_t> data);
// The header of a transmission message, if data starts with a whole one.
bool read_xmit_header(std::span<const std::uint8_t> message, KXXQH* out);

// A message for the dead-letter queue: the header saying why and where the
// message was going, then its data.  md is the descriptor of the message
// as it was bound for its destination; put_appl_name is who gave up on it.
Bytes make_dead_letter(const KXMD& md, KXLONG reason, std::string_view dest_queue,
                       std::string_view dest_qmgr, std::string_view put_appl_name,
                       std::span<const std::uint8_t> data);

// A trigger message for queue, naming process (whose fields fill in the
// application to start).
Bytes make_trigger_message(std::string_view queue, std::string_view trigger_data,
                           const ProcessDefinition& process);

// An event message: the header, then parameters added one by one.
class EventMessage {
 public:
  // command is the event category (queue manager, performance, channel).
  EventMessage(KXLONG command, KXLONG reason);
  EventMessage& integer(KXLONG parameter, KXLONG value);
  EventMessage& string(KXLONG parameter, std::string_view value);
  // The message as it is now.
  const Bytes& bytes() const { return bytes_; }

 private:
  void append(const void* p, std::size_t n);
  void count_parameter();
  Bytes bytes_;
};

// A descriptor for a message the queue manager puts itself, in format
// format (eight characters), not persistent, with the queue manager as
// its putter.
KXMD system_descriptor(const char* format, std::string_view qmgr_name);

}  // namespace kxqm
