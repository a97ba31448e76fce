// Loading a compiled program in the order of its sixteen steps, with the section reads, the
// image buffer and the window places, and the freeing and compacting of the program's blocks.
#include "runtime/loadprog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/heap.h"
#include "lib/isam/lock.h"
#include "lib/memalloc.h"
#include "lib/rdini.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/envtab.h"
#include "runtime/entry.h"
#include "runtime/interp.h"
#include "runtime/loadcode.h"
#include "runtime/runloop.h"

namespace qx {

namespace {

constexpr int64_t BLOCK = PROGRAM_BLOCK;
constexpr size_t WORD_BUFFER_SIZE = 82;             // a word, ".VRX" and the zero
constexpr size_t NAME_LIMIT = WORD_BUFFER_SIZE - 5;
constexpr int32_t LAST_INSTRUCTION_LIMIT = 65534;   // the array counts elements in 16 bits

// Set by load_program before any section is read, and 0 when the size cannot be had, so that
// in_file then refuses each section. It describes prog.file, not a code file that replaced its
// instructions.
int64_t program_file_size = 0;

uint16_t header_word(size_t at) { return get_le16(prog.header + at); }
int32_t header_long(size_t at) { return get_le32s(prog.header + at); }

// Error 30 unless bytes [offset, offset + n) lie in the program file.
bool in_file(int64_t offset, int64_t n) {
  // The end may equal the file size: in a file of 4096 bytes, offset 4000 passes with 96 bytes and
  // sets error 30 with 97.
  if (offset >= 0 && n >= 0 && offset + n <= program_file_size) return true;
  set_error(30);
  return false;
}

// A section of count + 1 elements at a header block word, checked against the file first.
uint8_t* read_section(size_t element_size, int64_t count, size_t block_word) {
  uint16_t block = header_word(block_word);
  // The byte count is worked out in 64 bits, so a huge count from the header fails this test
  // instead of wrapping to a small allocation.
  if (!in_file(block * BLOCK, int64_t(element_size) * (count + 1))) return nullptr;
  return read_program_section(&prog.file, element_size, count, block);
}

// The header's counts: none negative, a data area below 65536 bytes, a last instruction that
// the instruction array can count.
bool header_counts_valid() {
  int32_t pages = header_long(PH_PAGE_COUNT), windows = header_long(PH_WINDOW_COUNT);
  int32_t data = header_long(PH_DATA_SIZE), last = header_long(PH_LAST_INSTRUCTION);
  if (pages < 0 || windows < 0 || data < 0 || data >= 65536 || last < 0 ||
      last > LAST_INSTRUCTION_LIMIT) {
    set_error(35);
    return false;
  }
  // Stored only after all four counts have passed, so a rejected header leaves the zeros that
  // load_program put here.
  prog.page_count = pages;
  prog.window_count = windows;
  prog.data_size = uint32_t(data);
  return true;
}

// Each read is followed by a test of the pending error, and the first failure ends the sequence.
// Blocks already read stay in prog, where free_program finds them when load_program cleans up.
void read_sections() {
  prog.page_table = read_section(PAGE_RECORD_SIZE, prog.page_count, PH_PAGE_BLOCK);
  if (error_pending()) return;
  prog.window_table = read_section(WINDOW_RECORD_SIZE, prog.window_count, PH_WINDOW_BLOCK);
  if (error_pending()) return;
  prog.data = read_section(1, prog.data_size, PH_DATA_BLOCK);
  if (error_pending()) return;
  uint16_t size = header_word(PH_ARGLIST_SIZE);
  if (size == 0) {
    // Equal pointers are the only mark of a shared area. free_program and compact_program compare
    // them so that the block is freed or moved once.
    prog.arglist = prog.data;
    prog.arglist_size = 0;
    return;
  }
  // No error test is needed after this last read, because read_program makes one as soon as this
  // method returns.
  prog.arglist = read_section(1, size, PH_ARGLIST_BLOCK);
  prog.arglist_size = size;
}

// Every resident page text lies in the file (before the image buffer is allocated).
bool page_texts_in_file() {
  for (int p = 1; p <= prog.page_count; ++p) {
    const uint8_t* r = page_record(p);
    uint16_t length = get_le16(r + PG_LENGTH);
    // The text's place is counted in blocks but its length in bytes. Pages that are not resident
    // or have no text are passed over, so their place word is not checked.
    if ((r[PG_FLAGS] & PAGE_RESIDENT) && length && !in_file(get_le16(r + PG_TEXT) * BLOCK, length))
      return false;
  }
  return true;
}

void create_code_array() {
  prog.code = create_virtual_array(INSTRUCTION_SIZE, uint32_t(header_long(PH_LAST_INSTRUCTION)) + 1,
                                   VA_OWN_FILE | VA_LOCK_CURRENT, &prog.file,
                                   header_word(PH_CODE_BLOCK) * BLOCK);
}

// Steps 11 to 15: the program's state once its blocks are in memory.
void prepare_program_state() {
  // This must come before IND_MULTI_USER is set below, which it would otherwise clear again.
  std::memset(indicator, 0, sizeof indicator);
  for (int i = 0; i < KEY_LABEL_WORDS; ++i)
    intvar[IV_KEY_LABELS + i] = get_le16s(prog.header + PH_KEY_LABELS + 2 * i);
  std::memcpy(prog.pads, prog.header + PH_PADS, sizeof prog.pads);
  interp.trace = 0;
  intvar[IV_GOSUB_ORIGIN] = 1;
  // Variables 25, 26 and 34 were already filled by the header copy in read_program. The
  // assignments here override those values, so they have to run after it.
  intvar[IV_PAGE_LENGTH] = ini_channel_defaults[0];
  intvar[IV_PAGE_END_MODE] = ini_channel_defaults[1];
  intvar[IV_LAST_ROW] = screen.last_row;
  intvar[IV_LAST_COLUMN] = screen.last_col;
  // Two 16-bit halves in one variable: 1 in the low half and 2 in the high half, 131073 in all.
  intvar[IV_WINDOW_COLOURS] = 1 | (2 << 16);
  // Packed the same way, 8 low and 1028 high. Variable 80 lies just past the range 0 to 79 that
  // load_program clears, so it gets its value here at each load.
  intvar[IV_NO_VALIDATE_KEYS] = 8 | (1028 << 16);

  int32_t revision = header_long(PH_REVISION);
  // The byte moves to bits 8 to 15 and its sign is spread over the upper half: 0x01 gives 0x100,
  // and 0x80 gives 0xFFFF8000.
  uint32_t options = uint32_t(terminal.leave_when_full) << 8;
  if (terminal.leave_when_full & 0x80) options |= 0xFFFF0000u;
  if (revision >= 24) options |= 0x400 | 0x4000;
  interp.option_word = options;

  display.origin_row = display.origin_col = 0;
  interp.handler_depth = 0;
  cmdregs.last = header_long(PH_LAST_INSTRUCTION);
  uint32_t free_bytes = mem_available();
  intvar[IV_FREE_MEMORY] = free_bytes > INT32_MAX ? INT32_MAX : int32_t(free_bytes);
  indicator[IND_MULTI_USER] = multi_user;

  switch_window_driver(0, revision >= 30 ? 1 : 0);

  size_t n = 0;
  while (n < 76 && prog.header[n] && prog.header[n] != ',') ++n;
  // The name counts only when a comma ends it within the first 76 bytes: "STOCK,2" gives "STOCK",
  // while "STOCK" alone gives an empty name. A longer name is then cut to 15 characters.
  if (n == 76 || prog.header[n] != ',') n = 0;
  if (n > PROGRAM_NAME_SIZE - 1) n = PROGRAM_NAME_SIZE - 1;
  std::memcpy(prog.name, prog.header, n);
  prog.name[n] = '\0';
}

// Steps 5 to 10 on the open program file; they stop at the first error.
void read_program() {
  uint8_t status = 0;
  if (file_read_at(&prog.file, prog.header, &status, PROGRAM_HEADER_SIZE, 0) != PROGRAM_HEADER_SIZE ||
      status) {
    set_error(30);
    return;
  }
  // The copy comes before the format and version checks, so even a rejected program leaves its
  // header values in variables 20 to 38.
  for (int i = 0; i <= IV_HEADER_LAST - IV_HEADER_FIRST; ++i)
    intvar[IV_HEADER_FIRST + i] = header_long(PH_HEADER_LONGS + 4 * size_t(i));
  if (prog.header[PH_FORMAT_MARK] != 1) {
    set_error(35);
    return;
  }
  if (prog.header[PH_VERSION_FLAG] == 31 && !revision_in_range(prog.header, 0)) {
    set_error(4131);
    return;
  }
  if (!header_counts_valid()) return;
  read_sections();
  if (error_pending() || !page_texts_in_file()) return;
  // The size is derived from the page and window tables, which is why both have to be read first.
  uint32_t size = image_buffer_size();
  if (error_pending()) return;
  if (!mem_alloc(&prog.image, size)) {
    compact_program();
    return;
  }
  prog.image_size = size;
  std::memset(prog.image, 0, size);
  // The image pointer and its size reach the placing through program_sections, so both must
  // already be set in prog.
  place_windows();
  if (error_pending()) return;
  // Made last, so that a compact_program call during the section reads finds prog.code still null
  // and has no array to rebuild.
  create_code_array();
}

}  // namespace

uint8_t* read_program_section(POOLED_FILE_T* file, size_t element_size, int64_t count,
                              uint16_t block) {
  size_t bytes = element_size * size_t(count + 1);
  uint8_t* p = static_cast<uint8_t*>(mem_alloc_retry(bytes));
  // Memory is compacted once before the second try. That can move the program's blocks, so a
  // caller must fetch pointers into them again from prog after this call.
  if (!p) {
    compact_program();
    p = static_cast<uint8_t*>(mem_alloc_retry(bytes));
    if (!p) {
      set_error(10);
      fatal_exit();
    }
  }
  uint8_t status = 0;
  // A short read fails even when the status is 0. The buffer is freed here, so the caller gets
  // either a complete section or null with error 30.
  if (file_read_at(file, p, &status, bytes, block * BLOCK) != bytes || status) {
    mem_free(&p);
    set_error(30);
    return nullptr;
  }
  return p;
}

// The image-buffer placing over the running program's sections.
static PROGRAM_SECTIONS_T program_sections() {
  // A snapshot of the current pointers and counts. It has to be built anew for each use, because
  // compact_program changes the addresses and read_program adds the image later.
  PROGRAM_SECTIONS_T sec;
  sec.file = &prog.file;
  sec.page_table = prog.page_table;
  sec.page_count = prog.page_count;
  sec.window_table = prog.window_table;
  sec.window_count = prog.window_count;
  sec.image = prog.image;
  sec.image_size = prog.image_size;
  return sec;
}

uint32_t image_buffer_size() { return program_image_size(program_sections()); }

void place_windows() {
  PROGRAM_SECTIONS_T sec = program_sections();
  place_program_windows(sec, terminal.fill_char);
}

void free_program() {
  for (void*& b : prog.report_break) mem_free(&b);
  // The instruction array goes before the file beneath it is closed. prog.file itself stays open
  // here; close_program_file deals with that.
  if (prog.code) free_virtual_array(prog.code);
  prog.code = nullptr;
  close_loaded_code_file();
  if (prog.arglist != prog.data) mem_free(&prog.arglist);
  prog.arglist = nullptr;
  mem_free(&prog.data);
  mem_free(&prog.window_table);
  mem_free(&prog.page_table);
  mem_free(&prog.image);
  prog.image_size = 0;
}

void compact_program() {
  if (prog.code) {
    free_virtual_array(prog.code);
    create_code_array();
  }
  // Sharing has to be noted before the data block moves, since afterwards the old arglist address
  // need not equal the new data address. A shared pointer then just follows the data.
  bool shared = prog.arglist == prog.data;
  if (prog.data) prog.data = static_cast<uint8_t*>(heap_move_block_down(prog.data));
  if (shared) prog.arglist = prog.data;
  else if (prog.arglist) prog.arglist = static_cast<uint8_t*>(heap_move_block_down(prog.arglist));
  if (prog.window_table)
    prog.window_table = static_cast<uint8_t*>(heap_move_block_down(prog.window_table));
  if (prog.page_table) prog.page_table = static_cast<uint8_t*>(heap_move_block_down(prog.page_table));
  if (prog.image) prog.image = static_cast<uint8_t*>(heap_move_block_down(prog.image));
}

void close_program_file() {
  // The flag makes a second call, or one after a failed open, do nothing.
  if (!prog.file_open) return;
  uint8_t status = 0;
  file_close(&prog.file, &status);
  prog.file_open = 0;
}

// Failure is reported through the pending error, not a return value. On success the program's
// blocks are in prog, its file is open and the next instruction is number 1.
void load_program() {
  // 1-2: the program's variables and blocks empty, the registers at their start.
  std::memset(intvar, 0, sizeof(int32_t) * 80);
  entry_state = ENTRY_STATE_T{};
  // The pointers are overwritten, not freed, so the previous program must have gone through
  // free_program before this runs.
  prog.page_table = prog.window_table = prog.data = prog.arglist = prog.image = nullptr;
  prog.code = nullptr;
  prog.image_size = prog.data_size = prog.arglist_size = 0;
  prog.page_count = prog.window_count = 0;
  for (void*& b : prog.report_break) b = nullptr;
  screen_set_attribute(ATTR_HIGHLIGHT);
  display.page_colour = 2;
  display.window_colour = 1;
  display.forced_colour = 0;
  char word[WORD_BUFFER_SIZE];
  next_command_line_word(word, NAME_LIMIT + 1);
  cmdregs.command = 0;
  display.current_page = display.current_window = 0;
  err_state.current_line = 0;
  editor.upper_case = 0;
  interp.stop = 0;
  interp.error_noted = 0;
  cmdregs.pc = 1;
  prog.symbols_opened = 0;

  // 3: the default program.
  prog.loading_default = 0;
  // Any word that sorts at or below "." selects the default program: an empty word, "." itself, or
  // one such as "-X". ".A" sorts higher and is taken as a name.
  if (std::strcmp(word, ".") <= 0) {
    const char* menu = plat::get_env("QXMENU");
    std::snprintf(word, NAME_LIMIT + 1, "%s", menu ? menu : "MENU");
    prog.loading_default = 1;
  }

  // 4: the program file, giving up its descriptor when the pool needs one.
  char name[WORD_BUFFER_SIZE];
  size_t n = strnlen(word, NAME_LIMIT);
  std::memcpy(name, word, n);
  std::memcpy(name + n, ".VRX", 5);
  // Starts as a failure value, so the open counts as good only if open_file sets it to 0.
  uint8_t status = 255;
  uint8_t detach = file_pool_detach_flag;
  file_pool_detach_flag = 1;
  open_file(&prog.file, name, &status);
  file_pool_detach_flag = detach;
  if (status) {
    screen_clear();
    set_error(31);
    set_error_detail(word);
    // Nothing has been read yet, so this path leaves without free_program and without setting
    // file_open.
    if (prog.loading_default) intvar[IV_EXIT_VALUE] = -1;
    return;
  }
  prog.file_open = 1;
  program_file_size = file_size(&prog.file, &status);
  if (status) program_file_size = 0;

  // 5-15.
  read_program();
  if (!error_pending()) prepare_program_state();

  // 16: a program that failed is not run; a failed default program ends the run.
  if (error_pending()) {
    // The error is tested afresh, so one raised while the state was prepared also lands here. The
    // blocks go, but file_open stays 1, and the file still has to be closed through
    // close_program_file.
    free_program();
    if (prog.loading_default) intvar[IV_EXIT_VALUE] = -1;
  }
}

}  // namespace qx
