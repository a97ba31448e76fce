// Item lists against their nearest peers, in one run: 50,000 random 20-character texts
// appended to a list by message 57, sorted by message 60 and searched 1,000 times by message
// 61 (wildcard patterns, the first match from the first item); beside them the same texts
// inserted into one SQLite table, sorted by `sort -s`, and searched by SQLite's GLOB for the
// first matching row in the same order. Prints the times and their ratios.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/heap.h"
#include "ui/item.h"
#include "ui/object.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "bench/benchio.h"

using namespace qx;

namespace {

constexpr int ITEMS = 50000;
constexpr int TEXT_LENGTH = 20;
constexpr int SEARCHES = 1000;

using qx::bench::seconds_since;

// Capital letters from a fixed seed, so that case folding and GLOB's case agree.
std::vector<std::string> random_texts(uint32_t seed) {
  std::vector<std::string> texts;
  for (int i = 0; i < ITEMS; ++i) {
    std::string t;
    for (int k = 0; k < TEXT_LENGTH; ++k) {
      seed = seed * 1103515245u + 12345u;
      t.push_back(char('A' + (seed >> 16) % 26));
    }
    texts.push_back(t);
  }
  return texts;
}

// Patterns that match late or not at all: "*XY*Z?Q*" with random letters.
std::vector<std::string> random_patterns(uint32_t seed) {
  std::vector<std::string> patterns;
  auto letter = [&] {
    seed = seed * 1103515245u + 12345u;
    return char('A' + (seed >> 16) % 26);
  };
  for (int i = 0; i < SEARCHES; ++i) {
    std::string p = "*";
    p += letter(), p += letter(), p += '*', p += letter(), p += '?', p += letter(), p += '*';
    patterns.push_back(p);
  }
  return patterns;
}

struct Times {
  double append = 0, sort = 0, search = 0;
  long found = 0;  // the sum of the indexes found (-1 for none), to compare the answers
};

Times run_list(const std::vector<std::string>& texts, const std::vector<std::string>& patterns) {
  heap_init();
  ui_hooks_defaults();
  if (!ui_startup() || !create_desktop()) {
    std::fprintf(stderr, "bench_items: the object system did not start\n");
    std::exit(1);
  }
  OBJECT_T* list = create_object(desktop_object(), 76, 6, "LIST", 0, 0, 0);
  Times t;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& s : texts) send_message(list, 57, mv_int(0), mv_text(s.c_str()));
  t.append = seconds_since(start);
  start = std::chrono::steady_clock::now();
  send_message(list, 60, mv_int(0), mv_int(0));
  t.sort = seconds_since(start);
  start = std::chrono::steady_clock::now();
  for (const std::string& p : patterns) t.found += mv_long(send_message(list, 61, mv_text(p.c_str()), mv_int(0)));
  t.search = seconds_since(start);
  ui_release();
  return t;
}

double run_sort_command(const std::vector<std::string>& texts) {
  char name[] = "/tmp/bench_itemsXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return -1;
  FILE* f = fdopen(fd, "w");
  for (const std::string& s : texts) std::fprintf(f, "%s\n", s.c_str());
  std::fclose(f);
  std::string command = "LC_ALL=C sort -s " + std::string(name) + " > /dev/null";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  double t = seconds_since(start);
  unlink(name);
  return status == 0 ? t : -1;
}

Times run_sqlite(const std::vector<std::string>& texts, const std::vector<std::string>& patterns) {
  std::vector<std::string> sorted = texts;
  std::stable_sort(sorted.begin(), sorted.end());
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t (s TEXT)", nullptr, nullptr, nullptr);
  Times t;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (s) VALUES (?)", -1, &insert, nullptr);
  auto start = std::chrono::steady_clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const std::string& s : sorted) {  // in the sorted order: rowids follow the list's order
    sqlite3_bind_text(insert, 1, s.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  t.append = seconds_since(start);
  sqlite3_finalize(insert);
  sqlite3_stmt* glob = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE s GLOB ? ORDER BY rowid LIMIT 1", -1, &glob, nullptr);
  start = std::chrono::steady_clock::now();
  for (const std::string& p : patterns) {
    sqlite3_bind_text(glob, 1, p.c_str(), -1, SQLITE_STATIC);
    t.found += sqlite3_step(glob) == SQLITE_ROW ? sqlite3_column_int64(glob, 0) - 1 : -1;
    sqlite3_reset(glob);
  }
  t.search = seconds_since(start);
  sqlite3_finalize(glob);
  sqlite3_close(db);
  return t;
}

void row(const char* what, double ours, const char* peer_name, double peer) {
  if (peer <= 0) {
    std::printf("  %-28s %9.4f s   %-18s   (not run)\n", what, ours, peer_name);
    return;
  }
  std::printf("  %-28s %9.4f s   %-18s %9.4f s   ratio %.2f\n", what, ours, peer_name, peer, ours / peer);
}

}  // namespace

int main() {
  std::vector<std::string> texts = random_texts(20260101u);
  std::vector<std::string> patterns = random_patterns(777u);
  Times list = run_list(texts, patterns);
  double sort_command = run_sort_command(texts);
  Times sql = run_sqlite(texts, patterns);
  std::printf("bench_items: %d items of %d characters, %d wildcard searches\n", ITEMS, TEXT_LENGTH, SEARCHES);
  row("append (message 57)", list.append, "SQLite INSERT", sql.append);
  row("sort (message 60)", list.sort, "sort -s", sort_command);
  row("search (message 61)", list.search, "SQLite GLOB", sql.search);
  std::printf("  answers %s (index sums %ld and %ld)\n", list.found == sql.found ? "agree" : "DIFFER",
              list.found, sql.found);
  return 0;
}
