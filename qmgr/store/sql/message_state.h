// sql/message_state.h: the states of a message row, which both stores
// share, and statement texts that name them.
//
// Every row of the messages table is in one of three states:
//
//   available     committed: getters and browsers may have it; no owner.
//   put pending   put under a unit of work not yet committed; its owner is
//                 the connection whose commit makes it available and whose
//                 backout deletes it.
//   got pending   got under a unit of work not yet committed, or held for a
//                 report under a hold owner (store.h); the owner's commit
//                 deletes it, its backout makes it available again.
//
// The PostgreSQL store keeps all uncommitted work in these rows; the
// SQLite store keeps a unit of work in the session and on its live board,
// and spills to rows only when it outgrows them (sqlite/unit_of_work.h).
//
// A state goes into SQL either as a bound value or spliced into a text
// built once, never as a bare number: sql::statement() splices at compile
// time, state_sql() into a text built at run time.  Statements are known by
// the address of their text (driver.h), so a statement made by statement()
// is kept in a constant of namespace scope, whose address never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxqm::sql {

enum class MessageState : std::int64_t {
  kAvailable = 0,
  kPutPending = 1,
  kGotPending = 2,
};

constexpr std::int64_t value_of(MessageState state) {
  return static_cast<std::int64_t>(state);
}

// The state as SQL text, for statements built at run time.
inline std::string state_sql(MessageState state) {
  return std::to_string(value_of(state));
}

// A statement's text, made at compile time from string literals and
// message states.
template <std::size_t N>
struct StatementText {
  char chars[N + 1] = {};
  constexpr const char* c_str() const& { return chars; }
  // The text of a temporary would be gone (and its address reused) before
  // the driver that keeps statements by address is done with it.
  const char* c_str() const&& = delete;
};

namespace statement_detail {

template <class Piece>
struct Length;
template <std::size_t M>
struct Length<char[M]> {
  static constexpr std::size_t value = M - 1;
};
template <>
struct Length<MessageState> {
  static constexpr std::size_t value = 1;  // one digit (checked below)
};

template <std::size_t M>
constexpr void append(char* out, std::size_t* at, const char (&piece)[M]) {
  for (std::size_t i = 0; i + 1 < M; ++i) out[(*at)++] = piece[i];
}
constexpr void append(char* out, std::size_t* at, MessageState state) {
  out[(*at)++] = static_cast<char>('0' + value_of(state));
}

}  // namespace statement_detail

static_assert(value_of(MessageState::kAvailable) >= 0 && value_of(MessageState::kGotPending) <= 9,
              "statement() writes a state as one digit");

// The text of pieces one after the other, a state as its number:
//   constexpr auto kCommitted = statement("... WHERE state = ", MessageState::kAvailable);
template <class... Pieces>
constexpr auto statement(const Pieces&... pieces) {
  StatementText<(statement_detail::Length<Pieces>::value + ...)> text;
  std::size_t at = 0;
  (statement_detail::append(text.chars, &at, pieces), ...);
  return text;
}

}  // namespace kxqm::sql
