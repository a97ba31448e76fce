// Command group 6: opening and closing database files by file number, with the cached index
// levels of the index that operand 2 (or variable 16) names.
#include <iterator>

#include "lib/errstat.h"
#include "lib/isam/isopen.h"
#include "lib/memalloc.h"
#include "runtime/commands.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/runloop.h"

namespace qx {

namespace {

// Operand 1's file: 0 or 255 the current file (variable 15), which must name a file 1..255.
int operand_file() {
  decode_operand(cmdregs.op1);
  int32_t n = decoded.file;
  if (n == 0 || n == 255) n = intvar[IV_CURRENT_FILE];
  if (n < 1 || n > 255) {
    set_error(75);
    return 0;
  }
  return int(n);
}

void open_file_command() {
  int n = operand_file();
  if (!n) return;
  load_operand_as(cmdregs.op2, VT_INTEGER);
  db_open(n, acc.integer, 8, 0);
  intvar[IV_FREE_MEMORY] = mem_available_int();
}

void close_file_command() {
  int n = operand_file();
  if (n) db_close(n);
}

void open_as_file_command() {
  int n = operand_file();
  if (!n) return;
  load_operand_as(cmdregs.op2, VT_STRING);
  cut_valstr_255();
  db_open_as(n, valstr, intvar[IV_CURRENT_FIELD], 12, 0);
  intvar[IV_FREE_MEMORY] = mem_available_int();
}

using FILE_HANDLER = void (*)();

const FILE_HANDLER file_commands[] = {
    open_file_command,     // 384 open file, index
    close_file_command,    // 385 close file
    open_as_file_command,  // 386 open file under a root name
};

}  // namespace

void exec_file_command() {
  size_t i = size_t(cmdregs.command) - 384;
  if (i >= std::size(file_commands)) return;
  file_commands[i]();
  indicator[IND_FAILED] = error_pending() ? 1 : 0;
}

}  // namespace qx
