// connection.h: one connection to a queue manager, the heart of the engine.
//
// A Connection owns a storage session, the objects it has open and the
// bookkeeping of its unit of work.  It checks every record and option it is
// given, turns the calls into storage operations and reports the outcome as
// completion and reason codes.  One thread at a time uses a connection; the
// API layer guarantees that.  The API layer and kxqm's message verbs reach
// the store only through the methods below, a channel only through a
// ChannelEndpoint (channel_endpoint.h); only administration (qmgr/admin/)
// works on the store itself.
//
// The methods are spread over files by call:
//   connection.cpp                       connect, disconnect, commit, backout
//   connection_open.cpp                  open and close, model and dynamic queues
//   connection_resolve.cpp               where a queue name leads; find_queue
//   connection_put.cpp                   put, its descriptor and context
//   connection_get.cpp                   get and browse, waiting gets
//   connection_attributes.cpp            inquire and set
//   connection_follow_up.cpp             triggers and depth events after a put or get
//   connection_reports.cpp               report messages, sent with the work they
//                                        report on or at commit; expired
//                                        messages discarded
//   connection_service_intervals.cpp     queue service interval events
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object_handle.h"
#include "engine/outcome.h"
#include "engine/reports.h"
#include "engine/stop_signals.h"
#include "kxic.h"
#include "store/store.h"

namespace kxqm {

class Connection {
 public:
  // Connects to the queue manager named (blank: the default one).
  static Outcome connect(std::string_view requested_name, std::unique_ptr<Connection>* out);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Commits the unit of work, closes every object and ends the connection.
  // The connection is unusable afterwards, whatever the outcome.
  Outcome disconnect();
  Outcome commit();
  Outcome backout();

  Outcome open(KXOD* od, KXLONG options, KXHOBJ* hobj);
  Outcome close(KXHOBJ* hobj, KXLONG options);
  Outcome put(KXHOBJ hobj, KXMD* md, KXPMO* pmo, std::span<const std::uint8_t> data);
  Outcome get(KXHOBJ hobj, KXMD* md, KXGMO* gmo, std::span<std::uint8_t> buffer,
              KXLONG* data_length);
  Outcome inquire(KXHOBJ hobj, std::span<const KXLONG> selectors, std::span<KXLONG> int_attrs,
                  std::span<KXCHAR> char_attrs);
  Outcome set(KXHOBJ hobj, std::span<const KXLONG> selectors, std::span<const KXLONG> int_attrs,
              std::span<const KXCHAR> char_attrs);

  // The definition of the queue named, as it stands, without opening it
  // (opening a model queue would make a new queue): KXRC_UNKNOWN_OBJECT_NAME
  // when there is none.
  Outcome find_queue(std::string_view name, QueueDefinition* out);
  const QmgrDefinition& qmgr() const { return qmgr_; }

 private:
  // What a channel needs beyond the ten calls (channel_endpoint.h).
  friend class ChannelEndpoint;

