// Name lookup in the program's debug-symbol index through the library's symbol-table reader.
#include "runtime/runsym.h"

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/symtab.h"
#include "runtime/interp.h"

namespace qx {

namespace {

char* symbuf = nullptr;

}  // namespace

const char* lookup_symbol(const char* name) {
  if (get_le16(prog.header + PH_SYMBOL_BLOCK) == 0 || !prog.file_open || !name) return nullptr;
  if (!prog.symbols_opened) {
    if (open_symbol_table(&prog.file, prog.header) != 0) return nullptr;
    if (!symbuf && !mem_alloc(&symbuf, SYMBOL_BUFFER_SIZE)) {
      char check[80];
      internal_check_text(check, sizeof check, "runsym", 97, "symbuf");
      internal_error(check);
    }
    prog.symbols_opened = 1;
  }
  return find_symbol(name, symbuf, SYMBOL_BUFFER_SIZE - 1) ? symbuf : nullptr;
}

}  // namespace qx
