// Name lookup in the program's debug-symbol index through the library's symbol-table reader,
// and the name of a symbol number (through the index's symbol-number table, or made up).
#include "runtime/runsym.h"

#include <cstdio>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/symtab.h"
#include "runtime/interp.h"

namespace qx {

namespace {

constexpr uint32_t NUMBER_TABLE = 2048;  // the symbol-number table after the 512 buckets

char* symbuf = nullptr;

void take_symbol_buffer() {
  if (symbuf || mem_alloc(&symbuf, SYMBOL_BUFFER_SIZE)) return;
  char check[80];
  internal_check_text(check, sizeof check, "runsym", 97, "symbuf");
  internal_error(check);
}

// The program's index, opened on first use in the program; false when it has none.
bool symbol_index_open() {
  if (get_le16(prog.header + PH_SYMBOL_BLOCK) == 0 || !prog.file_open) return false;
  if (!prog.symbols_opened) {
    if (open_symbol_table(&prog.file, prog.header) != 0) return false;
    take_symbol_buffer();
    prog.symbols_opened = 1;
  }
  return true;
}

// The file offset of symbol b's entry, 0 when the table gives none.
uint32_t symbol_entry(int b) {
  uint32_t at = symbol_table.start + NUMBER_TABLE + 4 * uint32_t(b);
  if (read_symbol_block(at) != 0 || symbol_table.block_length < 4) return 0;
  return get_le32(symbol_table.block);
}

const char* made_up(const char* form, int value) {
  std::snprintf(symbuf, SYMBOL_BUFFER_SIZE, form, value);
  return symbuf;
}

}  // namespace

const char* lookup_symbol(const char* name) {
  if (!name || !symbol_index_open()) return nullptr;
  return find_symbol(name, symbuf, SYMBOL_BUFFER_SIZE - 1) ? symbuf : nullptr;
}

const char* symbol_name(int n) {
  take_symbol_buffer();
  const int b = n > 0 && (n & 0x1000) ? n & 0xFFF : n;
  if (!symbol_index_open()) return made_up("MSG_%d", b);
  if (b >= 0 && b <= get_le16(prog.header + PH_SYMBOL_COUNT)) {
    if (uint32_t entry = symbol_entry(b); entry && read_symbol_block(entry) == 0) {
      next_symbol_string(symbuf, SYMBOL_BUFFER_SIZE - 1);
      return symbuf;
    }
  }
  if (b < 0) return made_up("Line:%d", -b);
  if (n > 0 && (n & 0x1000)) return made_up(n & 0x2000 ? "SET_PROPERTY_ID_%d" : "GET_PROPERTY_ID_%d", b);
  if (n > 0 && (n & 0x4000)) return made_up("GET_CHILD_%d", n & 0x7FFF);
  return made_up("MSG_%d", b);
}

}  // namespace qx
