// What the engine's benchmarks (bench_engine, bench_qxsort, bench_qxmaint) share: their records
// of 128 bytes with a unique case-insensitive name, an amount indexed with the record number
// and a date indexed with a code and the record number, the definition listing of their file,
// the same row stored in SQLite, and the engine's set-up in the benchmark's process.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/lock.h"
#include "lib/seqdev.h"

namespace qx {

// One record's values.
struct ROW_T {
  char name[31];
  int32_t amount;
  int32_t day;
  char code[11];
};

// Names unique without regard to case (an odd multiplier is a bijection of 64-bit numbers),
// every other one in capitals, in no particular order.
inline ROW_T row(uint64_t i, uint64_t) {
  ROW_T r;
  uint64_t p = i * 0x9E3779B97F4A7C15ull;
  std::snprintf(r.name, sizeof r.name, "%s%020llu", i % 2 ? "Cust " : "CUST ",
                static_cast<unsigned long long>(p));
  r.amount = int32_t((i * 7919) % 10000000);
  r.day = int32_t(700000 + (i * 31) % 20000);
  std::snprintf(r.code, sizeof r.code, "C%05d", int((i * 13) % 50000));
  return r;
}

inline const char* const FILLER =
    "filler filler filler filler filler filler filler filler filler filler filler f";  // 78

// The listing of file 1, BENCH, for `max` records; with `batch` its three indexes are batch
// indexes (saves leave them, a rebuild fills them).
inline std::string listing(long max, bool batch) {
  const std::string b = batch ? " BATCH" : "";
  return "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # 1\r\n"
         "----\r\nRoot name       : BENCH\r\nDisplay name    : Bench\r\nLogical name    : BENCH\r\n"
         "----\r\nRecord length   : 128\r\nMaximum records : " + std::to_string(max) +
         "\r\nCompression     : NONE\r\nRe-use deleted  : YES\r\nRe-read option  : YES\r\n"
         "Header checks   : YES\r\n\r\nNo. Name Type Length Offset\r\n"
         " 1 NAME A 30 1 1\r\n 2 AMOUNT N 12.2 31 2\r\n 3 DAY D 3 38 3\r\n 4 CODE A 10 41\r\n"
         " 5 FILLER A 78 51\r\n\r\nIndex Field Desc Case Segs\r\n"
         " 1 NAME NO YES - - 1" + b + "\r\n ----\r\n 2 AMOUNT NO NO - - 2" + b +
         "\r\n   RECNUM NO NO\r\n ----\r\n"
         " 3 DAY NO NO - - 3" + b + "\r\n   CODE NO NO\r\n   RECNUM NO NO\r\n ----\r\n";
}

// Binds one record's values to a prepared INSERT of the five columns and runs it; false when
// SQLite refuses the row.
inline bool sqlite_insert(sqlite3_stmt* st, const ROW_T& r) {
  sqlite3_bind_text(st, 1, r.name, -1, SQLITE_STATIC);
  sqlite3_bind_int(st, 2, r.amount);
  sqlite3_bind_int(st, 3, r.day);
  sqlite3_bind_text(st, 4, r.code, -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 5, FILLER, -1, SQLITE_STATIC);
  bool done = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_reset(st);
  return done;
}

// The heap, the file pool, the devices, the search list, multi-user mode, the file table.
inline void engine_start() {
  heap_init();
  file_pool_init();
  clear_devices();
  register_standard_devices();
  startup_search_path();
  multiuser_init();
  file_table_clear();
}

}  // namespace qx
