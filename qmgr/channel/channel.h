// channel.h: a channel moves the messages of a transmission queue on one
// queue manager to their destination queues on another, exactly once.
//
// Each batch is taken from the transmission queue in a unit of work on the
// sending side and put in a unit of work on the receiving side, together
// with a record of the batch's sequence numbers on the sending side.  The
// receiving side commits first, then the sending side.  A channel that dies
// between the two commits leaves its batch both delivered and back on the
// transmission queue; the next run reads the record and removes those
// messages before it sends anything, so nothing arrives twice, and nothing
// is lost because the sending side only ever lets go of a batch that the
// receiving side has committed.  A message that cannot be put on its
// destination goes to the receiving side's dead-letter queue; when that
// fails too, the channel stops and the message stays where it was.  The
// receiving side sends the exception report such a message asks for, and
// drops instead of dead-lettering one put with KXRO_DISCARD_MSG.  Reports
// that the receiving side owes for the messages it places (confirm on
// arrival) commit with its unit of work.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kxqm::channel {

struct ChannelReport {
  bool ok = true;
  std::string error;  // one line, when not ok
  int moved = 0;      // messages delivered to their destination queues
  int dead_lettered = 0;
  int discarded = 0;         // undeliverable, and dropped as their report options asked
  int in_doubt_removed = 0;  // delivered before a crash, removed from the queue now
  int batches = 0;
  // The channel stopped cleanly because it was asked to: stop_requested
  // said so, or SIGINT or SIGTERM ended its wait for more messages (see
  // engine/stop_signals.h).
  bool stopped_on_request = false;
};

struct ChannelOptions {
  std::string name;         // the channel's name, at most 20 characters
  std::string source_qmgr;  // the sending queue manager
  std::string xmit_queue;   // its transmission queue
  std::string dest_qmgr;    // the receiving queue manager
  int batch_size = 50;      // messages per pair of units of work
  // How long to wait for more messages once the transmission queue is empty.
  std::chrono::milliseconds wait{0};
  // When set, told after each batch that arrived: the report so far and
  // how many messages the transmission queue still holds (-1 if unknown).
  std::function<void(const ChannelReport& so_far, std::int64_t left)> progress;
  // When set, asked before each batch whether to stop.
  std::function<bool()> stop_requested;
};

// Longest channel name.
constexpr std::size_t kChannelNameLength = 20;

// Runs the channel until its transmission queue has stayed empty for the
// wait, or until it must stop.
ChannelReport run_channel(const ChannelOptions& options);

}  // namespace kxqm::channel
