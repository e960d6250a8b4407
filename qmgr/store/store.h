// store.h: the storage interface of the queue manager.
//
// The engine keeps no queue state of its own between calls: every message,
// definition, connection and open handle lives in a Store, which many
// threads and processes share.  A StoreSession is one connection's private
// channel to it; a session is used by one thread at a time.
//
// A unit of work never holds a database transaction open between calls.
// Its puts count toward their queue's depth and limits for every process
// from the moment they are made, and its gets hide their messages from
// every other getter, until commit or backout settles it in one short
// transaction.  The SQLite store keeps that work in the session and on a
// board in shared memory (sqlite/live_board.h), the PostgreSQL store as rows of
// state "put pending" and "get pending" owned by the connection.  Every
// connection is registered with the identity of its process, so that the
// pending work of a process that died can be backed out by anyone
// (recover_abandoned).  Wake-ups of waiting getters go through change marks:
// read a mark, look for a message, and wait for the mark to move.
//
// Two implementations stand behind it, and every line of SQL lives in them:
// SqliteStore keeps a queue manager in one SQLite file that the processes
// of one machine share; PgStore keeps it in a schema of a PostgreSQL
// database that processes on many machines share.  take_message is one
// "find the first available row and claim it" (SELECT ... FOR UPDATE SKIP
// LOCKED on PostgreSQL), change marks and waits are a shared-memory board
// on SQLite and LISTEN/NOTIFY on PostgreSQL (where a put outside a unit of
// work notifies only while a session listens), and whether a connection is
// still alive is judged from its process on SQLite and from its database
// session on PostgreSQL.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/definitions.h"

