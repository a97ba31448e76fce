// Packed-decimal arithmetic and conversions against Python's decimal module (libmpdec) on the
// same operands at 8 decimals, in one run: operations per second of each and their ratio.
// Python runs in a child process over the operand file this program writes; its figures
// include the interpreter's cost of each loop step, which is also shown taken out.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"

using namespace qx;

namespace {

// per_second multiplies its rounds by this count, so a timed body must do exactly one operation
// per pair or its rate comes out wrong.
constexpr int PAIRS_COUNT = 200000;
constexpr int CHECKED = 2000;  // results compared between both sides

// Output is read back by main: "time" lines carry a name, the raw rate and the rate with the empty
// loop's time taken off, floored at 1e-9 s so the division cannot hit zero. "check" lines follow
// in pair order with sum, difference, product and quotient. q cuts towards zero at 8 decimals and
// drops the sign of a negative zero, so -0.00000000 is printed as 0.00000000.
const char* python_script = R"PY(
import sys, time
from decimal import Decimal, getcontext, ROUND_DOWN
getcontext().prec = 60
Q = Decimal('1e-8')
texts = [l.split() for l in open(sys.argv[1])]
ta = [t[0] for t in texts]; tb = [t[1] for t in texts]
A = [Decimal(x) for x in ta]; B = [Decimal(x) for x in tb]
checked = int(sys.argv[2])
def best(f):
    t = []
    for _ in range(3):
        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)
    return min(t)
def empty():
    for a, b in zip(A, B): pass
def add():
    for a, b in zip(A, B): a + b
def sub():
    for a, b in zip(A, B): a - b
def mul():
    for a, b in zip(A, B): (a * b).quantize(Q, ROUND_DOWN)
def div():
    for a, b in zip(A, B): (a / b).quantize(Q, ROUND_DOWN)
def to_text():
    for a in A: format(a, 'f')
def from_text():
    for s in ta: Decimal(s)
n = len(A)
base = best(empty)
for name, f in [('add', add), ('sub', sub), ('mul', mul), ('div', div), ('to-text', to_text), ('from-text', from_text)]:
    print('time', name, n / best(f), n / max(best(f) - base, 1e-9))
def q(x):
    s = format(x.quantize(Q, ROUND_DOWN), 'f')
    return s[1:] if s.startswith('-') and Decimal(s) == 0 else s
for a, b in list(zip(A, B))[:checked]:
    print('check', q(a + b), q(a - b), q(a * b), q(a / b))
)PY";

std::string operand(std::mt19937_64& rng, bool divisor) {
  // Up to 6 integer digits and 8 decimals, so that products and quotients stay inside 14
  // integer digits; divisors at least 0.01.
  long long ip = (long long)(rng() % 1000000);
  long long fp = (long long)(rng() % 100000000);
  // About a quarter of the operands keep at most two integer digits, which mixes small and large
  // magnitudes.
  if (rng() % 4 == 0) ip %= 100;
  // A divisor of 0.00500000 (ip 0, fp 500000) becomes 0.01500000. This also rules out division by
  // zero and keeps quotients below 1000000 / 0.01 = 100,000,000.
  if (divisor && ip == 0 && fp < 1000000) fp += 1000000;
  char b[40];
  snprintf(b, sizeof b, "%s%lld.%08lld", (rng() & 1) ? "-" : "", ip, fp);
  return b;
}

using Clock = std::chrono::steady_clock;

// Operations per second of `body` run over all pairs, repeated until 0.3 s have passed.
template <class F>
double per_second(F body) {
  int rounds = 0;
  auto start = Clock::now();
  double elapsed = 0;
  // The body runs at least once, and the clock is read once per full pass, so its cost is spread
  // over 200,000 operations. Three passes in 0.4 s give 3 * 200000 / 0.4 = 1,500,000 operations
  // per second.
  do {
    body();
    ++rounds;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 0.3);
  return double(rounds) * PAIRS_COUNT / elapsed;
}

// The write to a volatile must really happen, so the compiler has to compute the sum that the
// timed loops feed into it.
volatile unsigned sink;

// The text is compared character for character with the output of q in the script, so both must
// keep the same form with 8 decimals.
std::string full_text(const uint8_t* n) {
  char b[NUMBER_TEXT_SIZE];
  return number_to_text(n, b, -1, 8);
}

}  // namespace

