// QXMAINT's file operations against SQLite on the same rows in one run: the conversion of a
// file of the older format through a work directory against VACUUM INTO, the recompression of
// a CUSTOM file with a table from its own records against VACUUM, the automatic clean-up of
// 10,000 duplicate pairs against DELETE ... WHERE rowid NOT IN (SELECT MIN(rowid) ... GROUP
// BY key), and emptying against DELETE and VACUUM. The records are bench_engine's (128 bytes,
// its three indexes). Prints seconds, records per second, bytes on disk and the ratios.
// Usage: bench_qxmaint [N] (default 1000000).
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchdb.h"
#include "lib/bcdnum.h"
#include "lib/isam/create.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "qxfutil/cleanbad.h"
#include "qxfutil/convert.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/erasedef.h"
#include "qxfutil/savehdr.h"
#include "qxfutil/wrthuff.h"
#include "tests/isam/support/isamverify.h"

using namespace qx;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t PAIRS = 10000;  // duplicate pairs: records 2k+1 and 2k+2 share a name

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_qxmaint: %s (error %d)\n", what, error_number());
  std::exit(1);
}

// Row i, the odd ones among the first 2 x PAIRS with the name of the row before.
ROW_T bench_row(uint64_t i, uint64_t n) {
  ROW_T r = row(i, n);
  if (i < 2 * PAIRS && i % 2 == 1) std::snprintf(r.name, sizeof r.name, "%s", row(i - 1, n).name);
  return r;
}

int64_t bytes_of(const char* prefix) {
  int64_t total = 0;
  for (const auto& e : fs::directory_iterator("."))
    if (e.is_regular_file() && e.path().filename().string().rfind(prefix, 0) == 0) total += int64_t(e.file_size());
  return total;
}

// File n from `listing_text`, its records saved one by one (single-user: no locks).
void load_file(int n, const std::string& root, const std::string& listing_text, uint64_t count) {
  std::ofstream(root + ".DEF", std::ios::binary) << listing_text;
  if (!create_file_from_def(0, root.c_str(), "", false)) fail("create");
  if (db_open(n, 1, 8, 8) != 0) fail("open");
  uint8_t num[12];
  for (uint64_t i = 0; i < count; ++i) {
    ROW_T r = bench_row(i, count);
    db_clear(n);
    put_field_string(n, 1, r.name);
    number_from_long(r.amount, num);
    put_field_number(n, 2, num);
    number_from_long(r.day, num);
    put_field_number(n, 3, num);
    put_field_string(n, 4, r.code);
    put_field_string(n, 5, FILLER);
    if (!db_save(n)) fail("save");
  }
}

// The listing of bench_engine's file under another number, root name and compression; its
// name index is a batch index, so that the file can hold the duplicate names that a rebuild
// reports (the other two indexes are kept by every save and delete).
std::string listing_as(int number, const char* root, const char* compression, long max) {
  std::string s = listing(max, false);
  auto swap = [&](const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
  };
  swap("FILE # 1", "FILE # " + std::to_string(number));
  swap("Root name       : BENCH", std::string("Root name       : ") + root);
  swap("Logical name    : BENCH", std::string("Logical name    : ") + root);
  swap("Compression     : NONE", std::string("Compression     : ") + compression);
  swap(" 1 NAME NO YES - - 1\r\n", " 1 NAME NO YES - - 1 BATCH\r\n");
  return s;
}

// Marks open file n's header with format byte 29 = 31, a format QXMAINT converts.
void mark_older_format(int n) {
  FCB_T* f = open_file_block(n);
  f->image[H_LAYOUT] = 31;
  if (write_header(f)) fail("header");
}

bool verify(int n) {
  if (db_open(n, 1, 8, 8) != 0) return false;
  std::string problem = test::verify_file_indexes(n);
  db_close(n);
  return problem.empty();
}

struct SQLITE_T {
  sqlite3* db = nullptr;
  double run_sql(const char* sql) {
    auto start = std::chrono::steady_clock::now();
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "bench_qxmaint: sqlite: %s\n", message ? message : "?");
      std::exit(1);
    }
    return seconds_since(start);
  }
};

void sqlite_load(SQLITE_T* s, uint64_t n) {
  for (const char* f : {"bench.sqlite", "copy.sqlite"}) fs::remove(f);
  if (sqlite3_open("bench.sqlite", &s->db) != SQLITE_OK) fail("sqlite open");
  s->run_sql("PRAGMA synchronous=OFF;"
          "CREATE TABLE t(name TEXT NOT NULL, amount INTEGER, day INTEGER, code TEXT, filler TEXT);"
          "CREATE INDEX t_name ON t(name COLLATE NOCASE);"
          "CREATE INDEX t_amount ON t(amount);"
          "CREATE INDEX t_day ON t(day, code);");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s->db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &st, nullptr);
  s->run_sql("BEGIN");
  for (uint64_t i = 0; i < n; ++i) {
    if (!sqlite_insert(st, bench_row(i, n))) fail("sqlite insert");
  }
  s->run_sql("COMMIT");
  sqlite3_finalize(st);
}

struct RESULT_T {
  const char* what;
  double ours, peer;
  uint64_t items;
  int64_t our_bytes, peer_bytes;
  const char* peer_name;
};

