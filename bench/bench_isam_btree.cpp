// B-tree index files against SQLite on the same keys, in one run: inserts, finds by key and a
// scan in key order (the neighbour step), in single-user mode and in multi-user mode (where
// every block is read again under the read lock). Reports operations per second and ratios.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/isamhook.h"
#include "bench/benchio.h"

using namespace qx;

namespace {

constexpr int KEYS = 200000;
constexpr int KEY_LENGTH = 8;

using qx::bench::seconds_since;

// Rates in operations per second; the _mu pair belongs to multi-user mode.
struct FIGURES_T {
  double insert = 0, find = 0, scan = 0, find_mu = 0, scan_mu = 0;
};

// The fixed seed gives the same keys on each run. The scan check in both engines counts one entry
// for each key, so it depends on the keys being distinct.
std::vector<std::string> make_keys() {
  std::mt19937_64 rng(42);
  std::vector<std::string> keys;
  for (int i = 0; i < KEYS; ++i) {
    uint64_t v = rng();
    std::string k(KEY_LENGTH, '\0');
    // Stores the number with its highest byte first: byte 0 is v >> 56 and byte 7 is v itself cut
    // to 8 bits. Comparing the bytes from the left then gives the same order as comparing the
    // numbers.
    for (int b = 0; b < KEY_LENGTH; ++b) k[size_t(b)] = char(uint8_t(v >> (8 * (7 - b))));
    keys.push_back(k);
  }
  return keys;
}

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

FIGURES_T run_engine(const std::string& dir, const std::vector<std::string>& keys) {
  FIGURES_T out;
  const std::string name = dir + "/bench.k1";
  index_create(name.c_str(), KEY_LENGTH, KEYS);
  ICB_T icb;
  index_open(&icb, name.c_str(), 8);
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < KEYS; ++i) {
    // Record numbers start at 1, so key i belongs to record i + 1. The scan below turns this round
    // with keys[r - 1].
    int32_t r = i + 1;
    btree_access(&icb, bytes_of(keys[size_t(i)]), &r, BT_INSERT, REL_EQ);
  }
  out.insert = KEYS / seconds_since(t);
  for (int mode = 0; mode < 2; ++mode) {
    // The first pass runs in single-user mode and the second in multi-user mode, over the same
    // open index.
    set_multiuser(mode == 1);
    t = std::chrono::steady_clock::now();
    long found = 0;
    for (int i = 0; i < KEYS; ++i) {
      int32_t r = 0;
      // 7919 shares no factor with 200000, so the lookups visit each key once in a scattered
      // order: i = 26 gives 205894, which wraps to 5894. The largest product, about 1.58 thousand
      // million, still fits an int. A larger KEYS needs both points checked again.
      if (btree_access(&icb, bytes_of(keys[size_t(i * 7919) % KEYS]), &r, BT_SEARCH, REL_EQ) == 0) ++found;
    }
    (mode ? out.find_mu : out.find) = KEYS / seconds_since(t);
    t = std::chrono::steady_clock::now();
    uint8_t key[KEY_LENGTH] = {};
    int32_t r = 0;
    long steps = 0;
    // The first call asks for the first entry; after it the operation becomes the neighbour step,
    // which goes on from the key and record number of the entry just found. The loop ends at the
    // first non-zero result.
    int op = BT_FIRST;
    while (btree_access(&icb, key, &r, op, REL_GT) == 0) {
      // The key of the entry just found is the caller's next key (as the record's key is).
      ++steps;
      const std::string& k = keys[size_t(r - 1)];
      std::copy(k.begin(), k.end(), key);
      op = BT_NEIGHBOUR;
    }
    // Clears any error state left by the call that ended the scan, so that it does not carry over
    // into the next pass.
    clear_error();
    (mode ? out.scan_mu : out.scan) = double(steps) / seconds_since(t);
    if (found != KEYS || steps != KEYS) std::printf("  (engine check failed: %ld found, %ld steps)\n", found, steps);
  }
  // The mode is set outside the index block, so it is put back to single-user before the function
  // goes on.
  set_multiuser(false);
  index_close(&icb);
  return out;
}

FIGURES_T run_sqlite(const std::string& dir, const std::vector<std::string>& keys) {
  FIGURES_T out;
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/bench.sqlite").c_str(), &db);
  // With synchronous off and the journal in memory, SQLite does not wait for the disk at each
  // commit. The unique index on k serves both the lookup and the ordered scan.
  sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;"
                   "CREATE TABLE t(r INTEGER PRIMARY KEY, k BLOB); CREATE UNIQUE INDEX tk ON t(k);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *ins, *sel, *scan;
  sqlite3_prepare_v2(db, "INSERT INTO t(r, k) VALUES(?, ?)", -1, &ins, nullptr);
  sqlite3_prepare_v2(db, "SELECT r FROM t WHERE k = ?", -1, &sel, nullptr);
  sqlite3_prepare_v2(db, "SELECT r FROM t ORDER BY k", -1, &scan, nullptr);
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < KEYS; ++i) {  // one statement per key, each its own transaction
    sqlite3_bind_int(ins, 1, i + 1);
    // SQLITE_STATIC makes SQLite use the key's bytes in place, which is sound because keys
    // outlives the statement. The reset after each step makes the statement ready to be bound
    // again.
    sqlite3_bind_blob(ins, 2, keys[size_t(i)].data(), KEY_LENGTH, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  out.insert = KEYS / seconds_since(t);
  t = std::chrono::steady_clock::now();
  long found = 0;
  for (int i = 0; i < KEYS; ++i) {
    sqlite3_bind_blob(sel, 1, keys[size_t(i * 7919) % KEYS].data(), KEY_LENGTH, SQLITE_STATIC);
    if (sqlite3_step(sel) == SQLITE_ROW) ++found;
    sqlite3_reset(sel);
  }
  // SQLite is run in one mode only, so its single figure stands beside both the single-user and
  // the multi-user rate.
  out.find = out.find_mu = KEYS / seconds_since(t);
  t = std::chrono::steady_clock::now();
  long steps = 0;
  while (sqlite3_step(scan) == SQLITE_ROW) ++steps;
  out.scan = out.scan_mu = double(steps) / seconds_since(t);
  if (found != KEYS || steps != KEYS) std::printf("  (sqlite check failed)\n");
  sqlite3_finalize(ins);
  sqlite3_finalize(sel);
  sqlite3_finalize(scan);
  sqlite3_close(db);
  return out;
}

void line(const char* what, double engine, double sqlite) {
  std::printf("  %-34s %12.0f %12.0f %8.2f\n", what, engine, sqlite, engine / sqlite);
}

}  // namespace

int main() {
  // The random suffix keeps runs that overlap in time from sharing a directory.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qx-bench-isam-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const std::vector<std::string> keys = make_keys();
  FIGURES_T e = run_engine(dir.string(), keys);
  FIGURES_T s = run_sqlite(dir.string(), keys);
  // Both functions have closed their files by now, and the figures are held in memory, so the
  // directory can go before printing.
  std::filesystem::remove_all(dir);
  std::printf("B-tree index, %d keys of %d bytes (operations per second)\n", KEYS, KEY_LENGTH);
  std::printf("  %-34s %12s %12s %8s\n", "", "engine", "SQLite", "ratio");
  line("insert", e.insert, s.insert);
  line("find by key", e.find, s.find);
  line("scan in key order", e.scan, s.scan);
  line("find by key, multi-user", e.find_mu, s.find_mu);
  line("scan in key order, multi-user", e.scan_mu, s.scan_mu);
  return 0;
}
