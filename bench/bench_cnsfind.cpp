// The constrained find against SQLite on the same records, in one run: bench_engine's records
// of 128 bytes with a case-sensitive name index of their own, 1 % of the names beginning "SM".
// (1) A begins-with "SM" scan through every match (mode GE, the index chosen by the optimiser)
// against a prepared SELECT name, amount ... WHERE name LIKE 'SM%' with case_sensitive_like on
// (its plan printed); (2) 10,000 random three-letter prefixes, the first match of each, with a
// new constraint each time (optimised and compiled) against the same SELECT with LIMIT 1.
// Warm, one run each; prints matches per second, the ratios and the records the engine read
// per match. Usage: bench_cnsfind [N...] (default 100000 and 1000000).
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/constrn2.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/start.h"
#include "bench/benchio.h"

using namespace qx;
namespace fs = std::filesystem;

namespace {

// The warm-up in run uses the first 100 prefixes, so this must not drop below 100.
constexpr int PREFIX_QUERIES = 10000;

using qx::bench::seconds_since;

// Ends the process, so callers carry on as if the step had succeeded. The number printed is the
// engine's error number, also when the failed step was an SQLite one.
void fail(const char* what) {
  std::fprintf(stderr, "bench_cnsfind: %s (error %d)\n", what, error_number());
  std::exit(1);
}

// --- reads of the data file, counted under the Linux file table ---

const plat::FILE_OPS_T* real_ops = nullptr;
// Kept at namespace scope because set_file_ops receives its address, which must stay valid while
// the engine does file work.
plat::FILE_OPS_T counting_ops;
// Handles currently open on .dat files; reads through other handles, such as those of index files,
// are passed on uncounted.
std::set<int> data_handles;
// Runs on for the whole process and is not reset; run takes a copy before a measurement and
// subtracts it afterwards.
uint64_t data_reads = 0;

int counted_open(const char* name, unsigned flags, int* read_only) {
  int h = real_ops->open(name, flags, read_only);
  std::string n = name;
  // The name is lowered first, so BENCHC.DAT and benchc.dat are both recognised. A failed open has
  // a negative handle and is not recorded.
  for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (h >= 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0) data_handles.insert(h);
  return h;
}

int64_t counted_read(int handle, void* buffer, size_t count, int64_t offset) {
  // Adds one per call whatever the byte count, so the printed "records read" are read calls on the
  // data file.
  if (data_handles.count(handle)) ++data_reads;
  return real_ops->read_at(handle, buffer, count, offset);
}

int counted_close(int handle) {
  // Forgetting the handle here keeps a later file that gets the same number from being counted as
  // data.
  data_handles.erase(handle);
  return real_ops->close(handle);
}

void count_data_reads() {
  // real_ops must be set first: the table is copied from it and the three counting functions
  // forward to it. Operations that are not replaced go straight to the Linux functions.
  real_ops = &plat::linux_file_ops();
  counting_ops = *real_ops;
  counting_ops.open = counted_open;
  counting_ops.read_at = counted_read;
  counting_ops.close = counted_close;
  plat::set_file_ops(&counting_ops);
}

// --- the records ---

struct ROW_T {
  // Holds the 30 characters of the NAME field and a terminator. The names built by row take 24:
  // three letters, a space and 20 digits.
  char name[31];
  int32_t amount;
  int32_t day;
  char code[11];
};

// Unique names (an odd multiplier is a bijection of 64-bit numbers): every hundredth begins
// "SM", the others with three letters that never begin "SM".
ROW_T row(uint64_t i) {
  ROW_T r;
  // The product wraps modulo 2^64. The result depends on i alone, so the engine and SQLite can
  // each generate the same records without a shared copy. Record 0 has p = 0 and is named "SMA
  // 00000000000000000000".
  uint64_t p = i * 0x9E3779B97F4A7C15ull;
  char head[4] = {'S', 'M', char('A' + (p >> 40) % 26), 0};
  if (i % 100) {
    head[0] = char('A' + (p >> 50) % 26);
    head[1] = char('A' + (p >> 45) % 26);
    // A random "SM" becomes "SN", so the number of SM names is exactly (n + 99) / 100: for n = 250
    // these are records 0, 100 and 200, three in all. run checks both scans against this figure.
    if (head[0] == 'S' && head[1] == 'M') head[1] = 'N';
  }
  std::snprintf(r.name, sizeof r.name, "%s %020llu", head, static_cast<unsigned long long>(p));
  r.amount = int32_t((i * 7919) % 10000000);
  r.day = int32_t(700000 + (i * 31) % 20000);
  std::snprintf(r.code, sizeof r.code, "C%05d", int((i * 13) % 50000));
  return r;
}

// The 78 characters fill the FILLER field, which starts at offset 51 and so ends at byte 128, the
// record length.
const char* const FILLER =
    "filler filler filler filler filler filler filler filler filler filler filler f";  // 78

// The offsets must add up: 1 + 30 = 31, 31 + 7 = 38, 38 + 3 = 41, 41 + 10 = 51. The row numbers 1
// to 5 are the field numbers engine_load and engine_prefix pass, and index 1 is the one on NAME.
std::string listing(long max) {
  return "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # 1\r\n"
         "----\r\nRoot name       : BENCHC\r\nDisplay name    : Bench\r\nLogical name    : BENCHC\r\n"
         "----\r\nRecord length   : 128\r\nMaximum records : " + std::to_string(max) +
         "\r\nCompression     : NONE\r\nRe-use deleted  : YES\r\nRe-read option  : YES\r\n"
         "Header checks   : YES\r\n\r\nNo. Name Type Length Offset\r\n"
         " 1 NAME A 30 1 1\r\n 2 AMOUNT N 12.2 31\r\n 3 DAY D 3 38\r\n 4 CODE A 10 41\r\n"
         " 5 FILLER A 78 51\r\n\r\nIndex Field Desc Case Segs\r\n"
         " 1 NAME NO NO - - 1\r\n ----\r\n";
}

// --- the engine with the interpreter's state and expression machine ---

void engine_start() {
  // Done once per process; engine_load then replaces the database for each N.
  heap_init();
  file_pool_init();
  clear_devices();
  register_standard_devices();
  startup_search_path();
  multiuser_init();
  file_table_clear();
  init_interpreter_state();
  install_expression_hooks();
  init_eval_stack();
}

void engine_load(uint64_t n) {
  // Files of the previous N are closed before they are deleted. The loop below removes what it
  // finds in the current directory, so this may run only after main has changed into its own
  // temporary directory.
  db_close_all();
  filelist_close();
  for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
  // The stream is a temporary that closes at the end of the statement, so the definition is
  // complete on disk before create_file_from_def reads it. The maximum is set 16 records above n.
  std::ofstream("BENCHC.DEF", std::ios::binary) << listing(long(n + 16));
  std::ofstream("filelist.cfg", std::ios::binary) << std::string(2 * 128, '\0');
  if (!create_file_from_def(0, "BENCHC", "", false)) fail("create");
  if (db_open(1, 1, 8, 8) != 0) fail("open");
  uint8_t num[NUMBER_SIZE];
  for (uint64_t i = 0; i < n; ++i) {
    ROW_T r = row(i);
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
}

// The first match (or every match) of a begins-with set; the matches counted and each one's
// name and amount read.
uint64_t engine_prefix(const char* prefix, bool all) {
  CONSTRAINT_SET_T* set = new_constraint_set(1);
  // The prefix "SM" becomes the pattern "SM*", the counterpart of 'SM%' in sqlite_prefix.
  std::string pattern = std::string(prefix) + "*";
  add_value_constraint(set, 1, 1, CO_MATCHES, pattern.c_str());
  if (set_ordering(set, 1, FIND_GE, -1, 0) != 0) fail("ordering");
  prime_ordering_index(set);
  uint64_t matches = 0;
  char name[32];
  uint8_t amount[NUMBER_SIZE];
  // Each call moves on to the next match, whose fields are then read from the record buffer. With
  // all false the loop stops after one, so the result is 0 or 1.
  while (constrained_find(set) == CF_FOUND) {
    get_field_text(1, 1, name, sizeof name);
    get_field_number(1, 2, amount);
    ++matches;
    if (!all) break;
  }
  // The loop also ends when a find fails, which looks the same as running out of matches; this
  // check tells them apart.
  if (error_pending()) fail("constrained find");
  free_constraint_set(set);
  return matches;
}

// --- SQLite ---

sqlite3* sqlite_load(uint64_t n) {
  sqlite3* db = nullptr;
  if (sqlite3_open("bench.sqlite", &db) != SQLITE_OK) fail("sqlite open");
  // With case_sensitive_like on, SQLite can turn a LIKE prefix into a range search on the ordinary
  // index t_name; without it the default case-blind LIKE would have to scan. The setting belongs
  // to this connection.
  const char* schema =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA case_sensitive_like=ON;"
      "CREATE TABLE t(name TEXT NOT NULL, amount INTEGER, day INTEGER, code TEXT, filler TEXT);"
      "CREATE UNIQUE INDEX t_name ON t(name);";
  if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) fail("sqlite schema");
  sqlite3_stmt* st = nullptr;
  // One transaction spans the whole load; otherwise each insert would commit by itself.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &st, nullptr);
  for (uint64_t i = 0; i < n; ++i) {
    ROW_T r = row(i);
    // SQLITE_STATIC makes no copy, which holds because r outlives the step and reset of its own
    // pass.
    sqlite3_bind_text(st, 1, r.name, -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, r.amount);
    sqlite3_bind_int(st, 3, r.day);
    sqlite3_bind_text(st, 4, r.code, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, FILLER, -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) fail("sqlite insert");
    // A statement must be reset before new values can be bound to it.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return db;
}

void print_plan(sqlite3* db, const char* sql) {
  std::string explain = std::string("EXPLAIN QUERY PLAN ") + sql;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, explain.c_str(), -1, &st, nullptr);
  // Column 3 of EXPLAIN QUERY PLAN output holds the readable description of a plan step.
  while (sqlite3_step(st) == SQLITE_ROW)
    std::printf("    SQLite plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
}

uint64_t sqlite_prefix(sqlite3_stmt* st, const char* prefix) {
  // The prefix is not escaped, so it must not contain % or _, which LIKE treats as wildcards. The
  // callers pass capital letters.
  std::string pattern = std::string(prefix) + "%";
  sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
  uint64_t matches = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    // The values are fetched and dropped so that SQLite, like engine_prefix, pays for reading name
    // and amount of each match.
    sqlite3_column_text(st, 0);
    sqlite3_column_int(st, 1);
    ++matches;
  }
  sqlite3_reset(st);
  return matches;
}

// Both figures are rates, so 300000 against 200000 prints a ratio of 1.50. A zero SQLite rate
// prints 0.00 instead of dividing by it.
void line(const char* what, double engine, double sqlite, const char* unit) {
  std::printf("  %-40s %14.0f %14.0f  %8.2f   %s\n", what, engine, sqlite,
              sqlite > 0 ? engine / sqlite : 0.0, unit);
}

void run(uint64_t n) {
  std::printf("\nN = %llu records of 128 bytes, a case-sensitive name index, %llu names beginning SM\n",
              static_cast<unsigned long long>(n), static_cast<unsigned long long>((n + 99) / 100));
  // Must come before sqlite_load: it empties the directory in which bench.sqlite is then created.
  engine_load(n);
  sqlite3* db = sqlite_load(n);
  const char* scan_sql = "SELECT name, amount FROM t WHERE name LIKE ?";
  const char* first_sql = "SELECT name, amount FROM t WHERE name LIKE ? LIMIT 1";
  print_plan(db, "SELECT name, amount FROM t WHERE name LIKE 'SM%'");
  sqlite3_stmt* scan = nullptr;
  sqlite3_stmt* first = nullptr;
  sqlite3_prepare_v2(db, scan_sql, -1, &scan, nullptr);
  sqlite3_prepare_v2(db, first_sql, -1, &first, nullptr);
  std::printf("  %-40s %14s %14s  %8s\n", "", "engine", "SQLite", "ratio");

  // (1) Every match of SM, warm.
  engine_prefix("SM", true);
  sqlite_prefix(scan, "SM");
  // Taken after the warm-up scans, so their reads stay out of the figure.
  uint64_t reads = data_reads;
  auto t = std::chrono::steady_clock::now();
  uint64_t e_matches = engine_prefix("SM", true);
  double e_secs = seconds_since(t);
  reads = data_reads - reads;
  t = std::chrono::steady_clock::now();
  uint64_t s_matches = sqlite_prefix(scan, "SM");
  double s_secs = seconds_since(t);
  // The rates compare equal work only if both sides found the expected number, for example 10,000
  // of 1,000,000 records.
  if (e_matches != s_matches || e_matches != (n + 99) / 100) fail("the SM scans disagree");
  line("begins-with SM, every match", double(e_matches) / e_secs, double(s_matches) / s_secs,
       "matches/s");
  std::printf("  %-40s %14.2f\n", "  records read per match", double(reads) / double(e_matches));

  // (2) Random three-letter prefixes, the first match of each.
  std::mt19937_64 rng(11);
  // The generator's seed is fixed, so each N is queried with the same prefixes. There are 26^3 =
  // 17,576 possible ones, and repeats can occur.
  std::vector<std::string> prefixes(PREFIX_QUERIES);
  for (std::string& p : prefixes)
    for (int k = 0; k < 3; ++k) p += char('A' + rng() % 26);
  // Warms both sides with the first 100 prefixes, which the timed loops then run again.
  for (int k = 0; k < 100; ++k) {
    engine_prefix(prefixes[size_t(k)].c_str(), false);
    sqlite_prefix(first, prefixes[size_t(k)].c_str());
  }
  reads = data_reads;
  uint64_t e_found = 0, s_found = 0;
  t = std::chrono::steady_clock::now();
  // Each query adds 0 or 1, so the sum is the number of prefixes with a match, and it must equal
  // SQLite's.
  for (const std::string& p : prefixes) e_found += engine_prefix(p.c_str(), false);
  e_secs = seconds_since(t);
  reads = data_reads - reads;
  t = std::chrono::steady_clock::now();
  for (const std::string& p : prefixes) s_found += sqlite_prefix(first, p.c_str());
  s_secs = seconds_since(t);
  if (e_found != s_found) fail("the first matches disagree");
  // The rate counts queries, including those that match nothing.
  line("three-letter prefixes, first match", double(PREFIX_QUERIES) / e_secs,
       double(PREFIX_QUERIES) / s_secs, "queries/s");
  std::printf("  %-40s %14.2f   (%llu of %d prefixes match)\n", "  records read per query",
              double(reads) / PREFIX_QUERIES, static_cast<unsigned long long>(e_found),
              PREFIX_QUERIES);
  // sqlite3_close refuses to close a connection that still has unfinalized statements, so both go
  // first.
  sqlite3_finalize(scan);
  sqlite3_finalize(first);
  sqlite3_close(db);
  db_close_all();
  // Shows the results of this N before the next, longer load starts, even when output goes to a
  // pipe.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint64_t> sizes;
  // Text that is not a number becomes 0, and the loop below skips sizes under 100.
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {100000, 1000000};
  // The process id keeps the files of simultaneous runs apart.
  fs::path dir = fs::temp_directory_path() / ("qx-bench-cnsfind-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  // Installed before the engine starts, because a data file opened earlier would be missing from
  // data_handles and its reads would go uncounted.
  count_data_reads();
  engine_start();
  std::printf("The constrained find against SQLite %s (ratio = engine / SQLite; above 1 the engine "
              "is faster)\n", sqlite3_libversion());
  for (uint64_t n : sizes)
    if (n >= 100) run(n);
  // Steps out of the temporary directory before it is removed.
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
