// The database engine against SQLite on the same records and indexes, in one run: records of
// 128 bytes with a unique case-insensitive name, an amount with the record number and a date
// with a code and the record number. Measures inserts (SQLite in WAL mode with autocommit and
// synchronous off, and in one transaction), random finds by the unique key, a full scan in
// key order, four processes inserting at once (the indexes verified afterwards) and the bytes
// on disk; then the engine's system calls per insert, per find and per scan step, counted in
// the platform's file and lock seam. Usage: bench_engine [N...] (default 100000).
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "bench/benchdb.h"
#include "tests/isam/support/isamverify.h"
#include "bench/benchio.h"

using namespace qx;
namespace fs = std::filesystem;

namespace {

// Also the divisor that shares out the rows in step 4, so main skips sizes below it. With n = 10
// each process gets 10 / 4 = 2 rows, and the rates and checks there use 8, not 10.
constexpr int PROCESSES = 4;

using qx::bench::seconds_since;

// Ends the process with status 1. In a child of in_processes that status is what makes the parent
// fail in turn.
void fail(const char* what) {
  std::fprintf(stderr, "bench_engine: %s (error %d)\n", what, error_number());
  std::exit(1);
}

// --- the system calls of the engine, counted in the platform's file and lock seam ---

struct CALLS_T {
  uint64_t reads = 0, writes = 0, locks = 0, other = 0;
  uint64_t total() const { return reads + writes + locks + other; }
};
// One set of counters for the process. Forked children add to their own copies, so step 4 leaves
// no trace here and the table of calls covers steps 1 to 3.
CALLS_T calls;
const plat::FILE_OPS_T* real_ops = nullptr;
plat::FILE_OPS_T counting_ops;

// The wrappers count before they forward, so a call that fails is counted too, and a transfer
// counts once whatever its size. They go through real_ops, which count_calls must have set first.
int c_open(const char* n, unsigned f, int* ro) { ++calls.other; return real_ops->open(n, f, ro); }
int64_t c_read_at(int h, void* b, size_t n, int64_t o) { ++calls.reads; return real_ops->read_at(h, b, n, o); }
int64_t c_write_at(int h, const void* b, size_t n, int64_t o) { ++calls.writes; return real_ops->write_at(h, b, n, o); }
int64_t c_size(int h) { ++calls.other; return real_ops->size(h); }
int c_commit(int h) { ++calls.other; return real_ops->commit(h); }
int c_close(int h) { ++calls.other; return real_ops->close(h); }
int c_lock(int h, int64_t o, int64_t l, int k, int w) { ++calls.locks; return real_ops->lock(h, o, l, k, w); }

void count_calls() {
  real_ops = &plat::linux_file_ops();
  // The whole table is copied before members are replaced, so an operation without a wrapper would
  // still reach the real one. The table is static because its address is handed over for the rest
  // of the run.
  counting_ops = *real_ops;
  counting_ops.open = c_open;
  counting_ops.read_at = c_read_at;
  counting_ops.write_at = c_write_at;
  counting_ops.size = c_size;
  counting_ops.commit = c_commit;
  counting_ops.close = c_close;
  counting_ops.lock = c_lock;
  plat::set_file_ops(&counting_ops);
}

void calls_line(const char* what, const CALLS_T& c, uint64_t n) {
  // With n = 0 the divisor becomes 1 and the plain counts are printed. Otherwise 300,000 reads
  // over 100,000 inserts show as 3.00.
  double d = n ? double(n) : 1.0;
  std::printf("  %-34s %8.2f %8.2f %8.2f %8.2f %8.2f\n", what, double(c.reads) / d, double(c.writes) / d,
              double(c.locks) / d, double(c.other) / d, double(c.total()) / d);
}

// --- the engine ---

void engine_create(long n) {
  // Everything is closed before the files are deleted, since a file removed while open would live
  // on behind its descriptor. Names that do not exist are no error for fs::remove, so the first
  // run passes here as well.
  db_close_all();
  filelist_close();
  for (const char* f : {"BENCH.DAT", "BENCH.K1", "BENCH.K2", "BENCH.K3", "BENCH.HDR", "bench.dat",
                        "bench.k1", "bench.k2", "bench.k3", "bench.hdr", "bench.tag", "bench.fd"})
    fs::remove(f);
  // Both streams are temporaries, closed at the end of their statements, so the definition and the
  // file list are written out before create_file_from_def runs.
  std::ofstream("BENCH.DEF", std::ios::binary) << listing(n + 16, false);
  std::ofstream("filelist.cfg", std::ios::binary) << std::string(2 * 128, '\0');
  if (!create_file_from_def(0, "BENCH", "", false)) fail("create");
}

void engine_open() {
  if (db_open(1, 1, 8, 8) != 0) fail("open");
}

// Inserts rows from up to but not including to. The total n goes to row() unchanged even when a
// process inserts only a part, so engine_finds, called with the same n, can rebuild the same
// names.
void engine_insert(uint64_t from, uint64_t to, uint64_t n) {
  uint8_t num[12];
  for (uint64_t i = from; i < to; ++i) {
    ROW_T r = row(i, n);
    db_clear(1);
    put_field_string(1, 1, r.name);
    number_from_long(r.amount, num);
    put_field_number(1, 2, num);
    // num is used twice: the amount must have been put into its field before the day overwrites
    // the buffer.
    number_from_long(r.day, num);
    put_field_number(1, 3, num);
    put_field_string(1, 4, r.code);
    put_field_string(1, 5, FILLER);
    if (!db_save(1)) fail("save");
  }
}

// Clears the record, fills in the key field alone and asks for an equal match. A number that
// occurs twice in which counts twice, so the result can be compared with which.size().
uint64_t engine_finds(const std::vector<uint64_t>& which, uint64_t n) {
  uint64_t found = 0;
  for (uint64_t i : which) {
    ROW_T r = row(i, n);
    db_clear(1);
    put_field_string(1, 1, r.name);
    if (db_find(1, 1, FIND_EQ)) ++found;
    // Runs after hits and misses alike, so an error left by one find is not carried into the next.
    clear_error();
  }
  return found;
}

uint64_t engine_scan() {
  uint64_t count = 0;
  char name[32];
  // The scan starts from a cleared record, and each FIND_GT continues from the record the previous
  // one found. Clearing inside the loop would start it over.
  db_clear(1);
  while (db_find(1, 1, FIND_GT)) {
    get_field_text(1, 1, name, sizeof name);
    ++count;
  }
  // The loop ends on the first find that fails, whatever the reason, so run() compares the count
  // with n to tell a full scan from one cut short.
  clear_error();
  return count;
}

// The data file, its header copy and its index files.
uint64_t engine_bytes() {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(".")) {
    std::string name = e.path().filename().string();
    // Names are compared in lower case because the files may exist in either case. The cast is
    // needed as tolower is undefined for negative char values.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* f : {"bench.dat", "bench.hdr", "bench.k1", "bench.k2", "bench.k3"})
      if (name == f) total += e.file_size();
  }
  return total;
}

