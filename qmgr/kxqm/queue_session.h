// queue_session.h: a connection to a queue manager holding one queue
// open, as any application would, for kxqm's put, get and browse: their
// puts fire triggers and events and their gets count like anyone's.
#pragma once

#include <memory>
#include <string>

#include "engine/connection.h"

namespace kxqm::tool {

class QueueSession {
 public:
  QueueSession() = default;
  // Backs out whatever is not committed, closes the queue and disconnects.
  ~QueueSession();
  QueueSession(const QueueSession&) = delete;
  QueueSession& operator=(const QueueSession&) = delete;

  // Connects to qmgr and opens queue with open_options (KXOO_...); on a
  // refusal returns false with a line in *error saying what to do.
  bool open(const std::string& qmgr, const std::string& queue, KXLONG open_options,
            std::string* error);

  Connection& connection() { return *connection_; }
  KXHOBJ handle() const { return handle_; }
  // The line for a refusal with reason on this queue.
  std::string refusal(KXLONG reason) const;

 private:
  std::unique_ptr<Connection> connection_;
  KXHOBJ handle_ = 0;
  std::string qmgr_;
  std::string queue_;
};

}  // namespace kxqm::tool
