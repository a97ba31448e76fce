// Data-set finds with their propagation in the real qxrun against SQLite, in one run: a
// database of 20,000 customers, 100,000 orders and 500,000 lines (the demo's definitions,
// filled by qxdbtool); the program steps its customer data set N times to the next customer
// (385, mode 4), and each time the displayed order client refinds the customer's first order
// and the line client that order's first line. SQLite runs the same three prepared lookups
// per customer on the same indexes. Steps per second and the ratio are printed; QXRUN's
// start-up (the same program with no steps) is taken out. Usage: bench_dataset [N] (10000).
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vrx/vrxasm.h"
#include "bench/benchvrx.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr long CUSTOMERS = 20000, ORDERS_EACH = 5, LINES_EACH = 5;

using qx::bench::seconds_since;

using qx::bench::write_file;

// Runs argv in `dir` and waits; the seconds it took, or -1 when it failed (an exit code
// other than `ok_code`).
double timed_run(const std::vector<std::string>& argv, const fs::path& dir, int ok_code) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == ok_code ? t : -1;
}

bool assemble(const std::string& source, const fs::path& to) {
  return qx::bench::assemble_program("bench_dataset", source, to.string());
}

long order_number(long c, long k) { return (c - 1) * ORDERS_EACH + k + 1; }

// The three CSV files, in the demo's layouts.
void write_data(const fs::path& dir) {
  std::string customers, orders, lines;
  for (long c = 1; c <= CUSTOMERS; ++c) {
    customers += std::to_string(c) + ",Customer " + std::to_string(c) + ",City " +
                 std::to_string(c % 50) + ",0471 000000,2020-01-01,1.00\n";
    for (long k = 0; k < ORDERS_EACH; ++k) {
      long o = order_number(c, k);
      orders += std::to_string(o) + "," + std::to_string(c) + ",2024-01-01,OPEN,10.00\n";
      for (long l = 1; l <= LINES_EACH; ++l)
        lines += std::to_string(o) + "," + std::to_string(l) + ",Item " + std::to_string(l) +
                 ",1,2.00\n";
    }
  }
  write_file(dir / "CUSTOMER.CSV", customers);
  write_file(dir / "ORDERS.CSV", orders);
  write_file(dir / "ORDLINE.CSV", lines);
}

// The program: customers, orders and lines as data sets, the order and line data sets
// displayed (422 answers 1), each with an attached object; then `steps` finds of the next
// customer.
std::string program(long steps) {
  return "program B\n"
         "number N " + std::to_string(steps) + "\n"
         "cmd 384 field.n(1,0), 1\ncmd 384 field.n(2,0), 1\ncmd 384 field.n(3,0), 1\n"
         "cmd 225 0\n"
         "obj.section 1\n"
         "obj.class %210, [2, 0, 0, \"DATA_SET_HANDLER\"]\nobj.classmsg %210\n"
         "obj.method @shown, [422, %210]\n@shown:\nobj.return 1\n"
         "obj.create [\".C\", %210, 0, 0, 0]\nobj.create [\".O\", %210, 0, 0, 0]\n"
         "obj.create [\".L\", %210, 0, 0, 0]\nobj.end\nobj.end\nobj.end\n"
         "obj.create [\".AC\", 2, 0, 0, 0]\nobj.end\nobj.create [\".AO\", 2, 0, 0, 0]\nobj.end\n"
         "obj.create [\".AL\", 2, 0, 0, 0]\nobj.end\n"
         "obj.send 3, [169, 1]\nobj.send 4, [169, 1]\nobj.send 5, [169, 1]\n"
         "obj.send 6, [169, 1]\nobj.send 7, [169, 1]\nobj.send 8, [169, 1]\n"
         "obj.send 3, [347, 1]\nobj.send 3, [369, 1]\nobj.send 4, [347, 2]\nobj.send 4, [369, 2]\n"
         "obj.send 5, [347, 3]\nobj.send 5, [369, 1]\nobj.send 4, [351]\nobj.send 5, [351]\n"
         "obj.send 3, [381, 6]\nobj.send 4, [381, 7]\nobj.send 5, [381, 8]\n"
         "move.i $N, %201\n"
         "@next:\n"
         "inc %200, %201\n"
         "goto @done if 122\n"
         "obj.send 3, [385, 4, 1, 1]\n"
         "goto @next\n"
         "@done:\n"
         "stop\n";
}

bool prepare(sqlite3* db, const char* sql, sqlite3_stmt** s) {
  return sqlite3_prepare_v2(db, sql, -1, s, nullptr) == SQLITE_OK;
}

