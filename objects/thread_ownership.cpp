// thread_ownership.cpp: the thread routines and their trace lines.
#include "objects/thread_ownership.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "core/text.h"
#include "core/trace.h"

namespace zolka {

namespace {
constexpr char kCategory[] = "TR";

// The kernel's thread number is never 0, which lets 0 in owner_thread mean that nobody owns the
// record. This helper writes no trace lines, so owned_by_caller can use it silently.
uint32_t current_thread() {
  return static_cast<uint32_t>(syscall(SYS_gettid));
}
}  // namespace

uint32_t getthreadid() {
  TraceLine(kCategory) << "Entering getthreadid ";
  uint32_t id = current_thread();
  TraceLine(kCategory) << "GetCurrentThreadId rc on thread " << id << " ";
  TraceLine(kCategory) << "Leaving getthreadid ";
  return id;
}

int iscurrthread(const QueueObject& record) {
  // Loaded once, so the number traced is the number compared. Relaxed order is enough: a thread
  // stores just its own id, and so sees its own earlier store.
  const uint32_t owner = record.owner_thread.load(std::memory_order_relaxed);
  TraceLine(kCategory) << "Entering iscurrthread, testing object thread " << owner << " ";
  uint32_t id = current_thread();
  TraceLine(kCategory) << "GetCurrentThreadId on thread " << id << " ";
  const int match = owner == id ? 1 : 0;
  TraceLine(kCategory) << "Leaving iscurrthread "
                       << (match ? "Threads match " : "Thread mismatch ");
  return match;
}

bool owned_by_caller(const QueueObject& record) {
  return record.owner_thread.load(std::memory_order_relaxed) == current_thread();
}

KXHCONN isthreadconn() {
  TraceLine(kCategory) << "Entering isthreadconn ";
  uint32_t id = current_thread();
  TraceLine(kCategory) << "GetCurrentThreadId on thread " << id << " ";
  KXHCONN connection = 0;
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    const QueueObject& record = queue_object(number);
    if (record.owner_thread.load(std::memory_order_relaxed) == id) {
      // Read after the owner matched, so the plain connection_handle of another thread's record is
      // not touched.
      connection = record.connection_handle;
      TraceLine(kCategory) << "Match found on " << number << " ";
      break;
    }
  }
  TraceLine(kCategory) << "Leaving isthreadconn, Thread "
                       << (connection != 0 ? "connected " : "not connected ");
  return connection;
}

void thread_queue_manager(const Call& call, char (&name)[KX_Q_MGR_NAME_LENGTH]) {
  // Blanks go in before the early return, so a thread without a connection still gets a fully set
  // name.
  std::memset(name, ' ', sizeof name);
  call.trace() << "Finding the QM ";
  if (isthreadconn() == 0) return;
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    const QueueObject& record = queue_object(number);
    // open_object binds a free record without setting qmgr_name, so an owned record can have an
    // empty name; the search then goes on to the one that connected.
    if (iscurrthread(record) == 0 || record.qmgr_name[0] == '\0') continue;
    // Copies the text without its terminating zero, leaving the blanks behind it: QM1 fills three
    // characters and the rest stay blank.
    std::memcpy(name, record.qmgr_name, text_length(record.qmgr_name, sizeof name));
    call.trace() << "Found QM in Object " << number;
    call.trace() << "QM name is /" << std::string_view(name, sizeof name) << "/ ";
    return;
  }
}

}  // namespace zolka
