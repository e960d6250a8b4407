// connection_channel.cpp: the few things a channel needs from a connection
// beyond the ten calls: whole messages with their sequence numbers, removal
// of one message by sequence number, the batch records that make delivery
// exactly once, and the claim that keeps a channel to one runner.
#include <chrono>
#include <cstring>
#include <optional>

#include "engine/clock.h"
#include "engine/connection.h"

namespace kxqm {

Outcome Connection::record_channel_batch(std::string_view channel,
                                         std::span<const std::int64_t> seqs) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  StoreStatus s = session_->record_channel_batch(connection_id_, channel, seqs);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  // Counted because commit and backout skip the store when uncommitted_ is zero; the record must
  // reach it even if nothing else is pending.
  ++uncommitted_;
  return Outcome::ok();
}

Outcome Connection::last_channel_batch(std::string_view channel, std::vector<std::int64_t>* seqs) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  StoreStatus s = session_->last_channel_batch(channel, seqs);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  return Outcome::ok();
}

Outcome Connection::get_for_channel(KXHOBJ hobj, KXMD* md, std::vector<std::uint8_t>* data,
                                    std::int64_t* seq, std::chrono::milliseconds wait) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  ObjectHandle* handle = find_object(hobj);
  if (handle == nullptr || handle->object_type != KXOT_Q) return Outcome::fail(KXRC_HOBJ_ERROR);
  MessageQuery query;
  query.queue_id = handle->queue_id;
  query.order = handle->order;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Built only for a wait above zero. Otherwise the deadline has already passed at the first check
  // below, which returns before the watch is dereferenced.
  std::optional<StopSignalWatch> stop_signals;
  if (wait.count() > 0) stop_signals.emplace();
  data->resize(64 * 1024);
  for (;;) {
    // The mark is read before the take. A message arriving between a failed take and the sleep
    // then moves it and ends the sleep early; read afterwards, the mark would hide that arrival
    // until the slice ran out.
    std::uint32_t mark = session_->change_mark(handle->queue_id);
    // Taken afresh on each pass, so that a message which expires during the wait is judged by the
    // current time.
    query.now_ms = now_ms();
    FoundMessage found;
    StoreStatus s = session_->take_message(query, TakeMode::kRemovePending, connection_id_, *data,
                                           false, &found);
    if (found.expired_seen) discard_expired(*handle);
    // Nothing has been handed over or counted yet, so the take is repeated with a larger buffer: a
    // message of 100000 bytes fails against the initial 65536 and fits on the next pass. If
    // another getter took it meanwhile, the loop carries on with whatever it finds.
    if (s == StoreStatus::kTruncated) {
      data->resize(static_cast<std::size_t>(found.data_length));
      continue;
    }
    if (s == StoreStatus::kOk) {
      if (found.descriptor.size() != sizeof(KXMD)) return Outcome::fail(KXRC_OBJECT_DAMAGED);
      std::memcpy(md, found.descriptor.data(), sizeof(KXMD));
      // The store returns these three values apart from the descriptor bytes, and they replace
      // what the descriptor holds.
      md->Priority = found.priority;
      md->Persistence = found.persistent ? KXPER_PERSISTENT : KXPER_NOT_PERSISTENT;
      md->BackoutCount = found.backout_count;
      // Shrinks the buffer to the message, so the caller can take data's size as the message
      // length.
      data->resize(static_cast<std::size_t>(found.data_length));
      *seq = found.seq;
      ++uncommitted_;
      return Outcome::ok();
    }
    if (s != StoreStatus::kNoMessage) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
    auto now = std::chrono::steady_clock::now();
    // Tested after a take, so even a zero wait makes one full attempt.
    if (now >= deadline) return Outcome::fail(KXRC_NO_MSG_AVAILABLE);
    // Slices, as in a get, so that service intervals are watched meanwhile.
    const auto slice = watch_service_intervals(
        std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), kWaitSlice));
    // True means the mark moved or the slice ran out; either way the loop simply tries the take
    // again.
    if (!wait_unless_stopped(handle->queue_id, mark, slice, *stop_signals))
      return Outcome::fail(KXRC_CONNECTION_STOPPING);
  }
}

// Uses kRemove where get_for_channel uses kRemovePending, and leaves uncommitted_ alone.
Outcome Connection::remove_message(KXHOBJ hobj, std::int64_t seq, bool* removed) {
  *removed = false;
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  ObjectHandle* handle = find_object(hobj);
  if (handle == nullptr || handle->object_type != KXOT_Q) return Outcome::fail(KXRC_HOBJ_ERROR);
  MessageQuery query;
  query.queue_id = handle->queue_id;
  query.exact_seq = seq;
  query.now_ms = 0;  // even an expired message is removed, not skipped
  FoundMessage found;
  // The contents are not wanted, hence the empty buffer, with true in the place where
  // get_for_channel passes false and is told of truncation.
  StoreStatus s =
      session_->take_message(query, TakeMode::kRemove, connection_id_, {}, true, &found);
  // A message already gone is a success with removed left false, so a removal can be repeated.
  if (s == StoreStatus::kNoMessage) return Outcome::ok();
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  *removed = true;
  return Outcome::ok();
}

Outcome Connection::dead_letter(const UndeliveredMessage& message, std::string_view put_appl_name) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  QmgrDefinition current;
  // Refreshes the copy made at connect, so changes to the queue manager's definition since then
  // take effect; if the read fails, the last copy serves.
  if (session_->read_qmgr(&current) == StoreStatus::kOk) qmgr_ = current;
  StoreStatus s = put_dead_letter(*session_, qmgr_, message, put_appl_name, connection_id_);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNKNOWN_OBJECT_NAME));
  ++uncommitted_;
  return Outcome::ok();
}

// The claim is made under connection_id_, and release_channel must pass the same id. It is not
// counted in uncommitted_.
Outcome Connection::claim_channel(std::string_view channel) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  StoreStatus s = session_->claim_channel(channel, connection_id_);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  return Outcome::ok();
}

void Connection::release_channel(std::string_view channel) {
  // An ended connection holds no claim any more, so there is nothing to release.
  if (!ended_) session_->release_channel(channel, connection_id_);
}

}  // namespace kxqm
