// package_bench: what the package adds to putting and getting a small
// message from a REXX script.
//
// Three figures are measured in one run, each over the same number of
// put-then-get rounds on a scratch embedded queue manager:
//   package  a REXX loop calling ZOLKAPUT and ZOLKAGET;
//   bare     the same REXX loop calling two bare external functions that
//            make exactly as many variable-pool requests as ZOLKAPUT and
//            ZOLKAGET do (counted in this run) and nothing else;
//   engine   the same puts and gets made directly through the client calls.
// The floor of the package's work is bare + engine; the report gives
// package / floor.  The whole round trip, a put and a get of 100 bytes
// from a REXX script, is also set against the least it can cost: bare +
// bare SQLite doing the same insert and delete on a store of the same
// layout (sqlite_round_trip_rate), which shows what the engine and the
// package add together.  Run: package_bench [rounds]
#define INCL_RXSHV
#define INCL_RXFUNC
#include <dlfcn.h>
#include <rexxsaa.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/names.h"
#include "kxic.h"
#include "sqlite_baseline.h"

namespace {

std::atomic<unsigned long> pool_requests{0};
using PoolFunction = APIRET(APIENTRY*)(PSHVBLOCK);

unsigned long put_requests = 0;
unsigned long get_requests = 0;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

APIRET answer(PRXSTRING result, const char* text) {
  size_t length = std::strlen(text);
  std::memcpy(result->strptr, text, length);
  result->strlength = length;
  return 0;
}

// COUNTED(): the number of variable-pool requests made so far.
APIRET APIENTRY counted(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  char text[32];
  std::snprintf(text, sizeof text, "%lu", pool_requests.load());
  return answer(result, text);
}

// Makes `count` requests: fetches of the trace switch and of a stem
// variable, and sets of a stem variable, in turn.
void bare_requests(unsigned long count) {
  char buffer[600];
  char name_fetch[] = "ZOLKATRACE";
  char name_stem[] = "BARE.FIELD";
  char value[] = "4294967295";
  for (unsigned long i = 0; i < count; ++i) {
    SHVBLOCK block;
    std::memset(&block, 0, sizeof block);
    if (i % 3 == 2) {
      block.shvcode = RXSHV_SYSET;
      block.shvname.strptr = name_stem;
      block.shvname.strlength = sizeof name_stem - 1;
      block.shvvalue.strptr = value;
      block.shvvalue.strlength = sizeof value - 1;
    } else {
      block.shvcode = RXSHV_SYFET;
      char* name = i % 3 == 0 ? name_fetch : name_stem;
      block.shvname.strptr = name;
      block.shvname.strlength = std::strlen(name);
      block.shvvalue.strptr = buffer;
      block.shvvalue.strlength = sizeof buffer;
      block.shvvaluelen = sizeof buffer;
    }
    block.shvnamelen = block.shvname.strlength;
    RexxVariablePool(&block);
  }
}

APIRET APIENTRY bare_put(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  bare_requests(put_requests);
  return answer(result, "0 0 0 BAREPUT OK");
}

APIRET APIENTRY bare_get(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  bare_requests(get_requests);
  return answer(result, "0 0 0 BAREGET OK");
}

// Runs REXX source; returns its result string.
std::string run_rexx(const std::string& source) {
  std::string text = source;
  RXSTRING instore[2] = {{text.size(), text.data()}, {0, nullptr}};
  RXSTRING result = {0, nullptr};
  SHORT rc = 0;
  long start_rc =
      RexxStart(0, nullptr, "bench.rexx", instore, "SYSTEM", RXCOMMAND, nullptr, &rc, &result);
  std::string out = result.strptr ? std::string(result.strptr, result.strlength) : "";
  if (result.strptr) RexxFreeMemory(result.strptr);
  if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
  if (start_rc != 0) {
    std::fprintf(stderr, "package_bench: script failed (%ld): %s\n", start_rc, out.c_str());
    std::exit(1);
  }
  return out;
}

int run_kxqm(const char* a, const char* b, const char* c) {
  pid_t child = fork();
  if (child == 0) {
    execl(ZOLKA_KXQM_PATH, "kxqm", a, b, c, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* kSetup =
    "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
    "call ZOLKAINIT\n"
    "call ZOLKACONN 'BENCH.QM'\n"
    "call ZOLKAOPEN 'BENCH.Q', KXOO_OUTPUT + KXOO_INPUT_SHARED, 'H', 'OD.'\n"
    "M.1 = copies('m', 100); M.0 = 100\n"
    "PMO.OPT = KXPMO_NO_SYNCPOINT; GMO.OPT = KXGMO_NO_SYNCPOINT\n";

double time_engine(int rounds) {
  KXHCONN hconn = 0;
  KXHOBJ hobj = 0;
  KXLONG cc = 0;
  KXLONG reason = 0;
  KXCONN("BENCH.QM", &hconn, &cc, &reason);
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "BENCH.Q", 7);
  KXOPEN(hconn, &od, KXOO_OUTPUT + KXOO_INPUT_SHARED, &hobj, &cc, &reason);
  if (cc != KXCC_OK) {
    std::fprintf(stderr, "package_bench: open failed %d\n", reason);
    std::exit(1);
  }
  char data[100];
  std::memset(data, 'm', sizeof data);
  char buffer[200];
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    KXMD md;
    KXPMO pmo;
    kx_init_md(&md);
    kx_init_pmo(&pmo);
    pmo.Options = KXPMO_NO_SYNCPOINT;
    KXPUT(hconn, hobj, &md, &pmo, sizeof data, data, &cc, &reason);
    KXMD gmd;
    KXGMO gmo;
    kx_init_md(&gmd);
    kx_init_gmo(&gmo);
    gmo.Options = KXGMO_NO_SYNCPOINT;
    KXLONG length = 0;
    KXGET(hconn, hobj, &gmd, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
    if (cc != KXCC_OK) {
      std::fprintf(stderr, "package_bench: get failed %d\n", reason);
      std::exit(1);
    }
  }
  double elapsed = seconds_since(start);
  KXCLOSE(hconn, &hobj, KXCO_NONE, &cc, &reason);
  KXDISC(&hconn, &cc, &reason);
  return elapsed;
}

}  // namespace

// Every variable-pool request of the process passes through here, so the
// package's own requests can be counted.
extern "C" APIRET APIENTRY RexxVariablePool(PSHVBLOCK request) {
  static PoolFunction real = reinterpret_cast<PoolFunction>(dlsym(RTLD_NEXT, "RexxVariablePool"));
  pool_requests.fetch_add(1, std::memory_order_relaxed);
  return real(request);
}

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
  char home_pattern[] = "/tmp/zolka-bench-XXXXXX";
  const char* home = mkdtemp(home_pattern);
  setenv("KXQM_HOME", home, 1);
  if (run_kxqm("create", "BENCH.QM", nullptr) != 0 ||
      run_kxqm("define", "BENCH.QM", "BENCH.Q") != 0 ||
      run_kxqm("create", "BASELINE.QM", nullptr) != 0 ||
      run_kxqm("define", "BASELINE.QM", "BENCH.Q") != 0) {
    std::fprintf(stderr, "package_bench: cannot create the queue manager\n");
    return 1;
  }
  RexxRegisterFunctionExe("COUNTED", counted);
  RexxRegisterFunctionExe("BAREPUT", bare_put);
  RexxRegisterFunctionExe("BAREGET", bare_get);

  // How many requests one put and one get make.
  std::string counts = run_rexx(std::string(kSetup) +
                                "c0 = COUNTED()\n"
                                "call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
                                "c1 = COUNTED()\n"
                                "G.0 = 200\n"
                                "call ZOLKAGET H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
                                "c2 = COUNTED()\n"
                                "call ZOLKADISC\n"
                                "return (c1 - c0) (c2 - c1)\n");
  std::sscanf(counts.c_str(), "%lu %lu", &put_requests, &get_requests);

  const std::string loop_head = "do i = 1 to " + std::to_string(rounds) + "\n";
  const std::string package_loop = std::string(kSetup) + "t = time('R')\n" + loop_head +
                                   "  call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
                                   "  G.0 = 200\n"
                                   "  call ZOLKAGET H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
                                   "end\n"
                                   "t = time('E')\ncall ZOLKADISC\nreturn t\n";
  const std::string bare_loop = std::string(kSetup) + "t = time('R')\n" + loop_head +
                                "  call BAREPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
                                "  G.0 = 200\n"
                                "  call BAREGET H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
                                "end\n"
                                "t = time('E')\ncall ZOLKADISC\nreturn t\n";

  run_rexx(package_loop);  // warm-up
  const double package_seconds = std::atof(run_rexx(package_loop).c_str());
  const double bare_seconds = std::atof(run_rexx(bare_loop).c_str());
  const double engine_seconds = time_engine(rounds);
  const double floor_seconds = bare_seconds + engine_seconds;
  const double sqlite_seconds =
      rounds / kxqm::bench::sqlite_round_trip_rate(
                   kxqm::qmgr_path(home, "BASELINE.QM") + "/store.db", rounds);

  std::printf("rounds of put-then-get, 100-byte non-persistent messages: %d\n", rounds);
  std::printf("variable-pool requests per ZOLKAPUT %lu, per ZOLKAGET %lu\n", put_requests,
              get_requests);
  std::printf("%-8s %10s %14s\n", "path", "seconds", "us per round");
  std::printf("%-8s %10.3f %14.1f\n", "package", package_seconds, package_seconds * 1e6 / rounds);
  std::printf("%-8s %10.3f %14.1f\n", "bare", bare_seconds, bare_seconds * 1e6 / rounds);
  std::printf("%-8s %10.3f %14.1f\n", "engine", engine_seconds, engine_seconds * 1e6 / rounds);
  std::printf("%-8s %10.3f %14.1f\n", "sqlite", sqlite_seconds, sqlite_seconds * 1e6 / rounds);
  std::printf("package / (bare + engine) = %.2f\n", package_seconds / floor_seconds);
  std::printf("round trip: package / (bare + sqlite) = %.2f\n",
              package_seconds / (bare_seconds + sqlite_seconds));
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
