// connection_registry.h: connection handles of the process.
//
// Maps each KXHCONN to its Connection.  A handle is never reused while the
// process lives.  A connection serves one call at a time: a second call
// made while one is in progress (from another thread) is refused rather
// than left to wait behind, say, a get that waits for a message.
#pragma once

#include <memory>
#include <mutex>

#include "engine/connection.h"
#include "kxic.h"

namespace kxqm {

struct RegisteredConnection {
  std::mutex busy;
  std::unique_ptr<Connection> connection;
};

// Registers a connection and returns its new handle.
KXHCONN register_connection(std::unique_ptr<Connection> connection);
// The registered connection of a handle, or null.
std::shared_ptr<RegisteredConnection> find_connection(KXHCONN hconn);
// Forgets a handle.
void forget_connection(KXHCONN hconn);

}  // namespace kxqm
