// The expression machine and compiler against their nearest peers, in one run: a stored
// a * b + c on packed numbers (8 decimals) against Python's decimal module (a python3 child);
// MOD(i * 7 + 3, 1000) + i and LEFT(s + "xyz", 5) against Lua 5.4 (in process); text turned
// into a value, "12345.67" against Decimal("12345.67") and "12+1" against Lua's
// load("return 12+1")(). Each side times only its own loop; rates and ratios are printed.
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "runtime/evalstk.h"
#include "runtime/expparse.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "runtime/start.h"

using namespace qx;

namespace {

// The same count goes to the Python child as its argument and is spliced into the Lua chunks, so
// both sides of a row do equal work and their result columns can be compared.
constexpr long N = 1000000;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The product is kept exact by the 60-digit precision, then cut to 8 decimals before c is added:
// -0.15240740603... becomes -0.15240740, and the sum is 98765.27969260. Each print line has the
// form "time name rate value", which run_python scans, so the two must change together.
const char* python_script = R"PY(
import sys, time
from decimal import Decimal, getcontext, ROUND_DOWN
getcontext().prec = 60
Q = Decimal('1e-8')
n = int(sys.argv[1])
a, b, c = Decimal('1234.56789012'), Decimal('-0.00012345'), Decimal('98765.4321')
def stored():
    r = None
    for i in range(n):
        r = (a * b).quantize(Q, ROUND_DOWN) + c
    return r
def from_text():
    r = None
    for i in range(n):
        r = Decimal('12345.67')
    return r
for name, f in [('stored', stored), ('text-number', from_text)]:
    s = time.perf_counter(); r = f(); t = time.perf_counter() - s
    print('time', name, n / t, format(r.quantize(Q, ROUND_DOWN), 'f'))
)PY";

// The peer's figures, read from the Python child.
std::map<std::string, std::pair<double, std::string>> run_python() {
  // A map without a name means that the peer did not run. Failure to create the script, start the
  // child or parse a line leaves the entry out, and main then keeps that row's rate at 0.
  std::map<std::string, std::pair<double, std::string>> out;
  char path[] = "/tmp/qx-bench-expr-py-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return out;
  bool written = write(fd, python_script, std::strlen(python_script)) >= 0;
  close(fd);
  if (written) {
    std::string cmd = "python3 " + std::string(path) + " " + std::to_string(N);
    if (FILE* py = popen(cmd.c_str(), "r")) {
      char line[256], name[32], value[64];
      double rate;
      // The widths 31 and 63 leave room for the terminating zero in name and value. A line that
      // does not yield all three fields is passed over.
      while (std::fgets(line, sizeof line, py))
        if (std::sscanf(line, "time %31s %lf %63s", name, &rate, value) == 3) out[name] = {rate, value};
      pclose(py);
    }
  }
  // The script can be deleted only now: pclose has waited for the child, which needed the file to
  // start.
  unlink(path);
  return out;
}

// Runs a Lua chunk that returns its loop's result, timing only the call; rate per second.
double run_lua(lua_State* L, const std::string& chunk, long long* result) {
  // Compiling the chunk stays outside the timed part. On a compile or run error the function
  // returns 0 and leaves *result as it was; main prints a rate of 0 as "(not run)".
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) {
    std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    return 0;
  }
  auto start = clock_type::now();
  if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
    std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    return 0;
  }
  double t = seconds_since(start);
  *result = lua_tointeger(L, -1);
  // Popping the result leaves the stack as it was before the chunk, ready for the next one on the
  // same state.
  lua_pop(L, 1);
  return double(N) / t;
}

// The data area: a, b, c as packed numbers (|VN1, |VN13, |VN25), the string "ab" of capacity
// 8 at operand offset 38 (|VS38), then the compiled expressions.
std::vector<uint8_t> area(4096, 0);
// Three 12-byte numbers fill bytes 0 to 35, and the string's capacity, length and 8 characters
// fill 36 to 45, so code may start at 48. The operands count from 1: |VN13 is the number at byte
// 12.
size_t area_used = 48;

// Compiles `text` for `type` and moves its code into the data area; its offset there.
size_t stored_code(const char* text, int type) {
  // The compiler leaves its code on the evaluation stack, between base and top. Emptying the stack
  // first makes base the start of this expression's code; emptying it again afterwards gives the
  // evaluator a clean start. The result is an offset, which callers add to prog.data.
  evalstk.top = 0;
  compile_expression(text, type);
  size_t at = area_used;
  std::memcpy(area.data() + at, evalstk.base, evalstk.top);
  area_used += evalstk.top;
  evalstk.top = 0;
  return at;
}

// A row is pushed with theirs at 0 and an empty their_value; the peers fill these in later by row
// index. A rate still at 0 when printing means the peer gave no figure.
struct ROW_T {
  const char* name;
  const char* peer;
  double ours, theirs;
  std::string ours_value, their_value;
};

}  // namespace

