// tcp_proxy.h: a TCP relay on loopback that a test can cut, to make the
// network between a client and its database server drop.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kxqm::test {

class TcpProxy {
 public:
  // Relays connections to 127.0.0.1:target_port from a port of its own.
  explicit TcpProxy(int target_port);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int port() const { return port_; }
  // Drops every relayed connection at once (both ends see it end) and,
  // while refusing, refuses new ones too.
  void cut(bool refusing);
  void allow() { refusing_ = false; }

 private:
  void run();
  int listener_ = -1;
  int port_ = 0;
  int target_port_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> refusing_{false};
  std::atomic<int> cuts_requested_{0};
  std::thread thread_;
};

}  // namespace kxqm::test
