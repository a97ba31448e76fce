// The interpreter's unit-test set-up and the in-memory program blocks.
#include "tests/runtime/support/rtfix.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/natset.h"
#include "runtime/argstack.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"
#include "lib/vblock.h"
#include "runtime/start.h"

namespace qx::test {

// Gives each interpreter test a clean global state and builds the blocks of a program in memory.
// The add functions append items to a MEMORY_PROGRAM_T and return the offset or number an operand
// uses; install() then points prog at the vectors. Adding can move a vector, so install() must be
// called again after a later add. Instructions are kept apart, in a virtual array owned by
// install_code and free_code.
void reset_interpreter() {
  static bool started = [] {
    heap_init();
    init_interpreter_state();
    return true;
  }();
  (void)started;
  clear_error();
  // Must come before prog is cleared, or the handle of the last test's instruction array would be
  // lost.
  free_code();
  std::memset(intvar, 0, sizeof intvar);
  std::memset(indicator, 0, sizeof indicator);
  prog = PROGRAM_T{};
  display = DISPLAY_STATE_T{};
  interp = INTERP_T{};
  cmdregs = COMMAND_REGS_T{};
  clear_arg_stack();
  acc = ACCUMULATOR_T{};
  set_valstr("", 0);
  altstr[0] = '\0';
  altstr_length = 0;
  max_string_length = MAX_STRING_DEFAULT;
  natset_defaults();
  runtime_hooks = RUNTIME_HOOKS_T{};
}

uint16_t MEMORY_PROGRAM_T::add_string(int capacity, const std::string& text) {
  // The offset names the first character, past the capacity and length bytes. In an empty area,
  // capacity 3 with "ab" gives the bytes 3, 2, 'a', 'b', 0, 0 and returns 2. Both counts are
  // single bytes, and the text must not exceed the capacity.
  size_t o = data.size() + 2;
  data.push_back(uint8_t(capacity));
  data.push_back(uint8_t(text.size()));
  for (int i = 0; i < capacity; ++i) data.push_back(i < int(text.size()) ? uint8_t(text[size_t(i)]) : 0);
  data.push_back(0);
  return uint16_t(o);
}

uint16_t MEMORY_PROGRAM_T::add_number(const uint8_t* number) {
  size_t o = data.size() + 1;
  data.insert(data.end(), number, number + 12);
  return uint16_t(o);
}

uint16_t MEMORY_PROGRAM_T::add_real(double value) {
  // One more than the index of the first byte, as in add_number: after 10 bytes the value fills 10
  // to 17 and 11 is returned.
  size_t o = data.size() + 1;
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint8_t b[8];
  put_le64(b, bits);
  data.insert(data.end(), b, b + 8);
  return uint16_t(o);
}

int MEMORY_PROGRAM_T::add_window(uint8_t type, uint16_t input) {
  // Record 0 is a blank filler, so the first window added starts at byte 16 and gets number 1.
  if (windows.empty()) windows.assign(16, 0);
  size_t at = windows.size();
  windows.resize(at + 16, 0);
  windows[at + 14] = type;
  put_le16(&windows[at + 6], input);
  return int(at / 16);
}

void MEMORY_PROGRAM_T::install() {
  // One byte at least keeps the size below from wrapping around when 1 is subtracted.
  if (data.empty()) data.push_back(0);
  prog.data = data.data();
  prog.data_size = uint32_t(data.size() - 1);
  if (windows.empty()) windows.assign(16, 0);
  prog.window_table = windows.data();
  prog.window_count = int32_t(windows.size() / 16 - 1);
  if (arglist.empty()) {
    prog.arglist = prog.data;
    prog.arglist_size = 0;
  } else {
    prog.arglist = arglist.data();
    prog.arglist_size = uint32_t(arglist.size() - 1);
  }
}

OPERAND_BYTES_T operand(uint8_t storage_class, uint8_t value_type, uint16_t value, bool indirect) {
  // Class 14, type 2, value 0xFFFE and indirect give FE FF AE, as 0x0E, 0x20 and 0x80 are
  // combined. The class must stay below 16 and the type below 8, or they spill into their
  // neighbours' bits.
  return OPERAND_BYTES_T{{uint8_t(value & 0xFF), uint8_t(value >> 8),
                          uint8_t(storage_class | (value_type << 4) | (indirect ? 0x80 : 0))}};
}

OPERAND_BYTES_T field_operand(uint8_t file, uint8_t field, uint8_t storage_class,
                              uint8_t value_type, bool indirect) {
  // File 3 and field 5 make the value 0x0503, so the file is the first byte of the descriptor.
  return operand(storage_class, value_type, uint16_t(file | (field << 8)), indirect);
}

void install_code(const std::vector<INSTRUCTION_T>& code) {
  free_code();
  // One element more than there are instructions, because numbering starts at 1.
  prog.code = create_virtual_array(12, uint32_t(code.size() + 1), 0, nullptr, 0);
  for (size_t i = 0; i < code.size(); ++i) {
    uint8_t* r = virtual_array_element(prog.code, uint32_t(i + 1));
    put_le16(r, code[i].command);
    std::memcpy(r + 2, code[i].op1.b, 3);
    std::memcpy(r + 5, code[i].op2.b, 3);
    std::memcpy(r + 8, code[i].conditions, 3);
    r[11] = 0;
    vblock_mark_dirty(prog.code);
  }
  cmdregs.last = int32_t(code.size());
  cmdregs.pc = 1;
  interp.stop = 0;
}

void free_code() {
  if (prog.code) free_virtual_array(prog.code);
  // Clearing the handle makes a second call harmless; both reset_interpreter and install_code call
  // this without checking.
  prog.code = nullptr;
}

std::string valstr_text() { return std::string(valstr, valstr_length); }

}  // namespace qx::test
