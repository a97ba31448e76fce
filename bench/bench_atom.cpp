// An ATOM array used as a dynamic array against a Lua 5.4 table, in one run: twenty rounds of
// 13,000 texts set by message 18 through send commands (argument lists), read back by
// message 17 and sorted by message 60, beside the same texts put into a Lua table, read back
// and sorted by table.sort. A stand-in for the interpreter serves the argument lists. Prints
// the time of each, the ratio, and whether both sorted the texts alike.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lib/heap.h"
#include "ui/atomic.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "bench/benchio.h"

using namespace qx;

namespace {

constexpr int ELEMENTS = 13000;
constexpr int ROUNDS = 20;
constexpr int ATOM_CLASS = 19;

// The texts: five digits each, in an order of their own.
std::vector<std::string> texts() {
  std::vector<std::string> t;
  char b[16];
  for (int i = 0; i < ELEMENTS; ++i) {
    std::snprintf(b, sizeof b, "k%05d", int((int64_t(i) * 7919) % 100000));
    t.push_back(b);
  }
  return t;
}

// The interpreter's stand-in: one argument list of three operands, the message, an index and
// a text (or the place a result text goes).
struct LIST_T {
  int32_t message = 0, index = 0;
  const char* text = "";
  std::string result;
} the_list;
constexpr int LIST = 1;

void load_text(const char* t) {
  size_t n = std::min(std::strlen(t), size_t(2047));
  std::memcpy(ui_hooks.acc.valstr, t, n);
  ui_hooks.acc.valstr[n] = 0;
  *ui_hooks.acc.valstr_length = uint16_t(n);
  *ui_hooks.acc.value_type = VT_STRING;
}
int list_count(int offset) { return offset == LIST ? 3 : 0; }
int list_type(int, int b) { return b == 2 ? 5 : 7 | 3 << 4; }
void list_load(int, int b, int type) {
  if (b == 2) {
    load_text(the_list.text);
    return;
  }
  *ui_hooks.acc.integer = b == 0 ? the_list.message : the_list.index;
  *ui_hooks.acc.value_type = VT_INTEGER;
  if (type == VT_STRING) load_text(std::to_string(*ui_hooks.acc.integer).c_str());
}
void list_store(int, int b, int) {
  if (b == 2) the_list.result.assign(ui_hooks.acc.valstr, *ui_hooks.acc.valstr_length);
}

using qx::bench::seconds_since;

// One send command: message `m` with index i and text t.
void send(int id, int m, int32_t i, const char* t) {
  the_list.message = m;
  the_list.index = i;
  the_list.text = t;
  exec_send_command(id, LIST, 0);
}

double run_atom(const std::vector<std::string>& src, std::string* first, std::string* last,
                size_t* read) {
  heap_init();
  ui_hooks_defaults();
  ui_hooks.arg_list_count = list_count;
  ui_hooks.arg_list_type = list_type;
  ui_hooks.arg_list_load = list_load;
  ui_hooks.arg_list_store = list_store;
  if (!ui_startup() || !create_desktop()) {
    std::fprintf(stderr, "bench_atom: the object system did not start\n");
    std::exit(1);
  }
  OBJECT_T* a = create_object(desktop_object(), 46, ATOM_CLASS, "A", 0, 0, 0);
  int id = a->id;
  *read = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < ROUNDS; ++r) {
    send(id, 59, 0, "");
    for (int i = 0; i < ELEMENTS; ++i) send(id, 18, i, src[size_t(i)].c_str());
    for (int i = 0; i < ELEMENTS; ++i) {
      send(id, 17, i, "");
      *read += the_list.result.size();
    }
    send(id, 60, 0, "");
  }
  double t = seconds_since(start);
  send(id, 17, 0, "");
  *first = the_list.result;
  send(id, 17, ELEMENTS - 1, "");
  *last = the_list.result;
  ui_release();
  return t;
}

const char* lua_program = R"LUA(
local src, rounds = ...
local n = #src
local t, read
for r = 1, rounds do
  t = {}
  for i = 1, n do t[i] = src[i] end
  read = 0
  for i = 1, n do read = read + #t[i] end
  table.sort(t)
end
return t[1], t[n], read
)LUA";

double run_lua(const std::vector<std::string>& src, std::string* first, std::string* last,
               size_t* read) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, lua_program) != LUA_OK) {
    std::fprintf(stderr, "bench_atom: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
  lua_createtable(L, int(src.size()), 0);
  for (size_t i = 0; i < src.size(); ++i) {
    lua_pushstring(L, src[i].c_str());
    lua_rawseti(L, -2, lua_Integer(i + 1));
  }
  lua_pushinteger(L, ROUNDS);
  auto start = std::chrono::steady_clock::now();
  if (lua_pcall(L, 2, 3, 0) != LUA_OK) {
    std::fprintf(stderr, "bench_atom: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
  double t = seconds_since(start);
  *first = lua_tostring(L, -3);
  *last = lua_tostring(L, -2);
  *read = size_t(lua_tointeger(L, -1)) * ROUNDS;
  lua_close(L);
  return t;
}

}  // namespace

int main() {
  std::vector<std::string> src = texts();
  // The best of three rounds of each, taken in turn, against the noise of a shared machine.
  std::string first, last, lua_first, lua_last;
  size_t read = 0, lua_read = 0;
  double t_atom = 1e300, t_lua = 1e300;
  for (int round = 0; round < 3; ++round) {
    t_atom = std::min(t_atom, run_atom(src, &first, &last, &read));
    t_lua = std::min(t_lua, run_lua(src, &lua_first, &lua_last, &lua_read));
  }
  long ops = long(ROUNDS) * (2L * ELEMENTS + 2);
  std::printf("dynamic array: %d rounds of %d texts set, read back and sorted\n", ROUNDS, ELEMENTS);
  std::printf("  ATOM by send commands  %8.3f s  (%.0f messages/s)\n", t_atom, ops / t_atom);
  std::printf("  Lua 5.4 table          %8.3f s\n", t_lua);
  std::printf("  ratio ATOM / Lua time: %.2f\n", t_atom / t_lua);
  std::printf("  both sorted alike: %s (first %s, last %s; %zu and %zu characters read)\n",
              first == lua_first && last == lua_last && read == lua_read ? "yes" : "NO",
              first.c_str(), last.c_str(), read, lua_read);
  return 0;
}
