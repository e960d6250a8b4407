// qmgr_worker.cpp: a separate program the multi-process tests start.
//
// It connects to a queue manager on its own and does one job, named by
// its first argument, reporting to standard output:
//   put QM QUEUE COUNT PREFIX DELAY_MS   connects, prints "ready", waits
//                                        DELAY_MS, puts PREFIX0.. one by one
//   consume QM QUEUE OUTFILE             gets until a message "STOP"; every
//                                        other message goes to OUTFILE, one a
//                                        line; odd ones under syncpoint
//   churn QM OUT IN LOGFILE              forever: 5 puts to OUT and 3 gets
//                                        from IN under syncpoint, commit, then
//                                        append the batch number to LOGFILE
//   hold QM QUEUE                        gets one message under syncpoint,
//                                        prints "held", and sleeps
//   await QM QUEUE WAIT_MS               prints "waiting", gets one message
//                                        waiting up to WAIT_MS, and prints
//                                        "got DATA" or "reason R"
//   hold-commit QM QUEUE GOFILE          gets one message under syncpoint,
//                                        prints "held DATA", waits until
//                                        GOFILE exists, commits and prints
//                                        "commit R" (its reason code)
//   relay QM QUEUE NAME LOGFILE STOPFILE until STOPFILE exists: puts NAME-i
//                                        and gets one message, each in a unit
//                                        of work of its own, and logs every
//                                        outcome of a commit ("put X", "got
//                                        X"; "put? X", "got? X" when the
//                                        connection broke, so the outcome is
//                                        not known); on a broken connection it
//                                        logs "broken", connects again as soon
//                                        as it can and logs "reconnected"
//   reported QM get|put QUEUE REPLY      once, outside a unit of work: gets a
//                                        message (one that asks for a report,
//                                        or past expired ones that do), or puts
//                                        "reported" asking for a confirmation
//                                        of arrival to REPLY; prints "done"
//   report-churn QM WORK EXP REPLY NAME  prints "ready", then forever, outside
//                                        units of work: puts NAME-i to WORK
//                                        asking for confirmations of arrival
//                                        and delivery, and exp:NAME-i to EXP asking
//                                        for confirmations of arrival and an
//                                        expiration report, expiring in 0.1 s;
//                                        gets one message from WORK and looks
//                                        at EXP (passing expired messages)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "kxic.h"

namespace {

[[noreturn]] void die(const char* what, KXLONG cc, KXLONG reason) {
  std::fprintf(stderr, "worker: %s failed: cc %d reason %d\n", what, cc, reason);
  std::exit(3);
}

KXHCONN connect(const char* qm) {
  KXHCONN h = 0;
  KXLONG cc, reason;
  KXCONN(qm, &h, &cc, &reason);
  if (cc != KXCC_OK) die("connect", cc, reason);
  return h;
}

KXHOBJ open(KXHCONN h, const char* name, KXLONG options) {
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, name, std::min(std::strlen(name), sizeof od.ObjectName));
  KXHOBJ o = 0;
  KXLONG cc, reason;
  KXOPEN(h, &od, options, &o, &cc, &reason);
  if (cc != KXCC_OK) die("open", cc, reason);
  return o;
}

void put(KXHCONN h, KXHOBJ o, const std::string& data, KXLONG options) {
  KXMD md;
  kx_init_md(&md);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  pmo.Options = options;
  KXLONG cc, reason;
  KXPUT(h, o, &md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &cc, &reason);
  if (cc != KXCC_OK) die("put", cc, reason);
}