// SQLite: the same records and indexes; per step the next customer, its first order (by
// customer, then insertion order) and that order's first line. The seconds, or -1.
double sqlite_steps(long steps) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return -1;
  sqlite3_exec(db,
               "CREATE TABLE customer(custno INTEGER, name TEXT, city TEXT, phone TEXT, since TEXT,"
               " balance REAL);"
               "CREATE TABLE orders(ordno INTEGER, custno INTEGER, ordered TEXT, status TEXT,"
               " total REAL);"
               "CREATE TABLE ordline(ordno INTEGER, lineno INTEGER, item TEXT, qty INTEGER,"
               " price REAL);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *ic, *io, *il;
  prepare(db, "INSERT INTO customer VALUES(?, ?, 'City', '0471 000000', '2020-01-01', 1.0)", &ic);
  prepare(db, "INSERT INTO orders VALUES(?, ?, '2024-01-01', 'OPEN', 10.0)", &io);
  prepare(db, "INSERT INTO ordline VALUES(?, ?, 'Item', 1, 2.0)", &il);
  for (long c = 1; c <= CUSTOMERS; ++c) {
    std::string name = "Customer " + std::to_string(c);
    sqlite3_bind_int64(ic, 1, c);
    sqlite3_bind_text(ic, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ic);
    sqlite3_reset(ic);
    for (long k = 0; k < ORDERS_EACH; ++k) {
      long o = order_number(c, k);
      sqlite3_bind_int64(io, 1, o);
      sqlite3_bind_int64(io, 2, c);
      sqlite3_step(io);
      sqlite3_reset(io);
      for (long l = 1; l <= LINES_EACH; ++l) {
        sqlite3_bind_int64(il, 1, o);
        sqlite3_bind_int64(il, 2, l);
        sqlite3_step(il);
        sqlite3_reset(il);
      }
    }
  }
  for (sqlite3_stmt* s : {ic, io, il}) sqlite3_finalize(s);
  // SQLite's indexes end with the rowid, as the engine's end with the record number.
  if (sqlite3_exec(db,
                   "COMMIT;"
                   "CREATE INDEX c1 ON customer(custno);"
                   "CREATE INDEX o2 ON orders(custno);"
                   "CREATE INDEX l1 ON ordline(ordno, lineno);",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    return -1;
  sqlite3_stmt *next, *first_order, *first_line;
  bool ok = prepare(db, "SELECT * FROM customer WHERE custno > ? ORDER BY custno LIMIT 1", &next) &&
            prepare(db, "SELECT * FROM orders WHERE custno = ? ORDER BY custno, rowid LIMIT 1",
                    &first_order) &&
            prepare(db, "SELECT * FROM ordline WHERE ordno = ? ORDER BY ordno, lineno LIMIT 1",
                    &first_line);
  if (!ok) return -1;
  long customer = 1, found = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < steps; ++i) {
    sqlite3_bind_int64(next, 1, customer);
    if (sqlite3_step(next) == SQLITE_ROW) customer = sqlite3_column_int64(next, 0);
    sqlite3_reset(next);
    sqlite3_bind_int64(first_order, 1, customer);
    long order = 0;
    if (sqlite3_step(first_order) == SQLITE_ROW) order = sqlite3_column_int64(first_order, 0);
    sqlite3_reset(first_order);
    sqlite3_bind_int64(first_line, 1, order);
    if (sqlite3_step(first_line) == SQLITE_ROW) ++found;
    sqlite3_reset(first_line);
  }
  double t = seconds_since(start);
  for (sqlite3_stmt* s : {next, first_order, first_line}) sqlite3_finalize(s);
  sqlite3_close(db);
  return found == steps ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long steps = argc > 1 ? std::atol(argv[1]) : 10000;
  fs::path dir = fs::temp_directory_path() / ("qxbench-dataset-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "filelist.cfg"})
    fs::copy_file(fs::path(QX_DEMO_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
  setenv("HOME", dir.c_str(), 1);
  setenv("QXPATH", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  write_data(dir);
  std::string tool = std::string(QX_TOOLS_DIR) + "/qxdbtool";
  const char* names[] = {"CUSTOMER", "ORDERS", "ORDLINE"};
  for (int n = 1; n <= 3; ++n) {
    std::string def = std::string(QX_SOURCE_DIR) + "/demo/database/" + names[n - 1] + ".DEF";
    std::string csv = std::string(names[n - 1]) + ".CSV";
    if (timed_run({tool, "create", std::to_string(n), def}, dir, 0) < 0 ||
        timed_run({tool, "load", std::to_string(n), csv}, dir, 0) < 0) {
      std::printf("the database could not be made\n");
      return 1;
    }
  }
  if (!assemble(program(steps), dir / "B.VRX") || !assemble(program(0), dir / "Z.VRX")) return 1;
  std::string qxrun = std::string(QX_BIN_DIR) + "/qxrun";
  double base = timed_run({qxrun, "Z"}, dir, 223);
  double ours = timed_run({qxrun, "B"}, dir, 223);
  double theirs = sqlite_steps(steps);
  if (base < 0 || ours < 0 || theirs < 0) {
    std::printf("data-set steps: a run failed\n");
  } else {
    double q = ours - base > 0 ? ours - base : ours;
    std::printf("385 GT with order and line clients  qxrun %10.0f steps/s   SQLite %10.0f steps/s"
                "   ratio %.2f\n",
                steps / q, steps / theirs, theirs / q);
  }
  fs::remove_all(dir);
  return 0;
}
