// get.cpp: `kxqm get` and `kxqm browse`: take messages off a queue,
// or look at them in place, and print them one per line or as JSON.
//
// get takes each message under syncpoint, prints it, flushes standard
// output and only then commits: a message that could not be written (a
// closed pipe, a full disk) is backed out and stays on the queue.  Once it
// is committed it is gone, so a failure to commit after printing is
// reported as such.
#include <csignal>
#include <vector>

#include "engine/defaults.h"
#include "engine/names.h"
#include "message_text.h"
#include "queue_session.h"
#include "status.h"
#include "stop_signals.h"
#include "verbs.h"

namespace kxqm::tool {

namespace {

// The buffer the first try of every get uses; a longer message makes it
// grow to that message's length (never past the longest message there is).
constexpr std::size_t kFirstBuffer = 64 * 1024;

struct Listing {
  bool json = false;
  bool hex = false;
  long printed = 0;
};

// Prints the start of the listing.
void begin(const Listing& l) {
  if (l.json) std::cout << "[";
}

// Prints one message and flushes; false when standard output took it not.
bool print(Listing* l, const KXMD& md, std::span<const std::uint8_t> data) {
  if (l->json)
    std::cout << (l->printed ? ",\n  " : "\n  ") << json_text(message_json(md, data, l->hex));
  else
    std::cout << message_line(data, l->hex) << "\n";
  std::cout.flush();
  if (!std::cout) return false;
  ++l->printed;
  return true;
}

// Closes the listing; false when standard output took it not.
bool close_listing(const Listing& l) {
  if (l.json) std::cout << (l.printed ? "\n]\n" : "]\n");
  std::cout.flush();
  return static_cast<bool>(std::cout);
}

// Prints the end of the listing; a note on standard error when it was empty.
int end(const Listing& l, const std::string& queue) {
  if (!close_listing(l)) return fail("cannot write to standard output");
  if (l.printed == 0) std::cerr << "no messages on " << queue << "\n";
  return 0;
}

// Ends a get that a stop signal ended while it waited: the listing is
// closed, and what it holds was taken; nothing else was.
int stopped(const Listing& l, const std::string& queue) {
  close_listing(l);
  return fail("stopped by " + stop_signal_name() + " while waiting for a message on " + queue,
              stopped_status());
}

// Reads --count (and --all when allowed): how many messages at most; -1 for all.
bool message_count(const Args& a, long fallback, long* count, std::string* error) {
  *count = fallback;
  if (a.has("--all") && a.has("--count")) {
    *error = "give --count N or --all, not both";
    return false;
  }
  if (a.has("--all")) *count = -1;
  *count = a.number("--count", *count);
  return true;
}

bool check_queue_name(const std::string& queue, std::string* error) {
  if (valid_object_name(queue)) return true;
  *error = "invalid queue name '" + queue + "'; use 1 to 48 characters from A-Z a-z 0-9 . _ / %";
  return false;
}

// Grows buffer to a message's full length after a get refused it as too
// long; false when the length is beyond any message there can be.
bool grow(std::vector<std::uint8_t>* buffer, KXLONG length) {
  if (length <= 0 || length > kMaxMsgLengthLimit) return false;
  if (static_cast<std::size_t>(length) > buffer->size())
    buffer->resize(static_cast<std::size_t>(length));
  return true;
}

// The bytes of a message that a get placed in buffer; false when the
// length it told cannot be right (the message is then left alone).
bool received(const std::vector<std::uint8_t>& buffer, KXLONG length,
              std::span<const std::uint8_t>* data) {
  if (length < 0 || static_cast<std::size_t>(length) > buffer.size()) return false;
  *data = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(length));
  return true;
}

}  // namespace