// Callback for the index verifier: makes recno current, reads it into the file block and copies it
// from there. buffer must hold fcb_record_length(f) bytes. On a failed read only problem is set;
// buffer and live stay as they were.
bool engine_record_reader(FCB_T* f, int32_t recno, uint8_t* buffer, bool* live, std::string* problem) {
  fcb_set_current_record(f, recno);
  if (!read_record(f)) {
    *problem = "record " + std::to_string(recno) + " unreadable";
    clear_error();
    return false;
  }
  std::memcpy(buffer, f->record, size_t(fcb_record_length(f)));
  *live = record_status_of(f) >= RS_CHANGED;
  return true;
}

// --- SQLite ---

sqlite3* sqlite_open(const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path, &db) != SQLITE_OK) fail("sqlite open");
  sqlite3_busy_timeout(db, 60000);
  // WAL mode is stored in the database file, but synchronous belongs to the connection, so each
  // process has to set it again on opening.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  return db;
}

sqlite3* sqlite_create(const char* path) {
  // The side files go too, because SQLite would take a leftover -wal for part of the new database.
  for (std::string suffix : {"", "-wal", "-shm"}) fs::remove(std::string(path) + suffix);
  sqlite3* db = sqlite_open(path);
  // NOCASE on the column carries over to its index, to name = ? and to ORDER BY name, so finds and
  // scan can both use t_name.
  const char* schema =
      "CREATE TABLE t(name TEXT NOT NULL COLLATE NOCASE, amount INTEGER, day INTEGER, code TEXT,"
      " filler TEXT);"
      "CREATE UNIQUE INDEX t_name ON t(name);"
      "CREATE INDEX t_amount ON t(amount);"
      "CREATE INDEX t_day ON t(day, code);";
  if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) fail("sqlite schema");
  return db;
}

// Prepares once and runs the statement for each row through the two-argument overload. It opens no
// transaction: each row commits by itself unless the caller has sent BEGIN.
void sqlite_insert(sqlite3* db, uint64_t from, uint64_t to, uint64_t n) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &st, nullptr);
  for (uint64_t i = from; i < to; ++i) {
    if (!sqlite_insert(st, row(i, n))) fail("sqlite insert");
  }
  sqlite3_finalize(st);
}

