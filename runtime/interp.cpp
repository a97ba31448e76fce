// The interpreter's state records and the small accessors of the loaded program's blocks.
#include "runtime/interp.h"

#include <cstring>

namespace qx {

// Null until a buffer is attached; set_valstr then returns at once and leaves the old length as it
// was.
char* valstr = nullptr;
uint16_t valstr_length = 0;
char* altstr = nullptr;
uint16_t altstr_length = 0;
uint32_t acc_string_size = 0;
uint16_t max_string_length = MAX_STRING_DEFAULT;
ACCUMULATOR_T acc;
COMMAND_REGS_T cmdregs;
DECODED_OPERAND_T decoded;
int32_t intvar[INT_VARIABLES];
uint8_t indicator[INDICATORS];
PROGRAM_T prog;
DISPLAY_STATE_T display;
INTERP_T interp;

void set_valstr(const char* text, size_t n) {
  if (!valstr || acc_string_size == 0) return;
  size_t limit = max_string_length;
  // The tighter limit wins, with one byte kept for the NUL: a size of 2048 and a maximum of 4000
  // give 2047.
  if (limit > acc_string_size - 1) limit = acc_string_size - 1;
  if (n > limit) n = limit;
  if (n) std::memmove(valstr, text, n);
  valstr[n] = '\0';
  valstr_length = uint16_t(n);
}

void set_valstr_text(const char* text) { set_valstr(text, text ? std::strlen(text) : 0); }

uint32_t data_area_bytes() { return prog.data ? prog.data_size + 1 : 0; }

uint32_t arglist_area_bytes() {
  if (!prog.arglist) return 0;
  // A shared area has arglist_size 0, so the data area's size has to stand in.
  return prog.arglist == prog.data ? data_area_bytes() : prog.arglist_size + 1;
}

uint8_t* window_record(int w) {
  // Record 0 exists, so w may equal window_count.
  if (!prog.window_table || w < 0 || w > prog.window_count) return nullptr;
  return prog.window_table + size_t(w) * WINDOW_RECORD_SIZE;
}

uint8_t* page_record(int p) {
  // Pages count from 1 but records from 0: page 3 lies at 2 * PAGE_RECORD_SIZE.
  if (!prog.page_table || p < 1 || p > prog.page_count) return nullptr;
  return prog.page_table + size_t(p - 1) * PAGE_RECORD_SIZE;
}

}  // namespace qx