  Connection() = default;
  ObjectHandle* find_object(KXHOBJ hobj);
  Outcome open_queue(KXOD* od, KXLONG options, ObjectHandle* handle);
  Outcome open_model_queue(const QueueDefinition& model, KXOD* od, QueueDefinition* created);
  Outcome open_process(const KXOD& od, KXLONG options, ObjectHandle* handle);
  // Finds the local queue that name (with the queue manager named in the
  // descriptor) leads to, through aliases and remote definitions, and
  // notes in handle how puts reach it.
  // Looks up a queue or process by a name that a caller gave.  A name no
  // object can have is not found without asking the store, which answers
  // alike on every store (a server may refuse bytes that are not text).
  StoreStatus find_named_queue(std::string_view name, QueueDefinition* out);
  StoreStatus find_named_process(std::string_view name, ProcessDefinition* out);
  // Sleeps until the queue's change mark moves from mark or timeout
  // passes (true), or until a stop signal comes (false), looking for the
  // signal between short slices.
  bool wait_unless_stopped(std::int64_t queue_id, std::uint32_t mark,
                           std::chrono::milliseconds timeout, const StopSignalWatch& stop_signals);
  Outcome check_fits_queue(ObjectHandle& handle, std::size_t length);
  Outcome resolve_queue(const std::string& name, const std::string& object_qmgr, KXLONG options,
                        ObjectHandle* handle, QueueDefinition* target);
  // The transmission queue for messages to remote_qmgr: explicit (named by a
  // remote queue definition), else the queue named after the queue manager,
  // else the queue manager's default transmission queue.
  Outcome resolve_xmit_queue(const std::string& explicit_name, const std::string& remote_qmgr,
                             const std::string& for_queue, QueueDefinition* xmit);
  // Puts a message on the queue of a handle for output (behind a
  // transmission header, naming the destination, when the handle leads to
  // another queue manager), in the unit of work of owner (0: at once), and
  // sets off what a put sets off.  md's priority and persistence are
  // settled, or left to the queue.
  StoreStatus place_message(const ObjectHandle& handle, const KXMD& md,
                            std::span<const std::uint8_t> data, std::int64_t owner,
                            PutResult* stored);
  // Removes the expired messages of the handle's queue that a get or
  // browse passed over, and sends the expiration reports they ask for.
  void discard_expired(const ObjectHandle& handle);
  // The report of kind that the message described by original (stored
  // with priority and persistence, holding data) may ask for: sent now,
  // or owed by the unit of work and sent when it is committed.
  void note_report(ReportKind kind, const KXMD& original, std::int32_t priority, bool persistent,
                   std::span<const std::uint8_t> data, KXLONG feedback, bool in_unit_of_work);
  // Puts a report on its reply-to queue, else on the dead-letter queue, in
  // the unit of work of owner (0: at once).
  void send_report(const Report& report, std::int64_t owner);
  void send_owed_reports();
  // Work outside the unit of work that reports follow from is held, and its
  // reports with it (hold_owner in store.h), until settle_hold commits them
  // together; what cannot be committed is backed out, and the call fails.
  std::int64_t hold() {
    holding_ = true;
    return hold_owner(connection_id_);
  }
  Outcome settle_hold();
  // After a put or get: triggers and depth events.
  void after_put(const ObjectHandle& handle, const PutResult& stored, std::int64_t owner);
  void after_get(const ObjectHandle& handle, const FoundMessage& found);
  // Reports a depth event if the queue manager wants performance events and
  // this caller is the one that switches flag off.
  void depth_event(const ObjectHandle& handle, QueueInt flag, std::span<const QueueInt> turn_on,
                   KXLONG reason);
  // Service interval events (connection_service_intervals.cpp): after a
  // put and after a get on a queue that watches for them; while a get
  // waits, on every queue that watches for "high", at most when one may
  // have come due, returning how long until the next may (at most
  // longest).
  void service_interval_after_put(const ObjectHandle& handle, const PutResult& stored);
  void service_interval_after_get(const ObjectHandle& handle, const FoundMessage& found);
  std::chrono::milliseconds watch_service_intervals(std::chrono::milliseconds longest);
  // The longest a waiting get sleeps between looks around.
  static constexpr std::chrono::milliseconds kWaitSlice{2000};
  // Reports "high" when the oldest message of q has waited past its
  // interval; otherwise how long until it will have.
  std::optional<std::int64_t> service_interval_due(const QueueDefinition& q);
  // Switches the queue's setting from `from` to `to` and reports reason,
  // if performance events are on and this caller made the switch.
  void service_interval_event(std::int64_t queue_id, std::string_view queue, std::int32_t from,
                              std::int32_t to, KXLONG reason);
  // Reads the inhibit flags an alias handle adds; KXRC_NONE when allowed.
  KXLONG alias_refusal(const ObjectHandle& handle, QueueInt inhibit, KXLONG reason);
  // Checks a put's descriptor; a warning for report options that are
  // accepted without being known.
  Outcome check_put_descriptor(const KXMD& md, bool bound_elsewhere) const;
  Outcome apply_put_context(const ObjectHandle& handle, const KXPMO& pmo, KXMD* md);
  Outcome check_get_options(const ObjectHandle& handle, const KXGMO& gmo) const;
  // Backs out the pending work of connections whose process has ended, at
  // most once per interval unless forced.
  void recover_abandoned(bool force);
  // Removes the temporary dynamic queue behind a handle being closed.
  void drop_temporary_queue(const ObjectHandle& handle);

  std::unique_ptr<Store> store_;
  std::unique_ptr<StoreSession> session_;
  std::int64_t connection_id_ = 0;
  QmgrDefinition qmgr_;
  std::map<KXHOBJ, ObjectHandle> objects_;
  // Messages put or got under syncpoint and not yet committed or backed out.
  int uncommitted_ = 0;
  // Reports on the work of the unit of work, sent when it is committed.
  std::vector<Report> owed_reports_;
  // Something is held that settle_hold has to commit.
  bool holding_ = false;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_recovery_{};
  // When a waiting get next looks at the queues' service intervals.
  std::chrono::steady_clock::time_point next_service_watch_{};
};

}  // namespace kxqm
