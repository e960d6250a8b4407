// connection.h: one connection to a queue manager, the heart of the engine.
//
// A Connection owns a storage session, the objects it has open and the
// bookkeeping of its unit of work.  It checks every record and option it is
// given, turns the calls into storage operations and reports the outcome as
// completion and reason codes.  One thread at a time uses a connection; the
// API layer guarantees that.  The methods are spread over files by call:
// connection.cpp (connect, disconnect, commit, backout), connection_open.cpp,
// connection_put.cpp, connection_get.cpp and connection_attributes.cpp.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/object_handle.h"
#include "engine/outcome.h"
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

 private:
  Connection() = default;
  ObjectHandle* find_object(KXHOBJ hobj);
  Outcome open_queue(KXOD* od, KXLONG options, ObjectHandle* handle);
  Outcome open_model_queue(const QueueDefinition& model, KXOD* od, QueueDefinition* created);
  Outcome check_put_descriptor(const KXMD& md) const;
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
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_recovery_{};
};

}  // namespace kxqm
