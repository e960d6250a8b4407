// channel_endpoint.h: one end of a channel (channel/channel.h): a
// connection to the sending or the receiving queue manager, with the few
// things a channel needs of it beyond the ten calls.  Whole messages taken
// with their sequence numbers in the store, removal of one message by
// sequence number, the batch records that make delivery exactly once, the
// claim that keeps a channel to one runner, the receiving side's dead-letter
// queue and exception reports, and the channel events.  A channel reaches
// the store through these and the connection's calls, never around them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/connection.h"
#include "engine/dead_letter.h"
#include "engine/outcome.h"
#include "kxic.h"

namespace kxqm {

class ChannelEndpoint {
 public:
  // Connects to the queue manager named.
  static Outcome connect(std::string_view qmgr_name, std::unique_ptr<ChannelEndpoint>* out);
  ChannelEndpoint(const ChannelEndpoint&) = delete;
  ChannelEndpoint& operator=(const ChannelEndpoint&) = delete;

  // The ten calls on this end, as any application makes them: open, put,
  // commit, backout, disconnect.
  Connection& connection() { return *connection_; }

  // Notes the source sequence numbers of the batch being delivered in this
  // end's unit of work (see StoreSession::record_channel_batch), and reads
  // the last committed one.
  Outcome record_channel_batch(std::string_view channel, std::span<const std::int64_t> seqs);
  Outcome last_channel_batch(std::string_view channel, std::vector<std::int64_t>* seqs);
  // Gets under syncpoint, in the queue's delivery order, and tells the
  // message's sequence number in the store.
  Outcome get_for_channel(KXHOBJ hobj, KXMD* md, std::vector<std::uint8_t>* data, std::int64_t* seq,
                          std::chrono::milliseconds wait);
  // Removes the message with sequence number seq, if it is still there.
  Outcome remove_message(KXHOBJ hobj, std::int64_t seq, bool* removed);
  // The number of messages on the queue open under hobj, committed or not.
  Outcome queue_depth(KXHOBJ hobj, std::int64_t* depth);
  // Puts an undeliverable message on the dead-letter queue in this end's
  // unit of work.
  Outcome dead_letter(const UndeliveredMessage& message, std::string_view put_appl_name);
  // Sends the exception report that the message described by md (as it
  // was put, with data) may ask for, in this end's unit of work: it could
  // not be put on its destination queue, for reason.
  void report_exception(const KXMD& md, std::span<const std::uint8_t> data, KXLONG reason);
  // Takes the channel for this process until release_channel or the end of
  // the connection; refused while another process holds it.
  Outcome claim_channel(std::string_view channel);
  void release_channel(std::string_view channel);
  // Channel events on this end's queue manager: the channel started, or
  // stopped (qualifier KXRQ_CHANNEL_STOPPED_OK or _ERROR, and the reason of
  // the error); peer is the queue manager at the other end.
  void report_started(std::string_view channel, std::string_view xmit_queue, std::string_view peer);
  void report_stopped(std::string_view channel, std::string_view xmit_queue, std::string_view peer,
                      KXLONG qualifier, KXLONG error);

 private:
  // The queue open under hobj, or the reason a call refuses hobj for.
  Outcome open_queue(KXHOBJ hobj, ObjectHandle** handle);

  explicit ChannelEndpoint(std::unique_ptr<Connection> connection)
      : connection_(std::move(connection)) {}
  std::unique_ptr<Connection> connection_;
};

}  // namespace kxqm
