// The query run against SQLite: 100,000 customer-like records (a case-sensitive name index,
// an unindexed city, a text note, a balance) queried three ways in the comma-separated
// layout to a file, and SQLite writing the same lines from the same rows and index. Prints
// the records read per second of both, the ratio, and whether the outputs agree.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/benchdb.h"
#include "lib/bcdnum.h"
#include "lib/isam/collate.h"
#include "lib/isam/create.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/field.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "qxquery/qopen.h"
#include "qxquery/qrun.h"
#include "bench/benchio.h"

using namespace qx;
namespace fs = std::filesystem;

namespace {

// The sizes of these two lists are repeated as the moduli 8 and 5 in customer, so a change to a
// list needs the same change there.
const char* const kCities[] = {"Paris", "Rome", "Oslo", "Lima", "Bern", "Nice", "Graz", "Turin"};
const char* const kColours[] = {"red", "blue", "green", "grey", "white"};

// Each buffer is the length of its field in the file definition, 30, 20 and 128, plus one for the
// terminating zero.
struct CUSTOMER_T {
  char name[31], city[21], note[129];
  int32_t cents;
};

// A record depends on i alone. The multiplication wraps at 64 bits, and separate bit ranges of the
// product choose the letters, city, colour and balance. The third letter is a capital when i is a
// multiple of 3 and small otherwise, so names mix case, and the ten-digit number keeps them
// distinct.
CUSTOMER_T customer(uint64_t i) {
  CUSTOMER_T c;
  const uint64_t p = i * 0x9E3779B97F4A7C15ull;
  std::snprintf(c.name, sizeof c.name, "%c%c%c %010llu", 'A' + int(p % 26), 'A' + int((p >> 8) % 26),
                i % 3 ? 'a' + int((p >> 16) % 26) : 'A' + int((p >> 16) % 26),
                static_cast<unsigned long long>(i));
  std::snprintf(c.city, sizeof c.city, "%s", kCities[(p >> 24) % 8]);
  std::snprintf(c.note, sizeof c.note, "Customer %llu likes the colour %s and pays on time.",
                static_cast<unsigned long long>(i), kColours[(p >> 32) % 5]);
  // Gives 0 to 9999999 cents, at most 99999.99, which fits the balance field and is never
  // negative.
  c.cents = int32_t((p >> 40) % 10000000);
  return c;
}

// The offsets follow from the lengths: NAME starts at 1, CITY at 1 + 30 = 31, NOTE at 51 and BAL
// at 179. The order of the fields gives the numbers 1 to 4 that main uses when it stores and
// queries them.
std::string definition(long max) {
  return "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # 1\r\n"
         "----\r\nRoot name       : CUSTQ\r\nDisplay name    : Customers\r\nLogical name    : CUSTQ\r\n"
         "----\r\nRecord length   : 256\r\nMaximum records : " + std::to_string(max) +
         "\r\nCompression     : NONE\r\nRe-use deleted  : YES\r\nRe-read option  : YES\r\n"
         "Header checks   : YES\r\n\r\nNo. Name Type Length Offset\r\n"
         " 1 NAME A 30 1 1\r\n 2 CITY A 20 31\r\n 3 NOTE T 128 51\r\n 4 BAL N 10.2 179\r\n"
         "\r\nIndex Field Desc Case Segs\r\n 1 NAME NO NO - - 2\r\n   RECNUM NO NO\r\n ----\r\n";
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_qrun: %s failed, error %d\n", what, error_number());
  std::exit(1);
}

using qx::bench::seconds_since;

// Writes 1205 as 12.05 and 5 as 0.05. It expects an amount that is not negative, as customer makes
// them. The same text feeds the engine's number field and SQLite's output lines, so its form
// matters to the comparison.
std::string cents_text(int64_t cents) {
  char b[32];
  std::snprintf(b, sizeof b, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return b;
}

std::string read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string out = s.str();
  // A trailing 0x1A byte is removed because the SQLite side does not write one; with it, the two
  // outputs could not compare equal.
  if (!out.empty() && out.back() == '\x1a') out.pop_back();
  return out;
}

const char* query_ui_text(int) { return nullptr; }

// The engine's collating order as an SQLite collation, so that both sides order names alike.
int qx_collation(void*, int la, const void* a, int lb, const void* b) {
  // SQLite wants a negative, zero or positive result. Subtracting 2 turns 1, 2 and 3 into -1, 0
  // and 1.
  const int r = collate_compare(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b), la, lb);
  return r - 2;
}

// For the engine, index is the one to read by, with 0 where the SQL orders by rowid, and value is
// looked for in field by mode. The sql text must select the same rows in the same order.
struct QUERY_CASE_T {
  const char* what;
  int index, field, mode;
  const char* value;
  const char* sql;
};

}  // namespace

