// sqlite/read_ahead.cpp: the messages read ahead for a unit of work (see
// the header).
#include "store/sqlite/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "store/sql/messages.h"

namespace kxqm::sqlite {

// Dropping the count is enough to make next() find nothing; the entries of messages_ stay, so that
// keep() can fill them again.
void ReadAhead::forget() {
  queue_id_ = 0;
  count_ = 0;
  bytes_ = 0;
}

void ReadAhead::keep(const sql::Rows& r) {
  // Room is checked before the message is added, not with it: with 60 KiB kept, a message of 50
  // KiB is still taken and brings bytes_ to 110 KiB.
  if (full()) return;
  if (messages_.size() == count_) messages_.emplace_back();
  Message& m = messages_[count_++];
  sql::read_candidate(r, 0, {}, true, &m.found);
  const auto data = r.bytes(6);
  m.data.assign(data.begin(), data.end());
  bytes_ += m.found.descriptor.size() + data.size();
}

void ReadAhead::belongs_to(const MessageQuery& query, const Database::CommitMark& mark,
                           const sql::Rows& r, int at) {
  queue_id_ = query.queue_id;
  order_ = query.order;
  mark_ = mark;
  inhibited_ = r.integer(at) != 0;
  for (int i = 0; i < 6; ++i) queue_columns_[i] = static_cast<std::int32_t>(r.integer(at + 1 + i));
}

bool ReadAhead::next(const MessageQuery& query, const Database::CommitMark& now,
                     const LiveBoard& board, std::span<std::uint8_t> buffer, bool accept_truncated,
                     FoundMessage* out, bool* truncated, bool* inhibited) const {
  if (count_ == 0 || queue_id_ != query.queue_id || order_ != query.order || !(mark_ == now))
    return false;
  // From the first each time: a message claimed when last looked at may
  // have been given back since.
  for (std::size_t i = 0; i < count_; ++i) {
    const Message& m = messages_[i];
    if (board.claimed(m.found.seq)) continue;
    // Judged by this get's clock, so a message still good when kept can be passed over here.
    if (sql::expired(m.found, query.now_ms)) {
      out->expired_seen = true;
      continue;
    }
    // The copy below overwrites all of out, so the note of an expired message, from this loop or
    // from the caller, is carried across it.
    const bool expired_seen = out->expired_seen;
    *out = m.found;
    out->expired_seen = expired_seen;
    // A message of 100 bytes and a buffer of 40 copy 40, and count as truncated only when the get
    // does not accept that.
    const std::size_t n = std::min(m.data.size(), buffer.size());
    if (n > 0) std::memcpy(buffer.data(), m.data.data(), n);
    *truncated = m.data.size() > buffer.size() && !accept_truncated;
    *inhibited = inhibited_;
    out->depth_after = queue_columns_[0];
    out->max_depth = queue_columns_[1];
    out->depth_low_event = queue_columns_[2] != 0;
    out->depth_low_limit = queue_columns_[3];
    out->service_interval_event = queue_columns_[4];
    out->service_interval = queue_columns_[5];
    return true;
  }
  // out->expired_seen may have been set even so.
  return false;
}

}  // namespace kxqm::sqlite
