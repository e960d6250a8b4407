// sqlite/unit_of_work.cpp: the record of a unit of work in a SQLite
// session, and its transitions (see the header).
#include "store/sqlite/unit_of_work.h"

#include <cassert>

namespace kxqm::sqlite {

// Keeps the record of one unit of work in memory; writing rows and changing the board are left to
// the caller. The state is not stored but derived in state() from the flags and from what is held,
// so a transition only has to change those. end_unit() is the shared reset, and both starting and
// ending a connection pass through it.
NewMessage UnitOfWork::HeldPut::message() const {
  NewMessage m;
  m.queue_id = queue_id;
  m.priority = priority;
  m.msg_id = msg_id;
  m.correl_id = correl_id;
  m.expires_at_ms = expires_at_ms;
  m.descriptor = descriptor;
  m.data = data;
  return m;
}

UnitOfWork::State UnitOfWork::state() const {
  if (!connected_) return State::kEnded;
  // Checked before spilled_, so a unit that spilled and was then spoiled reports kSpoiled, not
  // kBoth.
  if (spoiled_) return State::kSpoiled;
  if (spilled_) return holds() ? State::kBoth : State::kSpilled;
  return holds() ? State::kHeld : State::kEmpty;
}

bool UnitOfWork::may_hold(const NewMessage& m) const {
  // Both limits are inclusive: with 999 puts held one more fits, with 1000 none does. Claims do
  // not count.
  return !spilled_ && puts_.size() < kHeldPuts &&
         held_bytes_ + m.data.size() + m.descriptor.size() <= kHeldBytes;
}

bool UnitOfWork::holds_persistent() const {
  for (const HeldPut& p : puts_)
    if (p.persistent) return true;
  for (const HeldClaim& c : claims_)
    if (c.persistent) return true;
  return false;
}

std::map<std::int64_t, std::int64_t> UnitOfWork::puts_by_queue() const {
  std::map<std::int64_t, std::int64_t> count;
  for (const HeldPut& p : puts_) ++count[p.queue_id];
  return count;
}

std::map<std::int64_t, std::int64_t> UnitOfWork::claims_by_queue() const {
  std::map<std::int64_t, std::int64_t> count;
  for (const HeldClaim& c : claims_) ++count[c.queue_id];
  return count;
}

void UnitOfWork::begin_connection() {
  end_connection();
  connected_ = true;
}

void UnitOfWork::hold_put(HeldPut put) {
  assert(state() == State::kEmpty || state() == State::kHeld);
  // The sizes must be read before the move below empties put.
  held_bytes_ += put.data.size() + put.descriptor.size();
  puts_.push_back(std::move(put));
}

void UnitOfWork::hold_claim(const HeldClaim& claim) {
  assert(state() != State::kEnded && state() != State::kSpoiled);
  claims_.push_back(claim);
}

void UnitOfWork::spill_puts() {
  // Claims stay, so a unit with claims becomes kBoth and one without becomes kSpilled.
  puts_.clear();
  held_bytes_ = 0;
  spilled_ = true;
}

void UnitOfWork::spill() {
  spilled_ = true;
}

void UnitOfWork::spoil() {
  if (holds()) spoiled_ = true;
}

void UnitOfWork::end_unit() {
  // Runs before the clearing, which would lose the count. After a unit with 5 claims, an empty
  // unit leaves 5 standing; one holding only puts sets 0.
  if (spoiled_)
    last_unit_gets_ = 0;
  else if (holds())
    last_unit_gets_ = claims_.size();
  puts_.clear();
  held_bytes_ = 0;
  claims_.clear();
  spilled_ = false;
  spoiled_ = false;
}

void UnitOfWork::end_connection() {
  end_unit();
  // Must follow end_unit(), which may just have set it.
  last_unit_gets_ = 0;
  connected_ = false;
}

}  // namespace kxqm::sqlite
