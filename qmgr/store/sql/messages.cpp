// sql/messages.cpp: the message SQL that both stores share (see the header).
#include "store/sql/messages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kxqm::sql {

namespace {

// Queries pass identifiers as bare pointers, so bind_query reads exactly this many bytes behind
// each one.
constexpr std::size_t kIdLength = 24;

// The numeric values matter: candidate_sql casts its loop counter to this type, and index_of
// computes the same 0, 1 or 2.
enum class Position { kAny, kAfter, kExact };

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Starts with a comma because it is appended to the candidate's columns; the q alias comes from
// the join in build_candidate.
constexpr const char* kQueueColumns =
    ", q.inhibit_get, q.depth, q.max_depth, q.depth_low_event, q.depth_low_limit,"
    " q.service_interval_event, q.service_interval";

std::string build_candidate(DeliveryOrder order, bool by_msg_id, bool by_correl_id, Position pos,
                            bool lock, const char* columns = kCandidateColumns,
                            bool with_queue = false, bool first_only = true) {
  // The state is a literal rather than a parameter so that the planner can match the partial index
  // messages_in_order.
  std::string sql = std::string("SELECT ") + columns + (with_queue ? kQueueColumns : "") +
                    " FROM messages" +
                    (with_queue ? " JOIN queues q ON q.id = messages.queue_id" : "") +
                    " WHERE queue_id = ?1 AND state = 0";
  // Marks keep their numbers when a condition is left out, so one binding order serves every
  // variant.
  if (by_msg_id) sql += " AND msg_id = ?2";
  if (by_correl_id) sql += " AND correl_id = ?3";
  // With priority delivery, a position at priority 5, seq 120 becomes (-5, 120): later messages of
  // priority 5 follow, then those of rank -4 and up.
  if (pos == Position::kExact) sql += " AND seq = ?5";
  // A first-in first-out queue ranks every message 0.
  if (pos == Position::kAfter)
    sql += order == DeliveryOrder::kPriority ? " AND (rank, seq) > (-?4, ?5)"
                                             : " AND (rank, seq) > (0, ?5)";
  sql += first_only ? " ORDER BY rank, seq LIMIT 1" : " ORDER BY rank, seq";
  if (lock) sql += " FOR UPDATE SKIP LOCKED";
  return sql;
}

// Must number the variants exactly as the table loops do. Locked, by priority, correlation id
// only, after a position gives 4 * 6 + 3 + 1 = 28; the highest is 47.
int index_of(const MessageQuery& q, bool lock) {
  int o = q.order == DeliveryOrder::kArrival ? 1 : 0;
  int m = q.msg_id ? 1 : 0;
  int c = q.correl_id ? 1 : 0;
  int p = q.exact_seq ? 2 : (q.after ? 1 : 0);
  return (((lock ? 1 : 0) * 2 + o) * 2 + m) * 2 * 3 + c * 3 + p;
}

}  // namespace

std::string rank_sql(const std::string& delivery_sequence, const std::string& priority) {
  return "CASE WHEN " + delivery_sequence + " = " + std::to_string(kDeliveryFifo) +
         " THEN 0 ELSE -" + priority + " END";
}

// Builds a new string on each call; the caller must keep it at a stable address, since drivers
// know statements by address.
std::string candidate_text(const MessageQuery& q, bool lock, const char* columns) {
  return build_candidate(
      q.order, q.msg_id != nullptr, q.correl_id != nullptr,
      q.exact_seq ? Position::kExact : (q.after ? Position::kAfter : Position::kAny), lock,
      columns);
}

const char* candidate_sql(const MessageQuery& q, bool lock) {
  // Built once on first use and never changed, so each text keeps its address for the life of the
  // program.
  static const auto table = [] {
    std::array<std::string, 48> t;
    for (int l = 0; l < 2; ++l)
      for (int o = 0; o < 2; ++o)
        for (int m = 0; m < 2; ++m)
          for (int c = 0; c < 2; ++c)
            for (int p = 0; p < 3; ++p)
              t[static_cast<std::size_t>(((l * 2 + o) * 2 + m) * 2 * 3 + c * 3 + p)] =
                  build_candidate(o ? DeliveryOrder::kArrival : DeliveryOrder::kPriority, m, c,
                                  static_cast<Position>(p), l);
    return t;
  }();
  return table[static_cast<std::size_t>(index_of(q, lock))].c_str();
}

