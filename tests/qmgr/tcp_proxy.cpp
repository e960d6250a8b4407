// tcp_proxy.cpp: the relay's single thread polls every socket it holds.
#include "tcp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace kxqm::test {

// Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back for
// port(). The thread starts last, because run() uses the listener and the pipe as soon as it runs.
TcpProxy::TcpProxy(int target_port) : target_port_(target_port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener_, 64);
  socklen_t n = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
  port_ = ntohs(a.sin_port);
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy() {
  // Set before the byte is written, so that the thread, once woken, finds it set and leaves its
  // loop. The descriptors are closed only after the join, since the thread polls them until then.
  stopping_ = true;
  char c = 's';
  if (write(wake_[1], &c, 1) < 0) {
  }
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void TcpProxy::cut(bool refusing) {
  // Set before the cut is requested, so that a client reconnecting right after the drop already
  // meets the new setting.
  refusing_ = refusing;
  ++cuts_requested_;
  char c = 'c';
  if (write(wake_[1], &c, 1) < 0) {
  }
  // The relay thread drops the connections; wait until it has.
  while (cuts_requested_ != 0) usleep(1000);
}

void TcpProxy::run() {
  // Only the relay thread touches this list, so it needs no lock; other threads ask for changes
  // through the atomics and the pipe.
  std::vector<std::pair<int, int>> pairs;  // client, server
  auto drop_all = [&] {
    for (auto [c, s] : pairs) {
      shutdown(c, SHUT_RDWR);
      shutdown(s, SHUT_RDWR);
      close(c);
      close(s);
    }
    pairs.clear();
  };
  while (!stopping_) {
    // Built anew each round, in a fixed layout: the pipe at 0, the listener at 1, then pair i with
    // its client at 2 + 2i and its server at 3 + 2i.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (auto [c, s] : pairs) {
      fds.push_back({c, POLLIN, 0});
      fds.push_back({s, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), 1000) < 0) continue;
    if (fds[0].revents) {
      char buf[16];
      if (read(wake_[0], buf, sizeof buf) < 0) {
      }
      if (cuts_requested_ > 0) {
        drop_all();
        // Cleared only after the drop, because cut() waits for this zero to know that the
        // connections are gone.
        cuts_requested_ = 0;
      }
      // The poll results may now belong to closed sockets, so a new round starts without reading
      // them.
      continue;
    }
    // Connections accepted now are polled from the next round on.
    const std::size_t polled = pairs.size();
    if (fds[1].revents) {
      int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0 && refusing_) {
        // The client's connect has succeeded by now, so it sees a connection that ends at once,
        // not a failed connect.
        close(c);
      } else if (c >= 0) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(target_port_));
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
          pairs.emplace_back(c, s);
        } else {
          close(c);
          close(s);
        }
      }
    }
    // Pairs accepted in this round have no entry in fds, so they are carried over unexamined.
    std::vector<std::pair<int, int>> kept(pairs.begin() + static_cast<std::ptrdiff_t>(polled),
                                          pairs.end());
    for (std::size_t i = 0; i < polled; ++i) {
      bool open = true;
      for (int side = 0; side < 2 && open; ++side) {
        const pollfd& p = fds[2 + 2 * i + static_cast<std::size_t>(side)];
        // A hangup or error also sets revents, even though only POLLIN was asked for; the read
        // below then ends the pair.
        if (!p.revents) continue;
        int from = side == 0 ? pairs[i].first : pairs[i].second;
        int to = side == 0 ? pairs[i].second : pairs[i].first;
        char buf[65536];
        ssize_t n = read(from, buf, sizeof buf);
        // End of stream on one side closes both: the relay keeps no half-open connections.
        if (n <= 0) {
          open = false;
          break;
        }
        // write may take only part of the buffer, so it repeats from where the last one stopped.
        for (ssize_t done = 0; done < n;) {
          ssize_t w = write(to, buf + done, static_cast<std::size_t>(n - done));
          if (w <= 0) {
            open = false;
            break;
          }
          done += w;
        }
      }
      if (open) {
        kept.push_back(pairs[i]);
      } else {
        close(pairs[i].first);
        close(pairs[i].second);
      }
    }
    pairs = std::move(kept);
  }
  drop_all();
}

}  // namespace kxqm::test