int run_get(const Args& a) {
  const std::string& qmgr = a.words[0];
  const std::string& queue = a.words[1];
  std::string error;
  long count = 0;
  if (!check_queue_name(queue, &error) || !message_count(a, 1, &count, &error))
    return fail(error, kUsage);
  const std::int64_t wait_ms = a.number("--wait", 0);

  // A reader that went away must not kill kxqm between printing and
  // backing out; the failed write says so instead.
  std::signal(SIGPIPE, SIG_IGN);
  if (wait_ms > 0) catch_stop_signals();
  QueueSession session;
  if (!session.open(qmgr, queue, KXOO_INPUT_AS_Q_DEF | KXOO_FAIL_IF_QUIESCING, &error))
    return fail(error);
  Connection& c = session.connection();
  Listing listing{a.has("--json"), a.has("--hex")};
  std::vector<std::uint8_t> buffer(kFirstBuffer);
  begin(listing);
  while (count < 0 || listing.printed < count) {
    if (stop_signal()) return stopped(listing, queue);
    KXMD md;
    kx_init_md(&md);
    KXGMO gmo;
    kx_init_gmo(&gmo);
    gmo.Options = KXGMO_SYNCPOINT | KXGMO_FAIL_IF_QUIESCING;
    if (wait_ms > 0) {
      gmo.Options |= KXGMO_WAIT;
      gmo.WaitInterval = static_cast<KXLONG>(wait_ms);
    }
    KXLONG length = 0;
    Outcome o = c.get(session.handle(), &md, &gmo, buffer, &length);
    if (o.reason == KXRC_TRUNCATED_MSG_FAILED) {
      // The message stayed where it was; try again with room for it.
      if (!grow(&buffer, length)) return fail(session.refusal(o.reason));
      continue;
    }
    if (o.reason == KXRC_NO_MSG_AVAILABLE) break;
    if (o.reason == KXRC_CONNECTION_STOPPING) return stopped(listing, queue);
    if (o.failed()) return fail(session.refusal(o.reason));
    std::span<const std::uint8_t> data;
    if (!received(buffer, length, &data)) return fail(session.refusal(KXRC_OBJECT_DAMAGED));
    if (!print(&listing, md, data)) {
      c.backout();
      return fail("cannot write to standard output; the message stays on " + queue);
    }
    o = c.commit();
    if (o.failed())
      return fail("the message printed last could not be taken off " + queue + ": " +
                  session.refusal(o.reason));
  }
  return end(listing, queue);
}

int run_browse(const Args& a) {
  const std::string& qmgr = a.words[0];
  const std::string& queue = a.words[1];
  std::string error;
  long count = 0;
  if (!check_queue_name(queue, &error) || !message_count(a, -1, &count, &error))
    return fail(error, kUsage);
  QueueSession session;
  if (!session.open(qmgr, queue, KXOO_BROWSE | KXOO_FAIL_IF_QUIESCING, &error)) return fail(error);
  Connection& c = session.connection();
  Listing listing{a.has("--json"), a.has("--hex")};
  std::vector<std::uint8_t> buffer(kFirstBuffer);
  KXLONG position = KXGMO_BROWSE_FIRST;
  begin(listing);
  while (count < 0 || listing.printed < count) {
    KXMD md;
    kx_init_md(&md);
    KXGMO gmo;
    kx_init_gmo(&gmo);
    gmo.Options = position | KXGMO_FAIL_IF_QUIESCING;
    KXLONG length = 0;
    Outcome o = c.get(session.handle(), &md, &gmo, buffer, &length);
    if (o.reason == KXRC_TRUNCATED_MSG_FAILED) {
      // The cursor is on the message now; read it again with room for it.
      if (!grow(&buffer, length)) return fail(session.refusal(o.reason));
      position = KXGMO_BROWSE_MSG_UNDER_CURSOR;
      continue;
    }
    if (o.reason == KXRC_NO_MSG_UNDER_CURSOR) {
      // Someone took it meanwhile; go on after it.
      position = KXGMO_BROWSE_NEXT;
      continue;
    }
    if (o.reason == KXRC_NO_MSG_AVAILABLE) break;
    if (o.failed()) return fail(session.refusal(o.reason));
    position = KXGMO_BROWSE_NEXT;
    std::span<const std::uint8_t> data;
    if (!received(buffer, length, &data)) return fail(session.refusal(KXRC_OBJECT_DAMAGED));
    if (!print(&listing, md, data)) return fail("cannot write to standard output");
  }
  return end(listing, queue);
}

}  // namespace kxqm::tool