uint64_t sqlite_finds(sqlite3* db, const std::vector<uint64_t>& which, uint64_t n) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, name, amount, day, code, filler FROM t WHERE name = ?", -1, &st,
                     nullptr);
  uint64_t found = 0;
  for (uint64_t i : which) {
    ROW_T r = row(i, n);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so r must live until the reset
    // at the end of the pass.
    sqlite3_bind_text(st, 1, r.name, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) {
      // Columns count from 0, so this is filler, the last one; asking for it makes SQLite decode
      // the row to its end.
      sqlite3_column_text(st, 5);
      ++found;
    }
    // Without the reset the next bind would be refused, as the statement would still be in
    // progress.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return found;
}

uint64_t sqlite_scan(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, name, amount, day, code, filler FROM t ORDER BY name", -1, &st,
                     nullptr);
  uint64_t count = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sqlite3_column_text(st, 1);
    ++count;
  }
  sqlite3_finalize(st);
  return count;
}

uint64_t sqlite_bytes(sqlite3* db, const char* path) {
  // Moves the log into the main file and cuts the log to zero length, so pages are not counted in
  // both. It needs the connection, so run() closes db only afterwards.
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
  uint64_t total = 0;
  for (std::string suffix : {"", "-wal"})
    if (fs::exists(std::string(path) + suffix)) total += fs::file_size(std::string(path) + suffix);
  return total;
}

std::string sqlite_check(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  // The text belongs to the statement, so it is copied into r before the finalize. A sound
  // database answers with the single row "ok".
  std::string r = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "?";
  sqlite3_finalize(st);
  return r;
}

// Runs `work(k)` in PROCESSES children at once; the seconds until all are done.
template <class F>
double in_processes(F work) {
  auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> kids;
  for (int k = 0; k < PROCESSES; ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      work(k);
      // _exit skips the flushing of stdio, so report lines still buffered from the parent are not
      // printed again by each child.
      _exit(0);
    }
    kids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : kids) {
    int status = 0;
    // Waits in every pass, even after a failure, so no child is still inserting when the parent
    // gives up.
    waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (!ok) fail("a child process failed");
  return seconds_since(start);
}

void line(const char* what, double engine, double sqlite, const char* unit) {
  std::printf("  %-34s %14.0f %14.0f  %8.2f   %s\n", what, engine, sqlite, sqlite > 0 ? engine / sqlite : 0.0,
              unit);
}

