// sqlite/unit_of_work.h: the unit of work of the connection that a SQLite
// session registered, as the session keeps it between calls.
//
// A unit of work costs one transaction on this store, at its end: its puts
// wait here, their places reserved on the live board, and its gets hold
// claims there (live_board.h), until its commit writes it all at once.
// Work that outgrows the session or its slot on the board goes into the
// database instead, as rows put pending and got pending owned by the
// connection (sql/message_state.h), which commit, backout and recovery
// settle as the PostgreSQL store does.  The work of owners other than the
// session's connection on its slot (a connection without a slot, a hold
// owner) is always rows, and never kept here.
//
// States of the unit, and the functions of the session that move it
// between them (the UnitOfWork call each makes in brackets):
//
//   kEnded    No connection registered: the session was just opened, or
//             its connection ended.  register_connection() -> kEmpty.
//   kEmpty    Nothing held.  (Rows of the connection are still possible
//             when it has no slot: commit and backout of a unit that holds
//             nothing always settle its rows.)
//   kHeld     Puts and claims held in the session and on the board, no
//             rows.  put_message() holds a put (hold_put), take_claimed()
//             a claim (hold_claim): kEmpty -> kHeld.
//   kSpilled  Rows only.  A put that finds the session or the slot full
//             writes the held puts as rows first, so that the unit's
//             messages keep the order they were put in (spill_puts), and
//             goes into the database itself; a get that finds no room for
//             its claim takes its message as a row (spill).  kEmpty or
//             kHeld -> kSpilled when nothing else is held.
//   kBoth     Work held and rows.  Gets still claim while the slot has
//             room (hold_claim).  Puts go into the database from now on:
//             puts still held (a get spilled) are written as rows before
//             the next put (spill_puts), so a unit never has puts both held
//             and as rows, and its commit keeps their order.
//   kSpoiled  The unit held puts or claims on boards that are gone
//             (give_up_boards: spoil): other getters may have taken its
//             messages.  commit() fails; backout_spoiled() gives back what
//             it can, as after the crash of its process.
//
//   commit(), backout() and backout_spoiled() end the unit (end_unit):
//   kHeld, kSpilled, kBoth, kSpoiled -> kEmpty.  connection_ended() forgets
//   whatever is left (end_connection): any state -> kEnded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "store/store.h"

namespace kxqm::sqlite {

class UnitOfWork {
 public:
  enum class State { kEnded, kEmpty, kHeld, kSpilled, kBoth, kSpoiled };

  // What a unit keeps in the session at most; beyond, its puts go into the
  // database.  The board's own limits are LiveBoard's.
  static constexpr std::size_t kHeldBytes = 1 << 20;  // data and descriptors
  static constexpr std::size_t kHeldPuts = 1000;

  // A put waiting for the commit.
  struct HeldPut {
    std::int64_t queue_id;
    std::int32_t priority;
    bool persistent;
    std::int64_t expires_at_ms;
    std::uint8_t msg_id[24];
    std::uint8_t correl_id[24];
    std::vector<std::uint8_t> descriptor;
    std::vector<std::uint8_t> data;
    // The message as insert_row writes it (its spans point into this).
    NewMessage message() const;
  };
  // A message got, claimed on the board.
  struct HeldClaim {
    std::int64_t seq;
    std::int64_t queue_id;
    bool persistent;
  };

  State state() const;
  const std::vector<HeldPut>& puts() const { return puts_; }
  const std::vector<HeldClaim>& claims() const { return claims_; }
  // Whether anything is held in the session (and so on the board).
  bool holds() const { return !puts_.empty() || !claims_.empty(); }
  // Whether the unit has rows in the database (as far as it holds work).
  bool spilled() const { return spilled_; }
  bool spoiled() const { return spoiled_; }
  // Whether a put of message may be held: the unit has not spilled, and
  // the session has room for it.
  bool may_hold(const NewMessage& message) const;
  // Whether any message held, put or got, is persistent.
  bool holds_persistent() const;
  // The held puts and claims counted by queue.
  std::map<std::int64_t, std::int64_t> puts_by_queue() const;
  std::map<std::int64_t, std::int64_t> claims_by_queue() const;
  // How many messages the last unit that held anything got.
  std::size_t last_unit_gets() const { return last_unit_gets_; }

  // The transitions of the top of this file.
  void begin_connection();
  void hold_put(HeldPut put);
  void hold_claim(const HeldClaim& claim);
  // The held puts are rows now (their places on the board are released).
  void spill_puts();
  // The unit has rows.
  void spill();
  // The boards the unit held on are gone; nothing if it held nothing.
  void spoil();
  // The one reset of a unit: everything held is forgotten.  How many
  // messages it got is kept for the next unit's read-ahead (read_ahead.h)
  // when it held anything and was not spoiled.
  void end_unit();
  void end_connection();

 private:
  std::vector<HeldPut> puts_;
  std::size_t held_bytes_ = 0;
  std::vector<HeldClaim> claims_;
  bool spilled_ = false;
  bool spoiled_ = false;
  bool connected_ = false;
  std::size_t last_unit_gets_ = 0;
};

}  // namespace kxqm::sqlite
