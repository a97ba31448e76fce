// Group 18: the new program file checked as the loader checks one, then its data area, its
// argument-list area and its instruction array put in place of the running program's.
#include "runtime/loadcode.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/vblock.h"
#include "runtime/interp.h"
#include "runtime/loadprog.h"
#include "runtime/operand.h"
#include "runtime/runloop.h"

namespace qx {

// The record is heap memory owned through this pointer. The instruction array is created over it,
// so the array has to be freed before the file is closed.
POOLED_FILE_T* loaded_code_file = nullptr;

namespace {

constexpr int64_t BLOCK = 128;
// Elements run from 0 to the last instruction, so 65534 means 65535 elements, the largest count
// that 16 bits hold.
constexpr int32_t LAST_INSTRUCTION_LIMIT = 65534;  // the array counts elements in 16 bits
constexpr size_t NAME_LIMIT = 77;                  // a name, ".VRX" and the zero in 82 bytes

// What is learnt about the new file while the running program is still whole, so that a rejected
// file costs it nothing.
struct NEW_CODE_T {
  uint8_t header[PROGRAM_HEADER_SIZE];
  int64_t file_size = 0;
  int32_t last = 0;
  uint32_t data_size = 0;
  uint16_t arglist_size = 0;
};

int32_t header_long(const uint8_t* h, size_t at) { return get_le32s(h + at); }
uint16_t header_word(const uint8_t* h, size_t at) { return get_le16(h + at); }

bool section_in_file(const NEW_CODE_T& c, size_t block_word, int64_t bytes) {
  // The product is taken in 64 bits and cannot overflow. Block 10 with 500 bytes needs a file of
  // at least 1280 + 500 = 1780 bytes.
  int64_t at = int64_t(header_word(c.header, block_word)) * BLOCK;
  if (bytes >= 0 && at + bytes <= c.file_size) return true;
  set_error(30);
  return false;
}

// Step 1 and the loader's checks, before anything of the running program is given up.
bool check_new_code(POOLED_FILE_T* file, NEW_CODE_T* c) {
  uint8_t status = 0;
  if (file_read_at(file, c->header, &status, PROGRAM_HEADER_SIZE, 0) != PROGRAM_HEADER_SIZE || status) {
    set_error(30);
    return false;
  }
  if (c->header[PH_FORMAT_MARK] != 1) {
    set_error(35);
    return false;
  }
  if (c->header[PH_VERSION_FLAG] == 31 && !revision_in_range(c->header, 0)) {
    set_error(4131);
    return false;
  }
  c->file_size = file_size(file, &status);
  // A size that cannot be read counts as 0, which makes the data section check below fail with
  // error 30.
  if (status) c->file_size = 0;
  int32_t last = header_long(c->header, PH_LAST_INSTRUCTION);
  int32_t data = header_long(c->header, PH_DATA_SIZE);
  if (last < 0 || last > LAST_INSTRUCTION_LIMIT || data < 0 || data >= 65536) {
    set_error(35);
    return false;
  }
  c->last = last;
  c->data_size = uint32_t(data);
  c->arglist_size = header_word(c->header, PH_ARGLIST_SIZE);
  // Each section holds one element more than its count: a last instruction of 99 needs 100 * 12 =
  // 1200 bytes. With an argument size of 0 the block word is not looked at.
  return section_in_file(*c, PH_DATA_BLOCK, int64_t(c->data_size) + 1) &&
         (c->arglist_size == 0 || section_in_file(*c, PH_ARGLIST_BLOCK, int64_t(c->arglist_size) + 1)) &&
         section_in_file(*c, PH_CODE_BLOCK, (int64_t(last) + 1) * int64_t(INSTRUCTION_SIZE));
}

// Steps 2 and 3: the old code and data given up, the new ones read. A failed read ends the
// program (the stop flag): nothing freed is used again.
void replace_code(POOLED_FILE_T* file, const NEW_CODE_T& c) {
  for (void*& b : prog.report_break) mem_free(&b);
  if (prog.code) free_virtual_array(prog.code);
  prog.code = nullptr;
  // When the area is shared, the pointer is the data block itself, and freeing it here too would
  // free that block twice.
  if (prog.arglist != prog.data) mem_free(&prog.arglist);
  prog.arglist = nullptr;
  prog.arglist_size = 0;
  mem_free(&prog.data);
  prog.data_size = 0;
  close_loaded_code_file();
  // Ownership passes here, before any read can fail. From now on the caller must not free the
  // record, and after a failed read close_loaded_code_file still finds it.
  loaded_code_file = file;
  cmdregs.command = 0;
  cmdregs.pc = 1;

  // Variable 24, filled at i = 4, supplies cmdregs.last further down, so this copy has to come
  // first.
  for (int i = 0; i <= IV_HEADER_LAST - IV_HEADER_FIRST; ++i)
    intvar[IV_HEADER_FIRST + i] = header_long(c.header, PH_HEADER_LONGS + 4 * size_t(i));
  // The count passed is the last index, not the number of bytes: a data size of 1000 reads 1001
  // bytes.
  prog.data = read_program_section(file, 1, c.data_size, header_word(c.header, PH_DATA_BLOCK));
  if (prog.data && c.arglist_size) {
    prog.arglist = read_program_section(file, 1, c.arglist_size, header_word(c.header, PH_ARGLIST_BLOCK));
    prog.arglist_size = c.arglist_size;
  } else {
    // Also reached when the data read failed: arglist then becomes null like data, and the test
    // below stops the run.
    prog.arglist = prog.data;
  }
  if (!prog.data || !prog.arglist) {
    interp.stop = 1;
    return;
  }
  prog.data_size = c.data_size;
  prog.code = create_virtual_array(INSTRUCTION_SIZE, uint32_t(c.last) + 1, VA_OWN_FILE | VA_LOCK_CURRENT,
                                   file, header_word(c.header, PH_CODE_BLOCK) * BLOCK);
  if (!prog.code) {
    interp.stop = 1;
    return;
  }
  // The 22 words fill variables 40 to 61, so they also overwrite the return-stack depth (60) and
  // its first entry (61).
  for (int i = 0; i < KEY_LABEL_WORDS; ++i)
    intvar[IV_KEY_LABELS + i] = get_le16s(c.header + PH_KEY_LABELS + 2 * i);
  cmdregs.last = intvar[IV_LAST_INSTRUCTION];
  uint32_t free_bytes = mem_available();
  intvar[IV_FREE_MEMORY] = free_bytes > INT32_MAX ? INT32_MAX : int32_t(free_bytes);
}

}  // namespace

void close_loaded_code_file() {
  if (!loaded_code_file) return;
  // The close status is dropped: the record is freed whether or not the close succeeded.
  uint8_t status = 0;
  file_close(loaded_code_file, &status);
  mem_free(&loaded_code_file);
}

void load_program_code(const char* name) {
  char file_name[NAME_LIMIT + 5];
  size_t n = strnlen(name, NAME_LIMIT);
  std::memcpy(file_name, name, n);
  std::memcpy(file_name + n, ".VRX", 5);
  POOLED_FILE_T* file = nullptr;
  if (!mem_alloc(&file, sizeof *file)) return;
  file_pool_init_record(file, "");
  uint8_t status = 255;
  // The pool's flag is saved and put back before the status is tested, so the setting covers this
  // one open on success and failure alike.
  uint8_t detach = file_pool_detach_flag;
  file_pool_detach_flag = 1;
  open_file(file, file_name, &status);
  file_pool_detach_flag = detach;
  if (status) {
    mem_free(&file);
    set_error(31);
    set_error_detail(name);
    return;
  }
  NEW_CODE_T code;
  if (!check_new_code(file, &code)) {
    // Until replace_code is called the file belongs to this function, so a rejected one is closed
    // and freed here.
    file_close(file, &status);
    mem_free(&file);
    return;
  }
  replace_code(file, code);
}

void exec_load_code_command() {
  // 1152 is 18 * 64, that is group 18 with zero in the low six bits.
  if (cmdregs.command != 1152) return;
  load_operand_as(cmdregs.op1, VT_STRING);
  // The copy below needs a length of at most 255, so that the text and its zero fit the 256 bytes
  // of name.
  cut_valstr_255();
  char name[256];
  std::memcpy(name, valstr, size_t(valstr_length) + 1);
  load_program_code(name);
}

}  // namespace qx
