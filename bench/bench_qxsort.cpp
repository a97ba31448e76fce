// QXSORT's index rebuild against its nearest peers in one run: the real qxsort rebuilding the
// three indexes of bench_engine's records (128 bytes, loaded past batch indexes) as a child
// process, SQLite's three CREATE INDEX on the same rows (the name COLLATE NOCASE), and
// LC_ALL=C sort(1) of the same keys as fixed-width lines. Prints seconds, records per second,
// the ratios, the index bytes and QXSORT's peak resident memory (from wait4, beside the peak of
// a child that only runs true(1), the figure's floor).
// Usage: bench_qxsort [N...] (default 100000).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchdb.h"
#include "lib/bcdnum.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "tests/isam/support/isamverify.h"
#include "bench/benchio.h"

using namespace qx;
namespace fs = std::filesystem;

namespace {

using qx::bench::seconds_since;

void fail(const char* what) {
  std::fprintf(stderr, "bench_qxsort: %s (error %d)\n", what, error_number());
  std::exit(1);
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The records, saved past the batch indexes (no keys are stored).
void load_records(uint64_t n) {
  db_close_all();
  filelist_close();
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().rfind("BENCH", 0) == 0 || e.path().filename().string().rfind("bench", 0) == 0)
      fs::remove(e.path());
  std::ofstream("BENCH.DEF", std::ios::binary) << listing(long(n) + 16, true);
  std::ofstream("filelist.cfg", std::ios::binary) << std::string(2 * 128, '\0');
  if (!create_file_from_def(0, "BENCH", "", false)) fail("create");
  if (db_open(1, 1, 8, 8) != 0) fail("open");
  uint8_t num[12];
  for (uint64_t i = 0; i < n; ++i) {
    ROW_T r = row(i, n);
    db_clear(1);
    put_field_string(1, 1, r.name);
    number_from_long(r.amount, num);
    put_field_number(1, 2, num);
    number_from_long(r.day, num);
    put_field_number(1, 3, num);
    put_field_string(1, 4, r.code);
    put_field_string(1, 5, FILLER);
    if (!db_save(1)) fail("save");
  }
  db_close_all();
  filelist_close();
}

struct CHILD_T {
  double seconds = 0;
  long peak_kb = 0;
  int code = -1;
};

// Runs argv as a child with no terminal; its time and, from wait4, its peak resident memory.
CHILD_T run_child(const std::vector<std::string>& argv, bool c_locale) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  CHILD_T c;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (c_locale) setenv("LC_ALL", "C", 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  c.seconds = seconds_since(start);
  c.peak_kb = ru.ru_maxrss;
  c.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

// The three keys of every record as fixed-width lines, one file per index.
void write_key_lines(uint64_t n) {
  std::ofstream k1("keys1.txt"), k2("keys2.txt"), k3("keys3.txt");
  char line[96];
  for (uint64_t i = 0; i < n; ++i) {
    ROW_T r = row(i, n);
    std::string name = r.name;
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    std::snprintf(line, sizeof line, "%-30s\n", name.c_str());
    k1 << line;
    std::snprintf(line, sizeof line, "%012d%08llu\n", r.amount, static_cast<unsigned long long>(i + 1));
    k2 << line;
    std::snprintf(line, sizeof line, "%07d%-10s%08llu\n", r.day, r.code, static_cast<unsigned long long>(i + 1));
    k3 << line;
  }
}

int64_t sqlite_pages(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr);
  int64_t pages = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  return pages;
}

// SQLite's rows in one transaction, then its three indexes: the seconds they take and the
// bytes they add.
double sqlite_indexes(uint64_t n, int64_t* index_bytes) {
  for (const char* f : {"bench.sqlite", "bench.sqlite-wal", "bench.sqlite-shm"}) fs::remove(f);
  sqlite3* db = nullptr;
  if (sqlite3_open("bench.sqlite", &db) != SQLITE_OK) fail("sqlite open");
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE t(name TEXT NOT NULL, amount INTEGER, day INTEGER, code TEXT, filler TEXT);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &st, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (uint64_t i = 0; i < n; ++i) {
    if (!sqlite_insert(st, row(i, n))) fail("sqlite insert");
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  int64_t before = sqlite_pages(db);
  auto start = std::chrono::steady_clock::now();
  sqlite3_exec(db,
               "CREATE UNIQUE INDEX t_name ON t(name COLLATE NOCASE);"
               "CREATE INDEX t_amount ON t(amount);"
               "CREATE INDEX t_day ON t(day, code);",
               nullptr, nullptr, nullptr);
  double seconds = seconds_since(start);
  sqlite3_stmt* ps = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &ps, nullptr);
  int64_t page = sqlite3_step(ps) == SQLITE_ROW ? sqlite3_column_int64(ps, 0) : 4096;
  sqlite3_finalize(ps);
  *index_bytes = (sqlite_pages(db) - before) * page;
  sqlite3_close(db);
  return seconds;
}

void run(uint64_t n) {
  // The records are loaded by a child, so that this process stays small: wait4's peak for a
  // child includes what the child was before its exec (a copy of this process).
  std::fflush(stdout);
  pid_t loader = fork();
  if (loader == 0) {
    load_records(n);
    _exit(0);
  }
  int loaded = 0;
  waitpid(loader, &loaded, 0);
  if (!WIFEXITED(loaded) || WEXITSTATUS(loaded) != 0) fail("the records were not loaded");
  const CHILD_T baseline = run_child({"true"}, false);
  // QXSORT: a full rebuild of the three indexes, as QXMAINT starts it.
  CHILD_T q = run_child({std::string(QX_BIN_DIR) + "/qxsort", "-c", "-q", "1"}, false);
  std::string log = slurp("QXSORT.LOG");
  if (q.code != 0 || log.find("ENDSORTLOG") == std::string::npos) fail("qxsort did not finish");
  int64_t q_bytes = 0;
  bool sound = true;
  for (const char* k : {"BENCH.K1", "BENCH.K2", "BENCH.K3"}) {
    std::string bytes = slurp(k);
    q_bytes += int64_t(bytes.size());
    test::INDEX_WALK_T w = test::walk_index_bytes(bytes);
    sound = sound && w.ok && w.entries.size() == n;
  }
  int64_t s_bytes = 0;
  double s_seconds = sqlite_indexes(n, &s_bytes);
  write_key_lines(n);
  double t_seconds = 0;
  for (const char* k : {"keys1.txt", "keys2.txt", "keys3.txt"}) {
    CHILD_T c = run_child({"sort", "-o", std::string(k) + ".sorted", k}, true);
    if (c.code != 0) fail("sort(1) failed");
    t_seconds += c.seconds;
  }
  std::printf("\nN = %llu records of 128 bytes, 3 indexes rebuilt%s\n", static_cast<unsigned long long>(n),
              sound ? "" : "  (QXSORT'S INDEXES DID NOT WALK CLEAN)");
  std::printf("  %-24s %12s %12s %12s\n", "", "QXSORT", "SQLite", "sort(1)");
  std::printf("  %-24s %12.3f %12.3f %12.3f\n", "seconds", q.seconds, s_seconds, t_seconds);
  std::printf("  %-24s %12.0f %12.0f %12.0f\n", "records/s", double(n) / q.seconds, double(n) / s_seconds,
              double(n) / t_seconds);
  std::printf("  %-24s %12s %12.2f %12.2f\n", "ratio (peer / QXSORT s)", "", s_seconds / q.seconds,
              t_seconds / q.seconds);
  std::printf("  %-24s %12lld %12lld %12s\n", "index bytes", static_cast<long long>(q_bytes),
              static_cast<long long>(s_bytes), "");
  std::printf("  %-24s %12ld KB   (a child that runs true(1): %ld KB)\n", "QXSORT peak memory",
              q.peak_kb, baseline.peak_kb);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes.push_back(100000);
  fs::path dir = fs::temp_directory_path() / ("qx-bench-qxsort-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
    fs::copy_file(fs::path(QX_DEMO_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
  fs::current_path(dir);
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  engine_start();
  std::printf("QXSORT's index rebuild against SQLite %s CREATE INDEX and LC_ALL=C sort(1)\n"
              "(ratio = the peer's seconds / QXSORT's; above 1 QXSORT is faster)\n", sqlite3_libversion());
  std::fflush(stdout);
  // Each size in a fresh process: the earlier sizes' memory must not count in QXSORT's peak.
  for (uint64_t n : sizes) {
    if (n == 0) continue;
    pid_t pid = fork();
    if (pid == 0) {
      run(n);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
