// thread_ownership.cpp: the thread routines and their trace lines.
#include "objects/thread_ownership.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "core/trace.h"

namespace zolka {

namespace {
constexpr char kCategory[] = "TR";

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
      connection = record.connection_handle;
      TraceLine(kCategory) << "Match found on " << number << " ";
      break;
    }
  }
  TraceLine(kCategory) << "Leaving isthreadconn, Thread "
                       << (connection != 0 ? "connected " : "not connected ");
  return connection;
}

}  // namespace zolka