namespace kxqm {

// Outcome of a storage operation.
enum class StoreStatus {
  kOk,
  kNotFound,       // no such queue, connection or queue manager
  kAlreadyExists,  // a queue or queue manager of that name exists
  kPutInhibited,
  kGetInhibited,
  kQueueFull,
  kTooBig,    // longer than the queue's maximum message length
  kInUse,     // opened exclusively elsewhere, or open handles prevent the change
  kNotEmpty,  // the queue holds messages
  kNoMessage,
  kTruncated,  // the buffer is too short; nothing changed except a browse position
  kBusy,       // the store stayed locked by others for too long
  kNoSpace,    // the file system is full
  kDamaged,    // the store is not a usable queue manager store
  // A file of the store may not be used: a link, a file with a second
  // name, or one that someone the rules do not trust owns or may write
  // (store_dir.h).
  kNotAuthorized,
  kFailed,  // any other I/O or storage error
  // The store's server cannot be reached any more, or a statement took too
  // long: the session is closed and its unit of work will be backed out.
  kConnectionBroken,
};

// Identity of a process, enough to tell later whether it still runs.
struct ProcessIdentity {
  std::int64_t pid = 0;
  std::int64_t start_ticks = 0;  // start time of the process, in clock ticks after boot
  std::string boot_id;           // identity of the machine's current boot
  std::string host;              // the machine's name
};

// Order in which a queue delivers its messages.
enum class DeliveryOrder { kPriority, kArrival };

// A message to store.
struct NewMessage {
  std::int64_t queue_id = 0;
  std::int32_t priority = -1;               // -1: the queue's default priority
  std::int32_t persistence = 2;             // 0 no, 1 yes, 2 the queue's default
  std::int64_t owner = 0;                   // unit of work (or hold) that holds it; 0: visible now
  std::span<const std::uint8_t> msg_id;     // 24 bytes
  std::span<const std::uint8_t> correl_id;  // 24 bytes; all zero bytes means none
  std::int64_t expires_at_ms = 0;           // 0: never expires
  std::span<const std::uint8_t> descriptor;
  std::span<const std::uint8_t> data;
};

// What a put resolved, and the state of the queue right after it, read in
// the put's own transaction (triggers and depth events are judged on it).
struct PutResult {
  std::int64_t seq = 0;
  std::int32_t priority = 0;
  bool persistent = false;
  std::int32_t depth_after = 0;
  std::int32_t max_depth = 0;
  bool trigger_control = false;
  bool depth_high_event = false;
  std::int32_t depth_high_limit = 0;        // percent of max_depth
  std::int32_t service_interval_event = 0;  // the queue's setting: 0 none, 1 high, 2 ok
  std::int32_t service_interval = 0;        // milliseconds
};

// A position in a queue's delivery order (a browse cursor).
struct QueuePosition {
  std::int32_t priority = 0;
  std::int64_t seq = 0;
};

// Work that a connection does outside its unit of work, and the report
// messages that follow from it (a confirmation of delivery on a get, of
// arrival on a put, an expiration report on a discard), are committed
// together or not at all: the work is held, as in a unit of work, under the
// connection's hold owner, the reports are put under it too, and then the
// hold is committed (or backed out).  Recovery backs out a hold with the
// connection that made it, so a process that dies in between leaves neither.
constexpr std::int64_t hold_owner(std::int64_t connection_id) {
  return -connection_id;
}

// Which messages a removing get holds instead of removing them: those whose
// descriptor has a bit of mask in its byte at offset (the caller knows what
// the byte means).  An owner of 0 holds none.
struct HoldRule {
  std::int64_t owner = 0;
  std::size_t offset = 0;
  std::uint8_t mask = 0;
  bool holds(std::span<const std::uint8_t> descriptor) const {
    return owner != 0 && offset < descriptor.size() && (descriptor[offset] & mask) != 0;
  }
};

// What a get or browse looks for.
struct MessageQuery {
  std::int64_t queue_id = 0;
  DeliveryOrder order = DeliveryOrder::kPriority;
  const std::uint8_t* msg_id = nullptr;     // 24 bytes to match, or null for any
  const std::uint8_t* correl_id = nullptr;  // 24 bytes to match, or null for any
  std::optional<QueuePosition> after;       // only messages after this position
  std::optional<std::int64_t> exact_seq;    // only this message
  std::int64_t now_ms = 0;                  // messages expiring before this are gone
  HoldRule hold;                            // for kRemove: messages to hold instead
};

// What a get does with the message it finds.
enum class TakeMode {
  kRemove,         // delete it now
  kRemovePending,  // hide it until the owner commits (deleted) or backs out (restored)
  kBrowse,         // leave it
};

// A message found by take_message.
struct FoundMessage {
  std::int64_t seq = 0;
  std::int32_t priority = 0;
  bool persistent = false;
  std::int32_t backout_count = 0;
  std::int64_t expires_at_ms = 0;
  std::vector<std::uint8_t> descriptor;
  std::int64_t data_length = 0;  // full length; at most the buffer's size was copied
  // State of the queue right after a removing get (unset for browses).
  std::int32_t depth_after = 0;
  std::int32_t max_depth = 0;
  bool depth_low_event = false;
  std::int32_t depth_low_limit = 0;         // percent of max_depth
  std::int32_t service_interval_event = 0;  // as in PutResult
  std::int32_t service_interval = 0;
  // The search passed over expired messages of the queue, whatever the
  // status; they stay until discard_expired removes them.
  bool expired_seen = false;
  // A removing get held the message under the query's hold owner, which
  // must now be committed or backed out.
  bool held = false;
};

// A message that discard_expired removed, for the expiration report its
// descriptor may ask for.
struct ExpiredMessage {
  std::int32_t priority = 0;
  bool persistent = false;
  std::vector<std::uint8_t> descriptor;
  std::vector<std::uint8_t> data;
};

// Summary of a connection as the store knows it (for the admin command).
struct ConnectionInfo {
  std::int64_t id = 0;
  ProcessIdentity process;
  std::string appl_name;
  std::int64_t started_ms = 0;
};

// Opening intent registered for an open handle.
struct OpenIntent {
  int input = 0;  // 0 none, 1 shared, 2 exclusive
  bool output = false;
  bool browse = false;
};

// No owner of work ever has this number (hold owners are negative).
constexpr std::int64_t kAnyOwner = std::numeric_limits<std::int64_t>::min();

using LivenessCheck = std::function<bool(const ProcessIdentity&)>;

// How far a clear has come: messages removed so far, of total.
using ClearProgress = std::function<void(std::int64_t removed, std::int64_t total)>;
// Messages a clear deletes per statement, between two progress reports.
constexpr std::int64_t kClearBatch = 1000;

class StoreSession {
 public:
  virtual ~StoreSession() = default;

