// connection.cpp: connecting, disconnecting, commit and backout.
#include "engine/connection.h"

#include "engine/names.h"
#include "engine/process_identity.h"
#include "engine/qmgr_locator.h"

namespace kxqm {

namespace {
// How often a connection looks for the leftovers of ended processes while
// it waits for messages.
constexpr auto kRecoveryInterval = std::chrono::seconds(2);

// The reason a connect gives when the queue manager's store fails it.
KXLONG connect_refusal(StoreStatus s, KXLONG not_found) {
  switch (s) {
    case StoreStatus::kNotFound:
      return not_found;
    case StoreStatus::kNoSpace:
      return KXRC_Q_SPACE_NOT_AVAILABLE;
    case StoreStatus::kNotAuthorized:
      return KXRC_NOT_AUTHORIZED;
    default:
      return KXRC_Q_MGR_NOT_AVAILABLE;
  }
}

}  // namespace

Outcome Connection::connect(std::string_view requested_name, std::unique_ptr<Connection>* out) {
  std::unique_ptr<Connection> c(new Connection());
  std::string name;
  switch (locate_qmgr(requested_name, &name, &c->store_)) {
    case LocateResult::kFound:
      break;
    case LocateResult::kUnknownName:
      return Outcome::fail(KXRC_Q_MGR_NAME_ERROR);
    case LocateResult::kUnusable:
      return Outcome::fail(KXRC_Q_MGR_NOT_AVAILABLE);
    case LocateResult::kNoSpace:
      return Outcome::fail(KXRC_Q_SPACE_NOT_AVAILABLE);
    case LocateResult::kNotAuthorized:
      return Outcome::fail(KXRC_NOT_AUTHORIZED);
  }
  StoreStatus status;
  c->session_ = c->store_->open_session(&status);
  if (!c->session_) return Outcome::fail(connect_refusal(status, KXRC_Q_MGR_NAME_ERROR));
  status = c->session_->read_qmgr(&c->qmgr_);
  if (status != StoreStatus::kOk)
    return Outcome::fail(connect_refusal(status, KXRC_Q_MGR_NOT_AVAILABLE));
  c->recover_abandoned(true);
  status = c->session_->register_connection(current_process(), program_name(), &c->connection_id_);
  if (status != StoreStatus::kOk)
    return Outcome::fail(connect_refusal(status, KXRC_Q_MGR_NOT_AVAILABLE));
  *out = std::move(c);
  return Outcome::ok();
}

Connection::~Connection() {
  // A connection dropped without disconnect leaves its registration and
  // pending work behind; recovery backs it out once the process has ended.
}

void Connection::recover_abandoned(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_recovery_ < kRecoveryInterval) return;
  last_recovery_ = now;
  int recovered = 0;
  session_->recover_abandoned(process_alive, &recovered);
}

ObjectHandle* Connection::find_object(KXHOBJ hobj) {
  auto it = objects_.find(hobj);
  return it == objects_.end() ? nullptr : &it->second;
}

Outcome Connection::commit() {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  if (uncommitted_ == 0 && owed_reports_.empty()) return Outcome::ok();
  // The reports join the unit of work: visible with it, or not at all.
  send_owed_reports();
  StoreStatus s = session_->commit(connection_id_);
  if (s == StoreStatus::kConnectionBroken) {
    // The store's server is gone: whether the commit reached it is not
    // known, and what did not will be backed out by recovery.
    uncommitted_ = 0;
    return Outcome::fail(KXRC_CONNECTION_BROKEN);
  }
  if (s != StoreStatus::kOk) {
    // The unit of work cannot be kept: undo it rather than leave it half done.
    if (session_->backout(connection_id_) == StoreStatus::kOk) uncommitted_ = 0;
    return Outcome::fail(KXRC_BACKED_OUT);
  }
  uncommitted_ = 0;
  return Outcome::ok();
}

Outcome Connection::backout() {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  owed_reports_.clear();
  if (uncommitted_ == 0) return Outcome::ok();
  StoreStatus s = session_->backout(connection_id_);
  if (s == StoreStatus::kConnectionBroken) uncommitted_ = 0;  // recovery backs it out
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  uncommitted_ = 0;
  return Outcome::ok();
}

Outcome Connection::disconnect() {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  Outcome result = commit();
  for (auto& [hobj, handle] : objects_) {
    if (handle.temporary_dynamic) drop_temporary_queue(handle);
  }
  objects_.clear();
  StoreStatus s = session_->end_connection(connection_id_);
  ended_ = true;
  if (!result.failed() && s != StoreStatus::kOk)
    result = Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  return result;
}

}  // namespace kxqm
