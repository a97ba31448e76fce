// The interpreter's command loop against Lua 5.4 on the same counting loop, in one run: QXRUN
// runs a compiled program (increment with a limit variable, GOTO back while indicator 122 is
// off) 10^7 times, Lua runs `repeat i = i + 1 until i > n`. QXRUN's start-up is measured with
// a limit of 0 and subtracted. Prints iterations and instructions per second and the ratios.
#include <lua.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchvrx.h"
#include "tools/vrx/vrxasm.h"

namespace {

using namespace qx::bench;

constexpr long ITERATIONS = 10000000;
constexpr int QX_INSTRUCTIONS_PER_ITERATION = 2;  // the increment and the GOTO

// The counting program with its limit in the data area (immediates hold 16 bits).
bool write_loop_program(const std::string& path, long limit) {
  std::string source =
      "program LOOP\n"
      "number LIMIT " + std::to_string(limit) + "\n"
      "move.i $LIMIT, %200\n"
      "@loop:\n"
      "inc %201, %200\n"
      "goto @loop if !122\n"
      "stop\n";
  return assemble_program("bench_qxrun", source, path);
}

// Runs qxrun on the program in `dir` (output to /dev/null); the wall time, or -1.
double run_qxrun(const std::string& dir) {
  std::string qxrun = std::string(QX_BIN_DIR) + "/qxrun";
  std::vector<std::string> env = {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "QXPATH=" + dir,
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  auto start = clock_type::now();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    char* argv[] = {qxrun.data(), const_cast<char*>("LOOP"), nullptr};
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 223) {
    std::fprintf(stderr, "bench_qxrun: qxrun ended with status %d\n", status);
    return -1;
  }
  return t;
}

double best_qxrun(const std::string& dir, long limit) {
  if (!write_loop_program(dir + "/LOOP.VRX", limit)) return -1;
  double best = -1;
  for (int i = 0; i < 3; ++i) {
    double t = run_qxrun(dir);
    if (t < 0) return -1;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

// Lua's VM instructions per iteration of the loop, counted by the count hook on a short run.
long lua_instructions = 0;
void count_hook(lua_State*, lua_Debug*) { ++lua_instructions; }

const char* lua_loop = "local i, n = 0, ... repeat i = i + 1 until i > n";

double run_lua(long n, bool counted) {
  lua_State* L = luaL_newstate();
  if (luaL_loadstring(L, lua_loop) != LUA_OK) {
    lua_close(L);
    return -1;
  }
  lua_pushinteger(L, lua_Integer(n));
  if (counted) lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
  auto start = clock_type::now();
  int rc = lua_pcall(L, 1, 0, 0);
  double t = seconds_since(start);
  lua_close(L);
  return rc == LUA_OK ? t : -1;
}

}  // namespace

int main() {
  std::string dir = make_scratch("bench_qxrun");
  if (dir.empty()) return 1;

  double qx_start = best_qxrun(dir, 0);
  double qx_full = best_qxrun(dir, ITERATIONS);
  remove_scratch(dir, "bench_qxrun");
  if (qx_start < 0 || qx_full < 0) return 1;
  double qx_loop = qx_full - qx_start;

  lua_instructions = 0;
  run_lua(1000, true);
  long base = lua_instructions;
  lua_instructions = 0;
  run_lua(2000, true);
  double lua_per_iteration = double(lua_instructions - base) / 1000.0;
  double lua_loop = -1;
  for (int i = 0; i < 3; ++i) {
    double t = run_lua(ITERATIONS, false);
    if (t >= 0 && (lua_loop < 0 || t < lua_loop)) lua_loop = t;
  }
  if (lua_loop <= 0 || qx_loop <= 0) return 1;

  double qx_iter = ITERATIONS / qx_loop, lua_iter = ITERATIONS / lua_loop;
  std::printf("Counting loop, %ld iterations (best of 3; QXRUN's start-up of %.3f s taken out)\n",
              ITERATIONS, qx_start);
  std::printf("  %-10s %12s %16s %20s\n", "", "seconds", "iterations/s", "instructions/s");
  std::printf("  %-10s %12.3f %16.0f %20.0f  (%d per iteration)\n", "QXRUN", qx_loop, qx_iter,
              qx_iter * QX_INSTRUCTIONS_PER_ITERATION, QX_INSTRUCTIONS_PER_ITERATION);
  std::printf("  %-10s %12.3f %16.0f %20.0f  (%.1f per iteration)\n", "Lua 5.4", lua_loop, lua_iter,
              lua_iter * lua_per_iteration, lua_per_iteration);
  std::printf("  ratio QXRUN / Lua: iterations %.2f, instructions %.2f\n", qx_iter / lua_iter,
              (qx_iter * QX_INSTRUCTIONS_PER_ITERATION) / (lua_iter * lua_per_iteration));
  return 0;
}
