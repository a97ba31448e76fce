// Message dispatch against Lua method calls, in one run: 10^7 direct sends of a message that
// the grandparent of a three-deep chain of program classes maps to a method (20 mappings in
// each class), with a stand-in for the interpreter that runs the method as a sum of its two
// arguments, against Lua 5.4's o:m(1, 2) through three __index metatables. Prints the sends
// per second of each and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lib/heap.h"
#include "ui/msgval.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "bench/benchio.h"

using namespace qx;

namespace {

constexpr long SENDS = 10000000;
constexpr int MAPPINGS = 20;
constexpr int MESSAGE = 600;  // mapped in the grandparent

// The interpreter's stand-in: pushed integers are summed, the method answers the sum.
int64_t pushed_sum = 0;
void push_integer() { pushed_sum += *ui_hooks.acc.integer; }
void run_method(int, int) {
  *ui_hooks.acc.integer = int32_t(pushed_sum);
  *ui_hooks.acc.value_type = 3;
  pushed_sum = 0;
}

using qx::bench::seconds_since;

double run_sends(int64_t* total) {
  heap_init();
  ui_hooks_defaults();
  ui_hooks.push_argument = push_integer;
  ui_hooks.call_method = run_method;
  if (!ui_startup() || !create_desktop()) {
    std::fprintf(stderr, "bench_uisend: the object system did not start\n");
    std::exit(1);
  }
  int grand = create_class(nullptr, 2, 0, 0, 0);
  int parent = create_class(nullptr, grand, 0, 0, 0);
  int child = create_class(nullptr, parent, 0, 0, 0);
  int classes[] = {grand, parent, child};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < MAPPINGS; ++k)
      add_class_message(classes[c], MESSAGE + c * MAPPINGS + k, -(1 + c * MAPPINGS + k));
  OBJECT_T* o = create_object(desktop_object(), 40, child, "O", 0, 0, 0);
  int64_t sum = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < SENDS; ++i) sum += mv_long(send_message(o, MESSAGE, mv_int(1), mv_int(2)));
  double t = seconds_since(start);
  *total = sum;
  ui_release();
  return t;
}

const char* lua_program = R"LUA(
local n = ...
local grand = {}
for i = 1, 19 do grand["g" .. i] = function() end end
grand.m = function(self, a, b) return a + b end
local parent = setmetatable({}, {__index = grand})
for i = 1, 20 do parent["p" .. i] = function() end end
local child = setmetatable({}, {__index = parent})
for i = 1, 20 do child["c" .. i] = function() end end
local o = setmetatable({}, {__index = child})
local s = 0
for i = 1, n do s = s + o:m(1, 2) end
return s
)LUA";

double run_lua(int64_t* total) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, lua_program) != LUA_OK) {
    std::fprintf(stderr, "bench_uisend: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
  lua_pushinteger(L, SENDS);
  auto start = std::chrono::steady_clock::now();
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    std::fprintf(stderr, "bench_uisend: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
  double t = seconds_since(start);
  *total = lua_tointeger(L, -1);
  lua_close(L);
  return t;
}

}  // namespace

int main() {
  // The best of three rounds of each, taken in turn, against the noise of a shared machine.
  int64_t ours = 0, theirs = 0;
  double t_send = 1e300, t_lua = 1e300;
  for (int round = 0; round < 3; ++round) {
    t_send = std::min(t_send, run_sends(&ours));
    t_lua = std::min(t_lua, run_lua(&theirs));
  }
  double send_rate = SENDS / t_send, lua_rate = SENDS / t_lua;
  std::printf("message dispatch: %ld sends, a method mapped two classes up (%d mappings each)\n",
              SENDS, MAPPINGS);
  std::printf("  send_message   %12.0f sends/s  (%.3f s, sum %lld)\n", send_rate, t_send,
              static_cast<long long>(ours));
  std::printf("  Lua 5.4 o:m()  %12.0f calls/s  (%.3f s, sum %lld)\n", lua_rate, t_lua,
              static_cast<long long>(theirs));
  std::printf("  ratio send_message / Lua: %.2f\n", send_rate / lua_rate);
  return 0;
}