  // Connections.  register_connection records the caller's process;
  // end_connection removes the connection with its open handles (its unit
  // of work must have been committed or backed out first).
  virtual StoreStatus register_connection(const ProcessIdentity& process,
                                          std::string_view appl_name,
                                          std::int64_t* connection_id) = 0;
  virtual StoreStatus end_connection(std::int64_t connection_id) = 0;
  // Backs out the pending work of every connection that has ended, and
  // forgets those connections and their open handles.  Queues that got
  // messages back are announced.  A store that knows by itself whether a
  // connection lives (a server store: the connection's database session)
  // judges that way; otherwise is_alive judges the connection's process.
  virtual StoreStatus recover_abandoned(const LivenessCheck& is_alive, int* recovered) = 0;
  virtual StoreStatus list_connections(std::vector<ConnectionInfo>* out) = 0;

  // Definitions.
  virtual StoreStatus read_qmgr(QmgrDefinition* out) = 0;
  virtual StoreStatus find_queue(std::string_view name, QueueDefinition* out) = 0;
  virtual StoreStatus read_queue(std::int64_t queue_id, QueueDefinition* out) = 0;
  virtual StoreStatus list_queues(std::vector<QueueDefinition>* out) = 0;
  virtual StoreStatus create_queue(QueueDefinition* definition) = 0;
  virtual StoreStatus change_queue(std::int64_t queue_id, std::span<const QueueIntChange> ints,
                                   std::span<const QueueTextChange> texts) = 0;
  // Deletes a queue.  kInUse while connections other than except_owner
  // have it open or hold uncommitted messages on it, kNotEmpty while it
  // holds messages and purge is false.  except_owner kAnyOwner deletes it
  // whatever holds it (temporary dynamic queues end with their creator).
  virtual StoreStatus delete_queue(std::int64_t queue_id, bool purge,
                                   std::int64_t except_owner) = 0;
  // Deletes every available message; kInUse while handles are open on it
  // or uncommitted messages are on it.  The messages go in batches of
  // kClearBatch, all in one transaction (a clear that fails removes
  // nothing); progress, when set, is told after each batch how many are
  // gone of how many there were.
  virtual StoreStatus clear_queue(std::int64_t queue_id, int* removed,
                                  const ClearProgress& progress) = 0;
  // Switches the integer attribute flag of a queue from 1 to 0 and every
  // attribute of turn_on to 1, in one step, if flag is 1; *switched tells
  // whether it was.  Of several callers racing for one flag exactly one
  // wins (a depth trigger fires once; a depth event is reported once).
  virtual StoreStatus switch_off_if_on(std::int64_t queue_id, QueueInt flag,
                                       std::span<const QueueInt> turn_on, bool* switched) = 0;
  // Sets the integer attribute of a queue to `to` if it holds `from`, in
  // one step; *changed tells whether it did.  Of several callers racing
  // for one change exactly one makes it (a service interval event is
  // reported once).
  virtual StoreStatus change_queue_int_if(std::int64_t queue_id, QueueInt attribute,
                                          std::int32_t from, std::int32_t to, bool* changed) = 0;
  // Reads a queue's counters and starts them again from now.
  virtual StoreStatus reset_statistics(std::int64_t queue_id, std::int64_t now_ms,
                                       QueueStatistics* out) = 0;
  // Reads what monitoring shows of a queue, changing nothing: its counters
  // since they were last reset, and the descriptor of the message that has
  // waited longest among those available (empty when there is none).
  virtual StoreStatus read_activity(std::int64_t queue_id, QueueActivity* out) = 0;
  // Replaces the queue manager's attributes (its name stays).
  virtual StoreStatus change_qmgr(const QmgrDefinition& definition) = 0;

