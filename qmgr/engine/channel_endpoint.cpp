// channel_endpoint.cpp: one end of a channel, over its connection's
// storage session and unit of work (see the header).
#include "engine/channel_endpoint.h"

#include <chrono>
#include <cstring>
#include <optional>

#include "engine/clock.h"
#include "engine/events.h"

namespace kxqm {

Outcome ChannelEndpoint::connect(std::string_view qmgr_name,
                                 std::unique_ptr<ChannelEndpoint>* out) {
  std::unique_ptr<Connection> c;
  Outcome o = Connection::connect(qmgr_name, &c);
  // *out is touched only on success, so after a failure the caller's pointer stays as it was;
  // ChannelRun::run depends on this when it tests for null ends.
  if (!o.failed()) out->reset(new ChannelEndpoint(std::move(c)));
  return o;
}

// Turns a handle number into its object for the methods that work on a queue. An ended connection
// is refused before the lookup, and a handle to anything other than a queue is treated like an
// unknown one.
Outcome ChannelEndpoint::open_queue(KXHOBJ hobj, ObjectHandle** handle) {
  if (connection_->ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  *handle = connection_->find_object(hobj);
  if (*handle == nullptr || (*handle)->object_type != KXOT_Q) return Outcome::fail(KXRC_HOBJ_ERROR);
  return Outcome::ok();
}

Outcome ChannelEndpoint::record_channel_batch(std::string_view channel,
                                              std::span<const std::int64_t> seqs) {
  Connection& c = *connection_;
  if (c.ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  StoreStatus s = c.session_->record_channel_batch(c.connection_id_, channel, seqs);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  // The record belongs to the open unit of work, so it is counted like a message; the caller's
  // commit makes it last and a backout removes it.
  ++c.uncommitted_;
  return Outcome::ok();
}

// Only reads, so the unit of work and its count are left alone.
Outcome ChannelEndpoint::last_channel_batch(std::string_view channel,
                                            std::vector<std::int64_t>* seqs) {
  Connection& c = *connection_;
  if (c.ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  StoreStatus s = c.session_->last_channel_batch(channel, seqs);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  return Outcome::ok();
}

// Takes the next message under the unit of work, waiting up to the given time. Each round notes
// the change mark, tries a take, and on finding nothing waits for a change. The message stays
// pending until the connection commits or backs out.
Outcome ChannelEndpoint::get_for_channel(KXHOBJ hobj, KXMD* md, std::vector<std::uint8_t>* data,
                                         std::int64_t* seq, std::chrono::milliseconds wait) {
  Connection& c = *connection_;
  ObjectHandle* handle = nullptr;
  if (Outcome o = open_queue(hobj, &handle); o.failed()) return o;
  MessageQuery query;
  query.queue_id = handle->queue_id;
  query.order = handle->order;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::optional<StopSignalWatch> stop_signals;
  // Signals are watched only when there is a wait. With a wait of zero the deadline has passed by
  // the time it is tested, so the loop returns before the empty optional could be dereferenced.
  if (wait.count() > 0) stop_signals.emplace();
  // A first guess that spares most messages a second take. For one of 100,000 bytes, the first
  // take reports truncation, the buffer grows from 65,536 to 100,000 and the loop tries again.
  data->resize(64 * 1024);
  for (;;) {
    // The mark must be read before looking for a message. One that arrives between the look and
    // the wait then shows as a change, instead of being slept through.
    std::uint32_t mark = c.session_->change_mark(handle->queue_id);
    // Refreshed on each round, so that a message which expires during the wait is seen as expired.
    query.now_ms = now_ms();
    FoundMessage found;
    StoreStatus s = c.session_->take_message(query, TakeMode::kRemovePending, c.connection_id_,
                                             *data, false, &found);
    if (found.expired_seen) c.discard_expired(*handle);
    if (s == StoreStatus::kTruncated) {
      // Another reader may take that message before the retry; the next round then simply handles
      // whatever it finds.
      data->resize(static_cast<std::size_t>(found.data_length));
      continue;
    }
    if (s == StoreStatus::kOk) {
      // The descriptor is copied as raw bytes, so any other size cannot be a KXMD. The message has
      // already been taken here, and the caller's backout puts it back.
      if (found.descriptor.size() != sizeof(KXMD)) return Outcome::fail(KXRC_OBJECT_DAMAGED);
      std::memcpy(md, found.descriptor.data(), sizeof(KXMD));
      // These three come from the stored message's own fields and override what the saved
      // descriptor bytes say.
      md->Priority = found.priority;
      md->Persistence = found.persistent ? KXPER_PERSISTENT : KXPER_NOT_PERSISTENT;
      md->BackoutCount = found.backout_count;
      // Cuts the buffer down to the real length, since callers take the vector's size as the
      // message's length.
      data->resize(static_cast<std::size_t>(found.data_length));
      *seq = found.seq;
      ++c.uncommitted_;
      return Outcome::ok();
    }
    if (s != StoreStatus::kNoMessage) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Outcome::fail(KXRC_NO_MSG_AVAILABLE);
    // Slices, as in a get, so that service intervals are watched meanwhile.
    const auto slice = c.watch_service_intervals(std::min(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - now), Connection::kWaitSlice));
    // The remaining time was rounded up to whole milliseconds, so that 0.4 ms left becomes a wait
    // of 1 ms and not of 0, which would make the loop spin until the deadline.
    if (!c.wait_unless_stopped(handle->queue_id, mark, slice, *stop_signals))
      return Outcome::fail(KXRC_CONNECTION_STOPPING);
  }
}

// Removes one message by its exact number and passes no buffer, as the content is not wanted. It
// does not add to uncommitted_, unlike a get.
Outcome ChannelEndpoint::remove_message(KXHOBJ hobj, std::int64_t seq, bool* removed) {
  Connection& c = *connection_;
  *removed = false;
  ObjectHandle* handle = nullptr;
  if (Outcome o = open_queue(hobj, &handle); o.failed()) return o;
  MessageQuery query;
  query.queue_id = handle->queue_id;
  query.exact_seq = seq;
  query.now_ms = 0;  // even an expired message is removed, not skipped
  FoundMessage found;
  StoreStatus s =
      c.session_->take_message(query, TakeMode::kRemove, c.connection_id_, {}, true, &found);
  // A missing message is a success with *removed false, because it usually means the previous
  // run's commit on this side went through.
  if (s == StoreStatus::kNoMessage) return Outcome::ok();
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  *removed = true;
  return Outcome::ok();
}

// Reads the queue's definition from the store on each call, so the figure is current and not the
// one from when the queue was opened.
Outcome ChannelEndpoint::queue_depth(KXHOBJ hobj, std::int64_t* depth) {
  Connection& c = *connection_;
  ObjectHandle* handle = nullptr;
  if (Outcome o = open_queue(hobj, &handle); o.failed()) return o;
  QueueDefinition q;
  StoreStatus s = c.session_->read_queue(handle->queue_id, &q);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  *depth = q.current_depth;
  return Outcome::ok();
}

Outcome ChannelEndpoint::dead_letter(const UndeliveredMessage& message,
                                     std::string_view put_appl_name) {
  Connection& c = *connection_;
  if (c.ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  QmgrDefinition current;
  // Reads the definition again so that a dead-letter queue named or changed during the run is
  // used. If the read fails, the copy already held serves instead.
  if (c.session_->read_qmgr(&current) == StoreStatus::kOk) c.qmgr_ = current;
  StoreStatus s = put_dead_letter(*c.session_, c.qmgr_, message, put_appl_name, c.connection_id_);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNKNOWN_OBJECT_NAME));
  // The dead letter is part of the batch's unit of work, so it is backed out with the batch if a
  // later step fails.
  ++c.uncommitted_;
  return Outcome::ok();
}

// Priority and persistence are taken from the sender's descriptor, not from the transmission
// message that carried it.
void ChannelEndpoint::report_exception(const KXMD& md, std::span<const std::uint8_t> data,
                                       KXLONG reason) {
  connection_->note_report(ReportKind::kException, md, md.Priority,
                           md.Persistence == KXPER_PERSISTENT, data, reason, true);
}

Outcome ChannelEndpoint::claim_channel(std::string_view channel) {
  Connection& c = *connection_;
  if (c.ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  // The claim is tied to this connection's id, and release_channel passes the same id to give it
  // up.
  StoreStatus s = c.session_->claim_channel(channel, c.connection_id_);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  return Outcome::ok();
}

void ChannelEndpoint::release_channel(std::string_view channel) {
  Connection& c = *connection_;
  // Quietly does nothing on an ended connection, so a caller that is cleaning up need not check
  // first.
  if (!c.ended_) c.session_->release_channel(channel, c.connection_id_);
}

void ChannelEndpoint::report_started(std::string_view channel, std::string_view xmit_queue,
                                     std::string_view peer) {
  // Returns nothing, so a start event that cannot be written does not keep the channel from
  // running.
  report_channel_started(*connection_->session_, channel, xmit_queue, peer);
}

void ChannelEndpoint::report_stopped(std::string_view channel, std::string_view xmit_queue,
                                     std::string_view peer, KXLONG qualifier, KXLONG error) {
  report_channel_stopped(*connection_->session_, channel, xmit_queue, peer, qualifier, error);
}

}  // namespace kxqm