// Gets one message; returns false when none came within wait_ms.
bool get(KXHCONN h, KXHOBJ o, KXLONG options, KXLONG wait_ms, std::string* data) {
  KXMD md;
  kx_init_md(&md);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  gmo.Options = options | KXGMO_WAIT;
  gmo.WaitInterval = wait_ms;
  char buffer[4096];
  KXLONG length = 0, cc, reason;
  KXGET(h, o, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
  if (reason == KXRC_NO_MSG_AVAILABLE) return false;
  if (cc != KXCC_OK) die("get", cc, reason);
  data->assign(buffer, static_cast<std::size_t>(length));
  return true;
}

// Puts data outside a unit of work asking for the reports of report, to
// reply; expiry in tenths of a second (KXEI_UNLIMITED: never).
void put_reported(KXHCONN h, KXHOBJ o, const std::string& data, KXLONG report, const char* reply,
                  KXLONG expiry) {
  KXMD md;
  kx_init_md(&md);
  md.Report = report;
  md.Expiry = expiry;
  std::memset(md.ReplyToQ, ' ', sizeof md.ReplyToQ);
  std::memcpy(md.ReplyToQ, reply, std::min(std::strlen(reply), sizeof md.ReplyToQ));
  KXPMO pmo;
  kx_init_pmo(&pmo);
  pmo.Options = KXPMO_NO_SYNCPOINT;
  KXLONG cc, reason;
  KXPUT(h, o, &md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &cc, &reason);
  if (cc != KXCC_OK) die("put", cc, reason);
}

int report_churn(const char* qm, const char* work_queue, const char* exp_queue, const char* reply,
                 const std::string& name) {
  KXHCONN h = connect(qm);
  KXHOBJ work = open(h, work_queue, KXOO_OUTPUT | KXOO_INPUT_SHARED);
  KXHOBJ exp = open(h, exp_queue, KXOO_OUTPUT | KXOO_BROWSE);
  std::printf("ready\n");
  std::fflush(stdout);
  std::string data;
  for (long i = 0;; ++i) {
    const std::string body = name + "-" + std::to_string(i);
    put_reported(h, work, body, KXRO_COA_WITH_FULL_DATA | KXRO_COD_WITH_FULL_DATA, reply,
                 KXEI_UNLIMITED);
    put_reported(h, exp, "exp:" + body, KXRO_COA_WITH_FULL_DATA | KXRO_EXPIRATION_WITH_FULL_DATA,
                 reply, 1);
    if (!get(h, work, KXGMO_NO_SYNCPOINT, 0, &data)) die("churn get", 2, KXRC_NO_MSG_AVAILABLE);
    get(h, exp, KXGMO_BROWSE_FIRST, 0, &data);
  }
}

void commit(KXHCONN h) {
  KXLONG cc, reason;
  KXCMIT(h, &cc, &reason);
  if (cc != KXCC_OK) die("commit", cc, reason);
}

void append_line(const char* file, const std::string& line) {
  int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT, 0600);
  std::string l = line + "\n";
  if (fd < 0 || write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) std::exit(4);
  close(fd);
}

bool exists(const char* path) {
  return access(path, F_OK) == 0;
}

// Connects, waiting while the queue manager is not available.
bool reconnect(const char* qm, const char* stop, KXHCONN* h) {
  for (;;) {
    KXLONG cc, reason;
    KXCONN(qm, h, &cc, &reason);
    if (cc == KXCC_OK) return true;
    if (exists(stop)) return false;
    if (reason != KXRC_Q_MGR_NOT_AVAILABLE) die("connect", cc, reason);
    usleep(50 * 1000);
  }
}