int main() {
  // The seed is fixed, so each run works on the same operands.
  std::mt19937_64 rng(20240531);
  std::vector<std::string> ta, tb;
  for (int i = 0; i < PAIRS_COUNT; ++i) {
    ta.push_back(operand(rng, false));
    tb.push_back(operand(rng, true));
  }
  // mkstemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char path[] = "/tmp/qx-bench-bcdnum-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) { perror("mkstemp"); return 1; }
  FILE* f = fdopen(fd, "w");
  for (int i = 0; i < PAIRS_COUNT; ++i) fprintf(f, "%s %s\n", ta[i].c_str(), tb[i].c_str());
  // Closing flushes the buffered lines; Python opens this file by name later and must find it
  // complete.
  fclose(f);
  char script_path[] = "/tmp/qx-bench-bcdnum-py-XXXXXX";
  int sfd = mkstemp(script_path);
  if (sfd < 0) { perror("mkstemp"); return 1; }
  if (write(sfd, python_script, strlen(python_script)) < 0) { perror("write"); return 1; }
  close(sfd);

  // Operands are converted ahead of the timing, so the four arithmetic figures contain no text
  // parsing.
  std::vector<std::array<uint8_t, 12>> A(PAIRS_COUNT), B(PAIRS_COUNT);
  for (int i = 0; i < PAIRS_COUNT; ++i) {
    number_from_text(ta[i].c_str(), A[i].data());
    number_from_text(tb[i].c_str(), B[i].data());
  }
  std::map<std::string, double> ours;
  uint8_t r[12];
  unsigned acc = 0;
  // Wraps one arithmetic routine in the timed loop. A byte of each result goes into acc so that
  // the result counts as used.
  auto binary = [&](void (*op)(const uint8_t*, const uint8_t*, uint8_t*)) {
    return per_second([&] {
      for (int i = 0; i < PAIRS_COUNT; ++i) {
        op(A[i].data(), B[i].data(), r);
        acc += r[6];
      }
    });
  };
  ours["add"] = binary(number_add);
  ours["sub"] = binary(number_sub);
  ours["mul"] = binary(number_mul);
  ours["div"] = binary(number_div);
  char text[NUMBER_TEXT_SIZE];
  ours["to-text"] = per_second([&] {
    for (int i = 0; i < PAIRS_COUNT; ++i) acc += uint8_t(number_to_text(A[i].data(), text, -1, 8)[1]);
  });
  ours["from-text"] = per_second([&] {
    for (int i = 0; i < PAIRS_COUNT; ++i) {
      number_from_text(ta[i].c_str(), r);
      acc += r[6];
    }
  });
  sink = acc;

  std::string cmd = "python3 " + std::string(script_path) + " " + path + " " + std::to_string(CHECKED);
  FILE* py = popen(cmd.c_str(), "r");
  std::map<std::string, std::pair<double, double>> theirs;
  // compared is also the index of the pair a check line belongs to, which relies on the script
  // printing the checks in operand order.
  int compared = 0, mismatches = 0;
  char line[512];
  while (py && fgets(line, sizeof line, py)) {
    char what[16], name[16];
    if (sscanf(line, "%15s", what) != 1) continue;
    if (!strcmp(what, "time")) {
      double raw, adjusted;
      if (sscanf(line, "%*s %15s %lf %lf", name, &raw, &adjusted) == 3) theirs[name] = {raw, adjusted};
    } else if (!strcmp(what, "check")) {
      char s[4][64];
      if (sscanf(line, "%*s %63s %63s %63s %63s", s[0], s[1], s[2], s[3]) != 4) continue;
      const auto& a = A[compared];
      const auto& b = B[compared];
      // The order must match the four columns of a check line, because k picks both the routine
      // and the text to compare.
      void (*ops[4])(const uint8_t*, const uint8_t*, uint8_t*) = {number_add, number_sub, number_mul, number_div};
      for (int k = 0; k < 4; ++k) {
        ops[k](a.data(), b.data(), r);
        if (full_text(r) != s[k]) {
          if (++mismatches <= 5)
            fprintf(stderr, "mismatch op %d on %s %s: ours %s, decimal %s\n", k, ta[compared].c_str(),
                    tb[compared].c_str(), full_text(r).c_str(), s[k]);
        }
      }
      ++compared;
    }
  }
  // pclose waits for the child to end, so the two files can be removed after it. The value is a
  // raw wait status: a shell that finds no python3 exits with 127, shown below as 32512.
  int py_status = py ? pclose(py) : -1;
  unlink(path);
  unlink(script_path);

  printf("packed decimal vs Python decimal (libmpdec), %d operand pairs, 8 decimals\n", PAIRS_COUNT);
  printf("%-10s %14s %14s %8s %18s %8s\n", "operation", "qx ops/s", "decimal ops/s", "ratio",
         "decimal-loop ops/s", "ratio");
  for (const char* name : {"add", "sub", "mul", "div", "to-text", "from-text"}) {
    auto it = theirs.find(name);
    // An operation without a time line from Python still gets its own rate printed, with no ratio.
    if (it == theirs.end()) {
      printf("%-10s %14.0f %14s\n", name, ours[name], "(no python3)");
      continue;
    }
    printf("%-10s %14.0f %14.0f %7.1fx %18.0f %7.1fx\n", name, ours[name], it->second.first,
           ours[name] / it->second.first, it->second.second, ours[name] / it->second.second);
  }
  printf("results compared on %d pairs x 4 operations: %d differ\n", compared, mismatches);
  if (py_status != 0) printf("python3 ended with status %d\n", py_status);
  return 0;
}
