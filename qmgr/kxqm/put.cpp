// put.cpp: `kxqm put`: puts messages from the command line, from the
// lines of standard input or from a file, through the engine like any
// application.  Messages go in units of work of kPutBatch, committed as
// they fill, so that a long input neither holds everything uncommitted nor
// pays for a commit per message; when a put fails, the unfinished unit of
// work is backed out and the error says how many were put before it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/defaults.h"
#include "engine/names.h"
#include "put_descriptor.h"
#include "queue_session.h"
#include "status.h"
#include "verbs.h"

namespace kxqm::tool {

namespace {

constexpr int kPutBatch = 100;
// No message may be longer than this, whatever the queue allows; input
// beyond it is refused before it is held in memory.
constexpr std::size_t kLongestMessage = static_cast<std::size_t>(kMaxMsgLengthLimit);

// The next message of the input: true with it in *data, false at the end
// or (with *error set) on a problem.
using MessageSource = std::function<bool(std::vector<std::uint8_t>* data, std::string* error)>;

MessageSource words_source(const std::vector<std::string>& words, std::size_t first) {
  return [&words, next = first](std::vector<std::uint8_t>* data, std::string*) mutable {
    if (next >= words.size()) return false;
    const std::string& w = words[next++];
    data->assign(w.begin(), w.end());
    return true;
  };
}

// One message per line; the newline is not part of it, a last line
// without one still counts.
MessageSource lines_source(std::FILE* in) {
  return [in, line_number = 0L](std::vector<std::uint8_t>* data, std::string* error) mutable {
    data->clear();
    ++line_number;
    int c;
    while ((c = getc_unlocked(in)) != EOF && c != '\n') {
      if (data->size() >= kLongestMessage) {
        *error = "line " + std::to_string(line_number) + " of the input is longer than " +
                 std::to_string(kLongestMessage) + " bytes, the longest message";
        return false;
      }
      data->push_back(static_cast<std::uint8_t>(c));
    }
    if (std::ferror(in)) {
      *error = "cannot read standard input: " + std::string(std::strerror(errno));
      return false;
    }
    return c == '\n' || !data->empty();
  };
}

// The file's bytes as one message.
MessageSource file_source(const std::string& path) {
  return [path, done = false](std::vector<std::uint8_t>* data, std::string* error) mutable {
    if (done) return false;
    done = true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "cannot open '" + path + "': " + std::strerror(errno);
      return false;
    }
    data->clear();
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      const auto n = static_cast<std::size_t>(in.gcount());
      if (data->size() + n > kLongestMessage) {
        *error = "'" + path + "' is longer than " + std::to_string(kLongestMessage) +
                 " bytes, the longest message";
        return false;
      }
      data->insert(data->end(), chunk, chunk + n);
    }
    if (in.bad()) {
      *error = "cannot read '" + path + "'";
      return false;
    }
    return true;
  };
}

}  // namespace

int run_put(const Args& a) {
  const std::string& qmgr = a.words[0];
  const std::string& queue = a.words[1];
  if (!valid_object_name(queue))
    return fail(
        "invalid queue name '" + queue + "'; use 1 to 48 characters from A-Z a-z 0-9 . _ / %",
        kUsage);
  if (a.has("--file") && a.words.size() > 2)
    return fail("give the messages as words or with --file, not both", kUsage);
  KXMD base;
  std::string error;
  if (!message_template(a, &base, &error)) return fail(error, kUsage);

  MessageSource next = a.has("--file")      ? file_source(a.options.at("--file"))
                       : a.words.size() > 2 ? words_source(a.words, 2)
                                            : lines_source(stdin);
  QueueSession session;
  if (!session.open(qmgr, queue, KXOO_OUTPUT | KXOO_FAIL_IF_QUIESCING, &error)) return fail(error);
  Connection& c = session.connection();
  if (!a.has("--file") && a.words.size() == 2 && isatty(STDIN_FILENO))
    std::cerr << "reading messages from standard input, one per line; end with Ctrl-D\n";

  long committed = 0;
  int pending = 0;
  auto stopped = [&](const std::string& why) {
    c.backout();
    if (committed == 0) return fail(why);
    return fail("put " + std::to_string(committed) + " message(s) on " + queue +
                ", then stopped: " + why);
  };
  std::vector<std::uint8_t> data;
  for (;;) {
    error.clear();
    if (!next(&data, &error)) {
      if (!error.empty()) return stopped(error);
      break;
    }
    KXMD md = base;
    KXPMO pmo;
    kx_init_pmo(&pmo);
    pmo.Options = KXPMO_SYNCPOINT | KXPMO_FAIL_IF_QUIESCING;
    Outcome o = c.put(session.handle(), &md, &pmo, data);
    if (o.failed()) return stopped(session.refusal(o.reason));
    if (++pending == kPutBatch) {
      o = c.commit();
      if (o.failed()) return stopped(session.refusal(o.reason));
      committed += pending;
      pending = 0;
    }
  }
  Outcome o = c.commit();
  if (o.failed()) return stopped(session.refusal(o.reason));
  committed += pending;
  std::cout << "put " << committed << " message(s) on " << queue << "\n";
  return 0;
}

}  // namespace kxqm::tool