int main(int argc, char** argv) {
  const uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  fs::path dir = fs::temp_directory_path() / ("qx-bench-qrun-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The relative file names used from here on, by the engine and by SQLite, now fall in the
  // temporary directory.
  fs::current_path(dir);
  engine_start();
  register_dbms_device();
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before create_file_from_def is called. The definition allows 16 records more than will be
  // stored.
  std::ofstream("CUSTQ.DEF", std::ios::binary) << definition(long(n) + 16);
  std::ofstream("filelist.cfg", std::ios::binary) << std::string(2 * 128, '\0');
  if (!create_file_from_def(0, "CUSTQ", "", false)) fail("create");
  if (db_open(1, 1, 8, 8) != 0) fail("open");

  sqlite3* db = nullptr;
  if (sqlite3_open("custq.db", &db) != SQLITE_OK) fail("sqlite open");
  // The collation must be registered before the statements that name it: the index is built with
  // it and the prefix query compares and sorts by it.
  sqlite3_create_collation(db, "qx", SQLITE_UTF8, nullptr, qx_collation);
  // The closing BEGIN puts all the inserts into one transaction, which the COMMIT after the loop
  // ends.
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                   "CREATE TABLE c(name TEXT, city TEXT, note TEXT, cents INTEGER);"
                   "CREATE INDEX c_name ON c(name COLLATE qx); BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO c VALUES (?, ?, ?, ?)", -1, &ins, nullptr);
  uint8_t num[NUMBER_SIZE];
  for (uint64_t i = 1; i <= n; ++i) {
    CUSTOMER_T c = customer(i);
    // Starts each record from a cleared buffer before its four fields are set and it is saved.
    db_clear(1);
    put_field_string(1, 1, c.name);
    put_field_string(1, 2, c.city);
    put_field_text(1, 3, c.note, std::strlen(c.note));
    number_from_text(cents_text(c.cents).c_str(), num);
    put_field_number(1, 4, num);
    if (!db_save(1)) fail("save");
    // The bound texts are used in place. They live in c, which lasts until the end of this pass,
    // and all four parameters are bound again before the next step.
    sqlite3_bind_text(ins, 1, c.name, -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, c.city, -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, c.note, -1, SQLITE_STATIC);
    sqlite3_bind_int(ins, 4, c.cents);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  // Loading ends with the files closed; each query below opens them again for itself.
  db_close_all();

  query_ui = QUERY_UI_T{};
  query_ui.ui_text = query_ui_text;
  // In the prefix case the range from SM up to SN lets SQLite use its name index, and the substr
  // test then keeps only names that begin with capital S and M. Ties and unindexed cases go by
  // rowid, which is the order of insertion.
  const QUERY_CASE_T cases[] = {
      {"unindexed city = Paris", 0, 2, QM_EQUAL, "Paris",
       "SELECT name, city, cents FROM c WHERE city = 'Paris' ORDER BY rowid"},
      {"prefix SM* on the name index", 1, 1, QM_EQUAL, "SM*",
       "SELECT name, city, cents FROM c WHERE name >= 'SM' COLLATE qx AND name < 'SN' COLLATE qx "
       "AND substr(name, 1, 2) = 'SM' ORDER BY name COLLATE qx, rowid"},
      {"note contains blue", 0, 3, QM_CONTAINS, "blue",
       "SELECT name, city, cents FROM c WHERE instr(note, 'blue') > 0 ORDER BY rowid"},
  };
  std::printf("The query run against SQLite, %llu records, layout 2 to a file "
              "(ratio = engine / SQLite; above 1 the engine is faster)\n",
              static_cast<unsigned long long>(n));
  std::printf("  %-30s %10s %14s %14s %8s %6s\n", "query", "read", "engine rec/s", "SQLite rec/s",
              "ratio", "agree");
  for (const QUERY_CASE_T& q : cases) {
    // Opening the files stays outside the timed part, while setting up and freeing the query
    // tables is inside it.
    OpenQueryFiles(1);
    if (error_pending()) fail("query open");
    auto t0 = std::chrono::steady_clock::now();
    // The tables are sized for three print fields and one selection, and must exist before the
    // calls that fill them.
    InitQueryTables(3, 1, "", 80, 1);
    SetPrintField(0, "NAME", 1, 1, 31, 0, 0);
    SetPrintField(1, "CITY", 1, 2, 21, 0, 0);
    SetPrintField(2, "BAL", 1, 4, 12, 0, 0);
    SetSelectField(0, q.value, 1, q.field, q.mode, 0);
    // Removes the last query's output, so that the comparison below cannot read an old file.
    fs::remove("OUT.TXT");
    RunQuery(1, q.index, "OUT.TXT", QL_COMMAS);
    // The count is copied out before the query tables are freed.
    const int32_t read = query.records_read;
    FreeQueryTables();
    const double te = seconds_since(t0);
    db_close_all();

    auto t1 = std::chrono::steady_clock::now();
    std::string lines;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, q.sql, -1, &st, nullptr);
    // Builds lines such as "SMa 0000000012","Rome",12.05 with a carriage return and line feed, to
    // match the engine's comma layout byte for byte.
    while (sqlite3_step(st) == SQLITE_ROW) {
      lines += "\"" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "\",\"" +
               reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + "\"," +
               cents_text(sqlite3_column_int64(st, 2)) + "\r\n";
    }
    sqlite3_finalize(st);
    std::ofstream("SQL.TXT", std::ios::binary) << lines;
    const double ts = seconds_since(t1);
    // Agreement means equal bytes, so a difference in row order or number format counts as well as
    // a missing row.
    const bool agree = read_file("OUT.TXT") == lines;
    // Both rates divide the engine's count of records read by the side's own time, so the ratio is
    // simply SQLite's time over the engine's. The small constant avoids a division by zero when
    // the clock shows no time.
    const double re = read / (te > 0 ? te : 1e-9), rs = read / (ts > 0 ? ts : 1e-9);
    std::printf("  %-30s %10d %14.0f %14.0f %8.2f %6s\n", q.what, read, re, rs, re / rs,
                agree ? "yes" : "no");
  }
  sqlite3_close(db);
  // Leaves the temporary directory before deleting it, since it is still the current one.
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
