// sql/messages.h: the SQL of messages that both stores share: where a queue's
// messages stand in delivery order, the statement that finds the first
// message a get or browse may have, and how its row is read.
//
// Every message carries a rank beside its priority: minus its priority on
// a queue that delivers by priority, 0 on a first-in first-out queue.  One
// index, (queue_id, rank, seq) over the available messages, then serves
// both delivery sequences, a browse position is a plain row comparison
// ((rank, seq) > (r, s)) that both databases answer from the index, and a
// change of a queue's delivery sequence rewrites the ranks of the messages
// it holds.  Messages with a correlation identifier are indexed by it too,
// in the same order, for request and reply.  A get by message identifier
// walks the queue in delivery order: no index pays for it on every put.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "store/sql/driver.h"
#include "store/store.h"

namespace kxqm::sql {

// SQL that gives a new message's rank from its priority p on a queue of
// delivery sequence d: "CASE WHEN d = 1 THEN 0 ELSE -p END".
std::string rank_sql(const std::string& delivery_sequence, const std::string& priority);

// The columns of a candidate row, from column first on: seq, priority,
// persistent, backout_count, expires_at, descriptor, data.
constexpr const char* kCandidateColumns =
    "seq, priority, persistent, backout_count, expires_at, descriptor, data";
constexpr int kCandidateColumnCount = 7;

// The candidate statement of a query: the first available message that
// matches, in delivery order, with the columns read_candidate() reads.
// Parameters (bind_query): ?1 queue, ?2 message id, ?3 correlation id, ?4
// priority and ?5 sequence number of the position.  With lock it ends
// "FOR UPDATE SKIP LOCKED" and finds only messages no other transaction
// holds; a store that has no row locks passes false.
const char* candidate_sql(const MessageQuery& query, bool lock);
// The candidate statement's text itself, selecting columns, for a store
// that builds its own statement around it (with ?N marks as everywhere).
std::string candidate_text(const MessageQuery& query, bool lock, const char* columns);

// As candidate_sql (without lock), with the queue's row joined: after the
// candidate's columns come its queue's inhibit_get, depth, max_depth,
// depth_low_event, depth_low_limit, service_interval_event and
// service_interval.  Every candidate comes, in delivery order, so that a
// reader passes over those it may not have in one statement (rows are
// read as they are stepped to: stopping early costs nothing).
const char* candidate_with_queue_sql(const MessageQuery& query);

// Binds ?1 to ?5 of the candidate statement.
void bind_query(Params* params, const MessageQuery& query);

// Reads a candidate row into out, copying up to buffer.size() bytes of its
// data into buffer; true when the data did not fit and accept_truncated
// is false (the message must stay where it is).
bool read_candidate(const Rows& row, int first, std::span<std::uint8_t> buffer,
                    bool accept_truncated, FoundMessage* out);
// Whether a message found at now_ms has expired (it is never delivered).
inline bool expired(const FoundMessage& m, std::int64_t now_ms) {
  return m.expires_at_ms > 0 && m.expires_at_ms <= now_ms;
}

// Binds the values of a new message after those already in params:
// message id, correlation id (null when all zero), expiry (null when
// none), descriptor and data.
void bind_message(Params* params, const NewMessage& message);
// Whether a new message's identifiers have their length.
bool identifiers_valid(const NewMessage& message);

// Reads an expired message from its row's columns priority, persistent,
// descriptor and data, from column first on.
ExpiredMessage read_expired(const Rows& row, int first);

}  // namespace kxqm::sql