  // Process definitions.  create_process fails with kAlreadyExists, the
  // others with kNotFound.
  virtual StoreStatus find_process(std::string_view name, ProcessDefinition* out) = 0;
  virtual StoreStatus list_processes(std::vector<ProcessDefinition>* out) = 0;
  virtual StoreStatus create_process(ProcessDefinition* definition) = 0;
  virtual StoreStatus replace_process(const ProcessDefinition& definition) = 0;
  virtual StoreStatus delete_process(std::int64_t process_id) = 0;

  // Channels, on the sending queue manager: at most one connection runs a
  // channel.  kInUse while another registered connection holds it; a
  // connection that ends (or whose process died) lets it go.
  virtual StoreStatus claim_channel(std::string_view channel, std::int64_t connection_id) = 0;
  virtual StoreStatus release_channel(std::string_view channel, std::int64_t connection_id) = 0;
  // Channels, on the receiving queue manager: record_channel_batch notes,
  // in the unit of work of owner, the source sequence numbers of the batch
  // being delivered; its commit makes them the channel's last committed
  // batch (replacing the one before), its backout forgets them.
  virtual StoreStatus record_channel_batch(std::int64_t owner, std::string_view channel,
                                           std::span<const std::int64_t> source_seqs) = 0;
  virtual StoreStatus last_channel_batch(std::string_view channel,
                                         std::vector<std::int64_t>* source_seqs) = 0;

  // Open handles.  open_queue fails with kInUse when the intent conflicts
  // with an exclusive input handle (or asks for exclusive input while the
  // queue is open for input).
  virtual StoreStatus open_queue(std::int64_t connection_id, std::int64_t queue_id,
                                 const OpenIntent& intent, std::int64_t* open_id) = 0;
  virtual StoreStatus close_queue(std::int64_t open_id) = 0;

  // Messages.  put_message checks put inhibition, maximum depth and maximum
  // message length against the queue as it is at that moment.
  virtual StoreStatus put_message(const NewMessage& message, PutResult* result) = 0;
  // Finds the first message that matches, skipping expired messages (and
  // saying so in out->expired_seen).  Up to buffer.size() bytes of its
  // data are copied to buffer.  When the data is longer and
  // accept_truncated is false the message stays where it is and
  // kTruncated comes back with out filled in.
  virtual StoreStatus take_message(const MessageQuery& query, TakeMode mode, std::int64_t owner,
                                   std::span<std::uint8_t> buffer, bool accept_truncated,
                                   FoundMessage* out) = 0;
  // Deletes every available message of the queue that expired at or
  // before now_ms and appends each to *out; with a hold owner (not 0) the
  // messages are held under it instead, for the owner's commit to delete.
  // A message that racing callers both find expired goes to one of them.
  virtual StoreStatus discard_expired(std::int64_t queue_id, std::int64_t now_ms, std::int64_t hold,
                                      std::vector<ExpiredMessage>* out) = 0;
  // Ends the unit of work of a connection, or a hold (hold_owner).
  virtual StoreStatus commit(std::int64_t owner) = 0;
  virtual StoreStatus backout(std::int64_t owner) = 0;

  // Wake-ups.  A getter reads change_mark before it looks at the queue and,
  // finding nothing, waits until the mark moves or the time is up.  Every
  // operation of this interface that makes messages available announces it.
  virtual std::uint32_t change_mark(std::int64_t queue_id) = 0;
  virtual void wait_for_change(std::int64_t queue_id, std::uint32_t mark,
                               std::chrono::milliseconds timeout) = 0;
};

// A queue manager's store.
class Store {
 public:
  virtual ~Store() = default;
  virtual std::unique_ptr<StoreSession> open_session(StoreStatus* status) = 0;
  // Why the last open_session failed, in one line, when the store can say
  // more than its status (a server's own reason); "" otherwise.
  virtual std::string last_error() const { return {}; }
};

}  // namespace kxqm
