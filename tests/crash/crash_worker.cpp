// crash_worker: puts and gets persistent messages under units of work for
// ever, keeping a journal of what it commits, until it is killed.
//
// Usage: crash_worker QMGR QUEUE JOURNAL FIRST_UNIT
// Unit k puts three messages "k.1", "k.2", "k.3" and gets up to two, all
// under syncpoint.  Before the commit it appends "BEGIN k puts... gets..."
// to the journal, after it "COMMIT k".  Writes to the journal are plain
// write() calls: the page cache keeps them when the process is killed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kxic.h"

namespace {

void journal(int fd, const std::string& line) {
  std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int fd = open(argv[3], O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (fd < 0) return 2;
  KXHCONN hconn = 0;
  KXLONG cc = 0;
  KXLONG reason = 0;
  KXCONN(argv[1], &hconn, &cc, &reason);
  if (cc != KXCC_OK) return 4;
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, argv[2], std::min(std::strlen(argv[2]), sizeof od.ObjectName));
  KXHOBJ hobj = 0;
  KXOPEN(hconn, &od, KXOO_OUTPUT + KXOO_INPUT_SHARED, &hobj, &cc, &reason);
  if (cc != KXCC_OK) return 5;

  for (long unit = std::atol(argv[4]);; ++unit) {
    std::string puts;
    std::string gets;
    for (int i = 1; i <= 3; ++i) {
      const std::string data = std::to_string(unit) + "." + std::to_string(i);
      KXMD md;
      KXPMO pmo;
      kx_init_md(&md);
      kx_init_pmo(&pmo);
      md.Persistence = KXPER_PERSISTENT;
      pmo.Options = KXPMO_SYNCPOINT;
      KXPUT(hconn, hobj, &md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &cc, &reason);
      if (cc != KXCC_OK) return 6;
      puts += " " + data;
    }
    for (int i = 0; i < 2; ++i) {
      KXMD md;
      KXGMO gmo;
      kx_init_md(&md);
      kx_init_gmo(&gmo);
      gmo.Options = KXGMO_SYNCPOINT;
      char buffer[64];
      KXLONG length = 0;
      KXGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
      if (cc != KXCC_OK) {
        if (reason == KXRC_NO_MSG_AVAILABLE) break;
        return 7;
      }
      gets += " " + std::string(buffer, static_cast<size_t>(length));
    }
    journal(fd, "BEGIN " + std::to_string(unit) + " puts" + puts + " gets" + gets);
    KXCMIT(hconn, &cc, &reason);
    if (cc != KXCC_OK) return 8;
    journal(fd, "COMMIT " + std::to_string(unit));
  }
}