void run(uint64_t n) {
  std::printf("\nN = %llu records of 128 bytes, 3 indexes (engine multi-user; SQLite WAL, synchronous=OFF)\n",
              static_cast<unsigned long long>(n));
  std::printf("  %-34s %14s %14s  %8s\n", "", "engine", "SQLite", "ratio");

  // 1. Inserts one at a time.
  engine_create(long(n));
  engine_open();
  auto t = std::chrono::steady_clock::now();
  // Zeroed after creating and opening, so only the inserts are counted; the copy taken below keeps
  // them when the next step zeroes again.
  calls = CALLS_T{};
  engine_insert(0, n, n);
  double e_insert = double(n) / seconds_since(t);
  const CALLS_T insert_calls = calls;
  sqlite3* db = sqlite_create("bench.sqlite");
  t = std::chrono::steady_clock::now();
  sqlite_insert(db, 0, n, n);
  double s_insert = double(n) / seconds_since(t);
  // A second database for the single transaction, whose COMMIT is inside the timed span. The first
  // one stays open for the finds, the scan and the size.
  sqlite3* db1 = sqlite_create("bench1.sqlite");
  t = std::chrono::steady_clock::now();
  sqlite3_exec(db1, "BEGIN", nullptr, nullptr, nullptr);
  sqlite_insert(db1, 0, n, n);
  sqlite3_exec(db1, "COMMIT", nullptr, nullptr, nullptr);
  double s_insert_tx = double(n) / seconds_since(t);
  sqlite3_close(db1);
  line("inserts/s (SQLite autocommit)", e_insert, s_insert, "records/s");
  line("inserts/s (SQLite one transaction)", e_insert, s_insert_tx, "records/s");

  // 2. Random finds by the unique key.
  std::mt19937_64 rng(7);
  // At most 200,000 finds: n = 1,000 gives 1,000, n = 300,000 gives 200,000. The fixed seed
  // repeats the same choice in each run, and each number is below n, so a miss is an error.
  std::vector<uint64_t> which(n < 200000 ? n : 200000);
  for (uint64_t& w : which) w = rng() % n;
  t = std::chrono::steady_clock::now();
  calls = CALLS_T{};
  uint64_t e_found = engine_finds(which, n);
  double e_find = double(which.size()) / seconds_since(t);
  const CALLS_T find_calls = calls;
  t = std::chrono::steady_clock::now();
  uint64_t s_found = sqlite_finds(db, which, n);
  double s_find = double(which.size()) / seconds_since(t);
  if (e_found != which.size() || s_found != which.size()) fail("a find missed");
  line("random finds/s by the unique key", e_find, s_find, "finds/s");

  // 3. Full scan in key order.
  t = std::chrono::steady_clock::now();
  calls = CALLS_T{};
  uint64_t e_count = engine_scan();
  double e_scan = double(e_count) / seconds_since(t);
  const CALLS_T scan_calls = calls;
  t = std::chrono::steady_clock::now();
  uint64_t s_count = sqlite_scan(db);
  double s_scan = double(s_count) / seconds_since(t);
  if (e_count != n || s_count != n) fail("a scan missed records");
  line("scan in key order", e_scan, s_scan, "records/s");

  // Bytes on disk after the single-process load.
  db_close_all();
  uint64_t e_bytes = engine_bytes();
  uint64_t s_bytes = sqlite_bytes(db, "bench.sqlite");
  sqlite3_close(db);

  // 4. Four processes inserting at once.
  engine_create(long(n));
  // The parent closes its files before forking, because inherited descriptors would share one file
  // position. Each child sets up its own pool and file table and opens the file itself.
  filelist_close();
  uint64_t part = n / PROCESSES;
  double e_secs = in_processes([&](int k) {
    file_pool_init();
    file_table_clear();
    engine_open();
    // The ranges do not overlap, as the names must be unique: with n = 100,000, child 1 inserts
    // 25,000 up to 49,999.
    engine_insert(uint64_t(k) * part, uint64_t(k + 1) * part, n);
    db_close_all();
  });
  engine_open();
  std::string problem = test::verify_file_indexes(1, engine_record_reader);
  uint64_t e_in_use = fcb_u32(open_file_block(1), H_IN_USE);
  db_close_all();
  // Only lays down the schema and closes again, since an SQLite connection must not be carried
  // across a fork.
  sqlite3_close(sqlite_create("bench4.sqlite"));
  double s_secs = in_processes([&](int k) {
    sqlite3* d = sqlite_open("bench4.sqlite");
    sqlite_insert(d, uint64_t(k) * part, uint64_t(k + 1) * part, n);
    sqlite3_close(d);
  });
  sqlite3* d4 = sqlite_open("bench4.sqlite");
  std::string s_check = sqlite_check(d4);
  sqlite3_close(d4);
  line("4 processes: total inserts/s", double(part * PROCESSES) / e_secs, double(part * PROCESSES) / s_secs,
       "records/s");
  // Two conditions must hold: the verifier reports nothing and the header's count of records in
  // use equals the rows inserted. If only the count is off, no detail line follows.
  std::printf("  %-34s %14s %14s\n", "  afterwards", problem.empty() && e_in_use == part * PROCESSES
                                                       ? "verifier clean" : "VERIFIER FAULT",
              s_check.c_str());
  if (!problem.empty()) std::printf("    %s\n", problem.c_str());
  line("bytes on disk (after step 1)", double(e_bytes), double(s_bytes), "bytes");
  std::printf("\n  system calls of the engine, multi-user     reads   writes    locks    other    total\n");
  calls_line("per insert", insert_calls, n);
  calls_line("per random find", find_calls, which.size());
  calls_line("per scan step", scan_calls, e_count);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint64_t> sizes;
  // An argument that is not a number becomes 0 and is skipped below like any size under PROCESSES.
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes.push_back(100000);
  fs::path dir = fs::temp_directory_path() / ("qx-bench-engine-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The engine's and SQLite's files have relative names, so this puts them all in the scratch
  // directory, for the forked children too. The process id in its name keeps simultaneous runs
  // apart.
  fs::current_path(dir);
  // Installed before engine_start, so the engine has the counting table from its start.
  count_calls();
  engine_start();
  std::printf("The engine against SQLite %s (ratio = engine / SQLite; above 1 the engine is faster,\n"
              "for bytes on disk above 1 it needs more)\n", sqlite3_libversion());
  for (uint64_t n : sizes)
    if (n >= PROCESSES) run(n);
  // Steps out of the scratch directory before deleting it, so the process is not left in a
  // directory that no longer exists.
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
