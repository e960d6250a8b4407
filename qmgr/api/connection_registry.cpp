// connection_registry.cpp: the process's table of connection handles.
#include "api/connection_registry.h"

#include <unordered_map>

namespace kxqm {

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<KXHCONN, std::shared_ptr<RegisteredConnection>> connections;
  std::uint32_t last = 0;
};

// Never destroyed: threads may still call in while the process exits, and
// connections left open are recovered from their process's end anyway.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

KXHCONN register_connection(std::unique_ptr<Connection> connection) {
  auto entry = std::make_shared<RegisteredConnection>();
  entry->connection = std::move(connection);
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (;;) {
    r.last = (r.last + 1) & 0x7fffffffu;
    auto h = static_cast<KXHCONN>(r.last);
    if (h > 0 && r.connections.find(h) == r.connections.end()) {
      r.connections.emplace(h, std::move(entry));
      return h;
    }
  }
}

std::shared_ptr<RegisteredConnection> find_connection(KXHCONN hconn) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.connections.find(hconn);
  return it == r.connections.end() ? nullptr : it->second;
}

void forget_connection(KXHCONN hconn) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.connections.erase(hconn);
}

}  // namespace kxqm