const char* candidate_with_queue_sql(const MessageQuery& q) {
  static const auto table = [] {
    std::array<std::string, 24> t;
    for (int o = 0; o < 2; ++o)
      for (int m = 0; m < 2; ++m)
        for (int c = 0; c < 2; ++c)
          for (int p = 0; p < 3; ++p)
            t[static_cast<std::size_t>(((o * 2 + m) * 2 + c) * 3 + p)] =
                build_candidate(o ? DeliveryOrder::kArrival : DeliveryOrder::kPriority, m, c,
                                static_cast<Position>(p), false, kCandidateColumns, true, false);
    return t;
  }();
  // Without lock index_of stays within 0 to 23, which is why this table needs half the entries.
  return table[static_cast<std::size_t>(index_of(q, false))].c_str();
}

// Binds all five values whatever the query uses, so the numbering holds; an exact sequence number
// takes precedence over a browse position.
void bind_query(Params* p, const MessageQuery& q) {
  p->integer(q.queue_id);
  if (q.msg_id)
    p->bytes({q.msg_id, kIdLength});
  else
    p->null_bytes();
  if (q.correl_id)
    p->bytes({q.correl_id, kIdLength});
  else
    p->null_bytes();
  p->integer(q.after ? q.after->priority : 0);
  p->integer(q.exact_seq ? *q.exact_seq : (q.after ? q.after->seq : 0));
}

bool read_candidate(const Rows& r, int first, std::span<std::uint8_t> buffer, bool accept_truncated,
                    FoundMessage* out) {
  out->seq = r.integer(first);
  out->priority = static_cast<std::int32_t>(r.integer(first + 1));
  out->persistent = r.integer(first + 2) != 0;
  out->backout_count = static_cast<std::int32_t>(r.integer(first + 3));
  // 0 stands for no expiry, as expired() expects.
  out->expires_at_ms = r.is_null(first + 4) ? 0 : r.integer(first + 4);
  auto descriptor = r.bytes(first + 5);
  out->descriptor.assign(descriptor.begin(), descriptor.end());
  auto data = r.bytes(first + 6);
  // The full length, even when less is copied: 100 bytes into a buffer of 40 reports 100, copies
  // 40 and returns true unless truncation is accepted.
  out->data_length = static_cast<std::int64_t>(data.size());
  std::size_t n = std::min(data.size(), buffer.size());
  if (n > 0) std::memcpy(buffer.data(), data.data(), n);
  return data.size() > buffer.size() && !accept_truncated;
}

// To be checked before bind_message, which binds identifiers of whatever length it is given.
bool identifiers_valid(const NewMessage& m) {
  return m.msg_id.size() == kIdLength && m.correl_id.size() == kIdLength;
}

void bind_message(Params* p, const NewMessage& m) {
  p->bytes(m.msg_id);
  // A null keeps the message out of the correlation index, and no get by correlation id matches
  // it.
  if (all_zero(m.correl_id))
    p->null_bytes();
  else
    p->bytes(m.correl_id);
  if (m.expires_at_ms > 0)
    p->integer(m.expires_at_ms);
  else
    p->null_integer();
  p->bytes(m.descriptor).bytes(m.data);
}

// Copies descriptor and data, so the result outlives the row and the caller may step on.
ExpiredMessage read_expired(const Rows& row, int first) {
  ExpiredMessage m;
  m.priority = static_cast<std::int32_t>(row.integer(first));
  m.persistent = row.integer(first + 1) != 0;
  const auto descriptor = row.bytes(first + 2);
  m.descriptor.assign(descriptor.begin(), descriptor.end());
  const auto data = row.bytes(first + 3);
  m.data.assign(data.begin(), data.end());
  return m;
}

}  // namespace kxqm::sql