void print(const RESULT_T& r) {
  std::printf("  %-14s %9.3f s %12.0f /s %12lld B   | %-26s %9.3f s %12.0f /s %12lld B   ratio %.2f\n", r.what,
              r.ours, double(r.items) / r.ours, static_cast<long long>(r.our_bytes), r.peer_name, r.peer,
              double(r.items) / r.peer, static_cast<long long>(r.peer_bytes), r.peer / r.ours);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  if (n < 2 * PAIRS) fail("at least 20000 records");
  fs::path dir = fs::temp_directory_path() / ("qx-bench-qxmaint-" + std::to_string(getpid()));
  fs::create_directories(dir / "work");
  fs::current_path(dir);
  setenv("QXPATH", dir.c_str(), 1);
  engine_start();
  set_multiuser(false);
  std::ofstream("filelist.cfg", std::ios::binary) << std::string(4 * 128, '\0');
  std::printf("QXMAINT's file operations against SQLite %s on %llu records of 128 bytes, 3 indexes\n"
              "(ratio = SQLite's seconds / QXMAINT's; above 1 QXMAINT is faster)\n",
              sqlite3_libversion(), static_cast<unsigned long long>(n));
  std::fflush(stdout);

  // File 1: the records with online indexes, in format 31; file 2: the same records STANDARD
  // compressed, made CUSTOM by a restructure that builds its first table.
  load_file(1, "BENCH", listing_as(1, "BENCH", "NONE", long(n) + 16), n);
  mark_older_format(1);
  load_file(2, "BENCHC", listing_as(2, "BENCHC", "STANDARD", long(n) + 16), n);
  db_close_all();
  filelist_close();
  if (allocate_tables()) fail("work tables");
  {
    open_definition(file_ref(2), true);
    if (error_number() == 62) clear_error();
    definition_block(file_ref(2))->image[H_COMPRESSION] = 3;
    set_status(file_ref(2), ST_NEW_TABLE, true);
    set_status(file_ref(2), ST_RESTRUCTURE, true);
    if (save_definition(file_ref(2), true, nullptr) || release_after_save(file_ref(2))) fail("custom table");
  }
  SQLITE_T s;
  sqlite_load(&s, n);
  std::vector<RESULT_T> results;

  auto start = std::chrono::steady_clock::now();
  if (convert_file(file_ref(1), "work/")) fail("conversion");
  double ours = seconds_since(start);
  const bool converted_sound = verify(1);
  double peer = s.run_sql("VACUUM INTO 'copy.sqlite'");
  results.push_back({"conversion", ours, peer, n, bytes_of("BENCH."), int64_t(fs::file_size("copy.sqlite")),
                     "VACUUM INTO"});
  fs::remove("copy.sqlite");

  const int64_t custom_before = bytes_of("BENCHC.");
  const int64_t store_before = int64_t(fs::file_size("BENCHC.VLD"));
  start = std::chrono::steady_clock::now();
  if (recompress_file(file_ref(2), nullptr)) fail("recompression");
  ours = seconds_since(start);
  peer = s.run_sql("VACUUM");
  results.push_back({"recompression", ours, peer, n, bytes_of("BENCHC."), int64_t(fs::file_size("bench.sqlite")),
                     "VACUUM"});

  {
    std::ofstream bad("BENCH.BAD", std::ios::binary);
    for (uint64_t k = 0; k < PAIRS; ++k) bad << "DUPLICATE, " << 2 * k + 1 << ", " << 2 * k + 2 << "\r\n";
  }
  start = std::chrono::steady_clock::now();
  CHANNEL_T ch;
  channel_reset(&ch);
  bool has_bad = false;
  if (open_cleanup(file_ref(1), &ch, &has_bad) != CLEAN_READY) fail("clean-up");
  if (delete_all_duplicates(file_ref(1), &ch) != CLEAN_ALL_DONE) fail("clean-up");
  finish_cleanup(file_ref(1), &ch, false, has_bad);
  ours = seconds_since(start);
  const bool cleaned_sound = verify(1);
  peer = s.run_sql("DELETE FROM t WHERE rowid NOT IN (SELECT MIN(rowid) FROM t GROUP BY name COLLATE NOCASE)");
  results.push_back({"clean-up", ours, peer, PAIRS, bytes_of("BENCH."), int64_t(fs::file_size("bench.sqlite")),
                     "DELETE NOT IN (MIN rowid)"});

  start = std::chrono::steady_clock::now();
  if (empty_data_file(file_ref(1))) fail("emptying");
  ours = seconds_since(start);
  peer = s.run_sql("DELETE FROM t") + s.run_sql("VACUUM");
  results.push_back({"emptying", ours, peer, n, bytes_of("BENCH."), int64_t(fs::file_size("bench.sqlite")),
                     "DELETE and VACUUM"});
  sqlite3_close(s.db);

  std::printf("  (records per second; the clean-up counts its duplicate pairs; bytes on disk afterwards)\n");
  for (const RESULT_T& r : results) print(r);
  std::printf("  the CUSTOM file before its recompression: %lld B (.VLD %lld B); after: .VLD %lld B\n",
              static_cast<long long>(custom_before), static_cast<long long>(store_before),
              static_cast<long long>(fs::exists("BENCHC.VLD") ? int64_t(fs::file_size("BENCHC.VLD")) : 0));
  std::printf("  verifier after the conversion: %s; after the clean-up: %s\n", converted_sound ? "clean" : "FAULTS",
              cleaned_sound ? "clean" : "FAULTS");
  std::fflush(stdout);
  free_tables();
  db_close_all();
  filelist_close();
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