int main() {
  heap_init();
  init_interpreter_state();
  install_expression_hooks();
  init_eval_stack();
  number_from_text("1234.56789012", area.data());
  number_from_text("-0.00012345", area.data() + 12);
  number_from_text("98765.4321", area.data() + 24);
  // Capacity 8 and current length 2 come just before the characters.
  area[36] = 8;
  area[37] = 2;
  area[38] = 'a';
  area[39] = 'b';
  prog.data = area.data();
  prog.data_size = uint32_t(area.size() - 1);

  size_t product = stored_code("|VN1 * |VN13 + |VN25", VT_NUMBER);
  size_t modulo = stored_code("MOD(|VI5 * 7 + 3, 1000) + |VI5", VT_INTEGER);
  size_t left = stored_code("LEFT(|VS38 + 'xyz', 5)", VT_STRING);
  // One check covers all three compilations above, before any of their code is run.
  if (error_pending()) {
    std::fprintf(stderr, "bench_expr: compile error %d %s\n", err_state.number, err_state.detail);
    return 1;
  }
  std::vector<ROW_T> rows;
  char text[NUMBER_TEXT_SIZE + 1];

  auto start = clock_type::now();
  // Each run leaves its result in acc.number, so the row shows the value of the last one,
  // formatted after the clock has been read.
  for (long i = 0; i < N; ++i) eval_expression(prog.data + product);
  double t = seconds_since(start);
  rows.push_back({"a * b + c (stored)", "Python decimal", N / t, 0, number_to_text(acc.number, text, -1, 8), ""});

  long long sum = 0;
  start = clock_type::now();
  // The loop runs from 1 to N like the Lua one, so the sums are comparable. For i = 143 the term
  // is 1004 mod 1000 + 143 = 147. Over a million runs the sum is 500500000000, which needs the
  // 64-bit total.
  for (long i = 1; i <= N; ++i) {
    intvar[5] = int32_t(i);
    eval_expression(prog.data + modulo);
    sum += acc.integer;
  }
  t = seconds_since(start);
  rows.push_back({"MOD(i*7+3, 1000) + i", "Lua 5.4", N / t, 0, std::to_string(sum), ""});

  long long length = 0;
  start = clock_type::now();
  // "ab" joined with "xyz" has exactly 5 characters, so LEFT keeps them all and the total length
  // should be 5 * N, the same as Lua's sum of string lengths.
  for (long i = 0; i < N; ++i) {
    eval_expression(prog.data + left);
    length += valstr_length;
  }
  t = seconds_since(start);
  rows.push_back({"LEFT(s + \"xyz\", 5)", "Lua 5.4", N / t, 0, std::to_string(length), ""});

  start = clock_type::now();
  for (long i = 0; i < N; ++i) text_to_value("12345.67", VT_NUMBER);
  t = seconds_since(start);
  rows.push_back({"text \"12345.67\"", "Decimal()", N / t, 0, number_to_text(acc.number, text, -1, 8), ""});

  sum = 0;
  start = clock_type::now();
  // Each run adds 13, so a correct total is 13000000 for a million runs, as in the Lua chunk that
  // calls load on each pass.
  for (long i = 0; i < N; ++i) {
    text_to_value("12+1", VT_INTEGER);
    sum += acc.integer;
  }
  t = seconds_since(start);
  rows.push_back({"text \"12+1\"", "Lua load()", N / t, 0, std::to_string(sum), ""});
  if (error_pending()) std::fprintf(stderr, "bench_expr: error %d\n", err_state.number);

  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string n = std::to_string(N);
  long long r = 0;
  // The indexes follow the order of the push_back calls above: rows 1, 2 and 4 have Lua as their
  // peer, rows 0 and 3 Python. Adding or moving a row means changing these numbers too.
  rows[1].theirs = run_lua(L, "local s = 0 for i = 1, " + n + " do s = s + (i * 7 + 3) % 1000 + i end return s", &r);
  rows[1].their_value = std::to_string(r);
  rows[2].theirs = run_lua(L, "local s, n = 'ab', 0 for i = 1, " + n +
                                  " do n = n + #string.sub(s .. 'xyz', 1, 5) end return n", &r);
  rows[2].their_value = std::to_string(r);
  rows[4].theirs = run_lua(L, "local s = 0 for i = 1, " + n + " do s = s + load('return 12+1')() end return s", &r);
  rows[4].their_value = std::to_string(r);
  lua_close(L);

  auto python = run_python();
  if (python.count("stored")) {
    rows[0].theirs = python["stored"].first;
    rows[0].their_value = python["stored"].second;
  }
  if (python.count("text-number")) {
    rows[3].theirs = python["text-number"].first;
    rows[3].their_value = python["text-number"].second;
  }

  std::printf("expressions vs their peers, %ld runs each\n", N);
  std::printf("%-24s %14s %-16s %14s %8s  %s\n", "expression", "qx runs/s", "peer", "peer runs/s",
              "ratio", "results");
  for (const ROW_T& row : rows) {
    // This test also keeps the ratio below from dividing by zero.
    if (row.theirs <= 0) {
      std::printf("%-24s %14.0f %-16s %14s\n", row.name, row.ours, row.peer, "(not run)");
      continue;
    }
    std::printf("%-24s %14.0f %-16s %14.0f %7.2fx  %s / %s\n", row.name, row.ours, row.peer,
                row.theirs, row.ours / row.theirs, row.ours_value.c_str(), row.their_value.c_str());
  }
  return 0;
}