int relay(const char* qm, const char* queue, const std::string& name, const char* log,
          const char* stop) {
  KXHCONN h = 0;
  if (!reconnect(qm, stop, &h)) return 0;
  bool broken = false;
  long i = 0;
  while (!exists(stop)) {
    if (broken) {
      append_line(log, "broken");
      KXLONG cc, reason;
      KXDISC(&h, &cc, &reason);
      if (!reconnect(qm, stop, &h)) return 0;
      append_line(log, "reconnected");
      broken = false;
    }
    KXOD od;
    kx_init_od(&od);
    std::memcpy(od.ObjectName, queue, std::min(std::strlen(queue), sizeof od.ObjectName));
    KXHOBJ o = 0;
    KXLONG cc, reason;
    KXOPEN(h, &od, KXOO_OUTPUT | KXOO_INPUT_SHARED, &o, &cc, &reason);
    if (reason == KXRC_CONNECTION_BROKEN) {
      broken = true;
      continue;
    }
    if (cc != KXCC_OK) die("open", cc, reason);
    while (!broken && !exists(stop)) {
      std::string data = name + "-" + std::to_string(i++);
      KXMD md;
      kx_init_md(&md);
      KXPMO pmo;
      kx_init_pmo(&pmo);
      pmo.Options = KXPMO_SYNCPOINT;
      KXPUT(h, o, &md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &cc, &reason);
      if (reason == KXRC_CONNECTION_BROKEN) {
        broken = true;  // never committed: backed out
        break;
      }
      if (cc != KXCC_OK) die("relay put", cc, reason);
      KXCMIT(h, &cc, &reason);
      if (reason == KXRC_CONNECTION_BROKEN) {
        append_line(log, "put? " + data);
        broken = true;
        break;
      }
      if (cc != KXCC_OK) die("relay commit", cc, reason);
      append_line(log, "put " + data);
      kx_init_md(&md);
      KXGMO gmo;
      kx_init_gmo(&gmo);
      gmo.Options = KXGMO_SYNCPOINT | KXGMO_WAIT;
      gmo.WaitInterval = 1000;
      char buffer[256];
      KXLONG length = 0;
      KXGET(h, o, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
      if (reason == KXRC_CONNECTION_BROKEN) {
        broken = true;
        break;
      }
      if (reason == KXRC_NO_MSG_AVAILABLE) continue;
      if (cc != KXCC_OK) die("relay get", cc, reason);
      std::string got(buffer, static_cast<std::size_t>(length));
      KXCMIT(h, &cc, &reason);
      if (reason == KXRC_CONNECTION_BROKEN) {
        append_line(log, "got? " + got);
        broken = true;
        break;
      }
      if (cc != KXCC_OK) die("relay commit", cc, reason);
      append_line(log, "got " + got);
    }
  }
  KXLONG cc, reason;
  KXDISC(&h, &cc, &reason);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string job = argc > 1 ? argv[1] : "";
  if (job == "put" && argc == 7) {
    KXHCONN h = connect(argv[2]);
    KXHOBJ o = open(h, argv[3], KXOO_OUTPUT);
    std::printf("ready\n");
    std::fflush(stdout);
    usleep(static_cast<useconds_t>(std::atoi(argv[6])) * 1000);
    int n = std::atoi(argv[4]);
    for (int i = 0; i < n; ++i) put(h, o, argv[5] + std::to_string(i), KXPMO_NO_SYNCPOINT);
  } else if (job == "consume" && argc == 5) {
    KXHCONN h = connect(argv[2]);
    KXHOBJ o = open(h, argv[3], KXOO_INPUT_SHARED);
    std::ofstream out(argv[4]);
    std::string data;
    for (int i = 0;; ++i) {
      bool under_syncpoint = i % 2 == 1;
      if (!get(h, o, under_syncpoint ? KXGMO_SYNCPOINT : KXGMO_NO_SYNCPOINT, 20000, &data)) {
        std::fprintf(stderr, "worker: no STOP message came\n");
        return 5;
      }
      if (under_syncpoint) commit(h);
      if (data == "STOP") break;
      out << data << "\n";
    }
  } else if (job == "churn" && argc == 6) {
    KXHCONN h = connect(argv[2]);
    KXHOBJ out = open(h, argv[3], KXOO_OUTPUT);
    KXHOBJ in = open(h, argv[4], KXOO_INPUT_SHARED);
    std::string data;
    for (long batch = 0;; ++batch) {
      for (int i = 0; i < 5; ++i) {
        // Content that shows whether it arrived whole.
        std::string m = "proc " + std::to_string(getpid()) + " batch " + std::to_string(batch) +
                        " item " + std::to_string(i) + " ";
        m += std::string(200 + i * 37, static_cast<char>('a' + i));
        put(h, out, m, KXPMO_SYNCPOINT);
      }
      for (int i = 0; i < 3; ++i) {
        if (!get(h, in, KXGMO_SYNCPOINT, 0, &data)) die("churn get", 2, KXRC_NO_MSG_AVAILABLE);
      }
      commit(h);
      append_line(argv[5], std::to_string(batch));
    }
  } else if (job == "hold" && argc == 4) {
    KXHCONN h = connect(argv[2]);
    KXHOBJ in = open(h, argv[3], KXOO_INPUT_SHARED);
    std::string data;
    if (!get(h, in, KXGMO_SYNCPOINT, 5000, &data)) return 6;
    std::printf("held %s\n", data.c_str());
    std::fflush(stdout);
    for (;;) pause();
  } else if (job == "await" && argc == 5) {
    KXHCONN h = connect(argv[2]);
    KXHOBJ in = open(h, argv[3], KXOO_INPUT_SHARED);
    std::printf("waiting\n");
    std::fflush(stdout);
    KXMD md;
    kx_init_md(&md);
    KXGMO gmo;
    kx_init_gmo(&gmo);
    gmo.Options = KXGMO_WAIT | KXGMO_NO_SYNCPOINT;
    gmo.WaitInterval = std::atoi(argv[4]);
    char buffer[256];
    KXLONG length = 0, cc, reason;
    KXGET(h, in, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
    if (cc == KXCC_OK)
      std::printf("got %.*s\n", static_cast<int>(length), buffer);
    else
      std::printf("reason %d\n", static_cast<int>(reason));
  } else if (job == "hold-commit" && argc == 5) {
    KXHCONN h = connect(argv[2]);
    KXHOBJ in = open(h, argv[3], KXOO_INPUT_SHARED);
    std::string data;
    if (!get(h, in, KXGMO_SYNCPOINT, 5000, &data)) return 6;
    std::printf("held %s\n", data.c_str());
    std::fflush(stdout);
    while (!exists(argv[4])) usleep(10 * 1000);
    KXLONG cc, reason;
    KXCMIT(h, &cc, &reason);
    std::printf("commit %d\n", static_cast<int>(reason));
  } else if (job == "relay" && argc == 7) {
    return relay(argv[2], argv[3], argv[4], argv[5], argv[6]);
  } else if (job == "reported" && argc == 6) {
    KXHCONN h = connect(argv[2]);
    const bool getting = std::strcmp(argv[3], "get") == 0;
    KXHOBJ o = open(h, argv[4], getting ? KXOO_INPUT_SHARED : KXOO_OUTPUT);
    std::string data;
    if (getting) {
      get(h, o, KXGMO_NO_SYNCPOINT, 0, &data);
    } else {
      put_reported(h, o, "reported", KXRO_COA_WITH_FULL_DATA, argv[5], KXEI_UNLIMITED);
    }
    std::printf("done\n");
  } else if (job == "report-churn" && argc == 7) {
    return report_churn(argv[2], argv[3], argv[4], argv[5], argv[6]);
  } else {
    std::fprintf(stderr, "worker: bad arguments\n");
    return 2;
  }
  return 0;
}
