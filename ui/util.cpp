// Loading a tool's UI program in the order of the loader's steps: the header and its checks,
// each section read whole after its place in the file was checked, the image buffer with the
// windows placed, and the program's names; and its release.
#include "ui/util.h"

#include <cstdio>
#include <cstring>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/files.h"
#include "ui/defmsg.h"
#include "ui/ui_init.h"

namespace qx {

// Loads a compiled UI program into ui_program and releases it again. load_ui_program prepares
// buffers, hooks, the object system and the desktop before it opens the file; the header then
// supplies the counts and block numbers with which the sections are read. Most reading steps
// report failure through the pending error, which is tested before the next step. The file stays
// open after a successful load until close_ui_program_file or the next open closes it.
UI_PROGRAM_T ui_program;
int32_t ui_intvar[UI_INTEGER_VARIABLES];
char* ui_value_buffer = nullptr;
char* ui_line_buffer = nullptr;

namespace {

constexpr size_t NAME_LIMIT = 77;                   // a name with ".VRX" in an 82-byte buffer
constexpr int32_t LAST_INSTRUCTION_LIMIT = 65534;

int64_t file_bytes = 0;

int32_t header_long(size_t at) { return get_le32s(ui_program.header + at); }
uint16_t header_word(size_t at) { return get_le16(ui_program.header + at); }

// A range may end exactly at the end of the file: offset 512 with 100 bytes fits a file of 612
// bytes. Otherwise error 30 is left pending, so callers just return.
bool in_file(int64_t offset, int64_t n) {
  if (offset >= 0 && n >= 0 && offset + n <= file_bytes) return true;
  set_error(30);
  return false;
}

// count + 1 elements at the block of a header word, read whole into a new block.
uint8_t* read_section(size_t element_size, int64_t count, size_t block_word) {
  // The count acts as a highest index, so one more element is read: a last instruction of 9 gives
  // 10 records. The 64-bit product keeps large header counts from wrapping before the range check.
  int64_t bytes = int64_t(element_size) * (count + 1);
  int64_t at = int64_t(header_word(block_word)) * PROGRAM_BLOCK;
  if (!in_file(at, bytes)) return nullptr;
  auto* p = static_cast<uint8_t*>(tool_alloc(size_t(bytes)));
  if (!p) {
    char check[80];
    internal_check_text(check, sizeof check, "util", 329, "vrx_data_p");
    internal_error(check);
  }
  uint8_t status = 0;
  // A short read counts as a failure even with status 0. The block is freed here because the
  // caller gets null and could not release it.
  if (file_read_at(&ui_program.file, p, &status, size_t(bytes), at) != size_t(bytes) || status) {
    tool_free(p);
    set_error(30);
    return nullptr;
  }
  return p;
}

// All four values are checked before any is stored, so a rejected header leaves the counts in
// ui_program as they were. Negative values have to be refused here because the counts later become
// sizes and loop limits.
bool counts_valid() {
  int32_t pages = header_long(PH_PAGE_COUNT), windows = header_long(PH_WINDOW_COUNT);
  int32_t data = header_long(PH_DATA_SIZE), last = header_long(PH_LAST_INSTRUCTION);
  if (pages < 0 || windows < 0 || data < 0 || data >= 65536 || last < 0 || last > LAST_INSTRUCTION_LIMIT) {
    set_error(35);
    return false;
  }
  ui_program.page_count = pages;
  ui_program.window_count = windows;
  ui_program.data_size = uint32_t(data);
  ui_program.last_instruction = last;
  return true;
}

// Checks just the resident pages with a non-zero length; other pages are passed over. The page
// table must already be loaded, since the records are read without a null test.
bool page_texts_in_file() {
  for (int p = 1; p <= ui_program.page_count; ++p) {
    const uint8_t* r = ui_page_record(p);
    uint16_t length = get_le16(r + PG_LENGTH);
    if ((r[PG_FLAGS] & PAGE_RESIDENT) && length &&
        !in_file(int64_t(get_le16(r + PG_TEXT)) * PROGRAM_BLOCK, length))
      return false;
  }
  return true;
}

PROGRAM_SECTIONS_T sections() {
  PROGRAM_SECTIONS_T s;
  s.file = &ui_program.file;
  s.page_table = ui_program.page_table;
  s.page_count = ui_program.page_count;
  s.window_table = ui_program.window_table;
  s.window_count = ui_program.window_count;
  s.image = ui_program.image;
  s.image_size = ui_program.image_size;
  return s;
}

// Steps 3 to 6 on the open file; they stop at the first error.
void read_program() {
  uint8_t status = 0;
  if (file_read_at(&ui_program.file, ui_program.header, &status, PROGRAM_HEADER_SIZE, 0) !=
          PROGRAM_HEADER_SIZE ||
      status) {
    set_error(30);
    return;
  }
  std::memcpy(ui_program.header_copy, ui_program.header + UI_HEADER_COPY_FIRST, UI_HEADER_COPY_SIZE);
  if (ui_program.header[PH_FORMAT_MARK] != 1) {
    set_error(35);
    return;
  }
  if (!counts_valid()) return;
  ui_program.page_table = read_section(PAGE_RECORD_SIZE, ui_program.page_count, PH_PAGE_BLOCK);
  if (error_pending()) return;
  ui_program.window_table = read_section(WINDOW_RECORD_SIZE, ui_program.window_count, PH_WINDOW_BLOCK);
  if (error_pending()) return;
  ui_program.data = read_section(1, ui_program.data_size, PH_DATA_BLOCK);
  if (error_pending()) return;
  // Without an argument-list section the pointer shares the data block. free_ui_tables recognises
  // this by comparing the two pointers and so frees the block once.
  if (uint16_t size = header_word(PH_ARGLIST_SIZE); size == 0) {
    ui_program.arglist = ui_program.data;
    ui_program.arglist_size = 0;
  } else {
    ui_program.arglist = read_section(1, size, PH_ARGLIST_BLOCK);
    ui_program.arglist_size = size;
    if (error_pending()) return;
  }
  ui_program.code = read_section(UI_INSTRUCTION_SIZE, ui_program.last_instruction, PH_CODE_BLOCK);
  if (error_pending() || !page_texts_in_file()) return;
  // The size is worked out from the loaded tables while the image pointer is still unset; the
  // buffer is allocated from the answer.
  uint32_t size = program_image_size(sections());
  if (error_pending()) return;
  ui_program.image = static_cast<uint8_t*>(tool_calloc(size));
  if (!ui_program.image) {
    // Clears an error the allocation may have raised, so that 36 is the one left pending.
    clear_error();
    set_error(36);
    return;
  }
  ui_program.image_size = size;
  // sections() returns a snapshot, so it is taken again now that the image and its size are set.
  PROGRAM_SECTIONS_T s = sections();
  place_program_windows(s, terminal.fill_char);
}

// The tables are freed first, because the assignment wipes the pointers to them. The file record
// and its open flag are carried across the reset.
void reset_state() {
  free_ui_tables();
  POOLED_FILE_T keep_file = ui_program.file;
  uint8_t keep_open = ui_program.file_open;
  ui_program = UI_PROGRAM_T{};
  ui_program.file = keep_file;
  ui_program.file_open = keep_open;
}

}  // namespace

uint8_t* ui_page_record(int p) {
  if (!ui_program.page_table || p < 1 || p > ui_program.page_count) return nullptr;
  // Page 1 sits in slot 0 of its table, whereas window 1 sits in slot 1 of its own, so the two
  // index formulas must not be made alike.
  return ui_program.page_table + size_t(p - 1) * PAGE_RECORD_SIZE;
}

uint8_t* ui_window_record(int w) {
  if (!ui_program.window_table || w < 1 || w > ui_program.window_count) return nullptr;
  return ui_program.window_table + size_t(w) * WINDOW_RECORD_SIZE;
}

void free_ui_tables() {
  // This has to come before the loop, which clears the data pointer that the comparison needs.
  if (ui_program.arglist && ui_program.arglist != ui_program.data) tool_free(ui_program.arglist);
  ui_program.arglist = nullptr;
  for (uint8_t** p : {&ui_program.page_table, &ui_program.window_table, &ui_program.data,
                      &ui_program.code, &ui_program.image}) {
    if (*p) tool_free(*p);
    *p = nullptr;
  }
  ui_program.image_size = 0;
}

// Answers 1 when loaded, or 0 with an error pending. After a failed read the tables are gone but
// file_open stays 1, so a later close or open still closes the file.
int open_ui_program_file(const char* name) {
  // 1: the loader state empty (a program file still open from before is closed).
  if (ui_program.file_open) {
    uint8_t status = 0;
    file_close(&ui_program.file, &status);
  }
  reset_state();
  ui_program.file_open = 0;

  // 2: the program file along the data path; the tool only reads it.
  char word[NAME_LIMIT + 1];
  // A null or empty name selects MENU, and a longer name is cut to 77 characters.
  std::snprintf(word, sizeof word, "%s", name && *name ? name : "MENU");
  char file_name[NAME_LIMIT + 8];
  std::snprintf(file_name, sizeof file_name, "%s.VRX", word);
  // Starts as a failure, so the open counts as successful only if the call sets it to 0.
  uint8_t status = 255;
  open_on_path(&ui_program.file, file_name, &status, plat::OPEN_READ);
  if (status) {
    screen_clear();
    set_error(31);
    set_error_detail(word);
    return 0;
  }
  ui_program.file_open = 1;
  file_bytes = file_size(&ui_program.file, &status);
  // With a size of 0 each section's range check fails, so loading ends with error 30.
  if (status) file_bytes = 0;

  // 3-6.
  read_program();
  if (error_pending()) {
    free_ui_tables();
    return 0;
  }

  // 8: the pad characters and the two names.
  std::memcpy(ui_program.pads, ui_program.header + PH_PADS, sizeof ui_program.pads);
  // The name is the header text before the first comma: "ORDERS," gives 6 characters. If a zero
  // byte or the 76-byte limit comes first, the name is left empty.
  size_t n = 0;
  while (n < 76 && ui_program.header[n] && ui_program.header[n] != ',') ++n;
  if (n == 76 || ui_program.header[n] != ',') n = 0;
  if (n > UI_NAME_SIZE - 1) n = UI_NAME_SIZE - 1;
  std::memcpy(ui_program.name, ui_program.header, n);
  ui_program.name[n] = '\0';
  std::strcpy(ui_program.second_name, "SYSTEM");
  return 1;
}

void close_ui_program_file() {
  if (error_pending()) show_error();
  if (ui_program.file_open) {
    uint8_t status = 0;
    file_close(&ui_program.file, &status);
    ui_program.file_open = 0;
  }
  free_ui_tables();
  screen_set_attribute(ATTR_NORMAL);
}

// Both buffers exist afterwards or neither does: if one allocation fails, the other buffer is
// released and error 10 is set.
int allocate_ui_buffers() {
  ui_value_buffer = static_cast<char*>(tool_calloc(UI_VALUE_BUFFER_SIZE));
  ui_line_buffer = static_cast<char*>(tool_calloc(UI_LINE_BUFFER_SIZE));
  if (ui_value_buffer && ui_line_buffer) return 1;
  free_ui_buffers();
  set_error(10);
  return 0;
}

void free_ui_buffers() {
  if (ui_value_buffer) tool_free(ui_value_buffer);
  if (ui_line_buffer) tool_free(ui_line_buffer);
  ui_value_buffer = ui_line_buffer = nullptr;
}

int load_ui_program(const char* name) {
  // Testing one buffer is enough because the two are allocated and freed together. A failure
  // further down leaves the earlier steps in place; nothing is undone here.
  if (!ui_value_buffer && !allocate_ui_buffers()) return 0;
  install_tool_ui_hooks();
  if (!ui_startup()) return 0;
  apply_tool_class_handlers();
  if (!create_desktop()) return 0;
  if (!open_ui_program_file(name)) return 0;
  // The names of messages 315-318: the program's own, and the second one "SYSTEM".
  set_program_text_slots(ui_program.name);
  // Written after set_program_text_slots, so slot 0 ends up with "SYSTEM" whatever that call put
  // there.
  copy_cut(program_text_slot[0], PROGRAM_TEXT_SIZE, ui_program.second_name);
  set_tool_end_keys();
  RunUiStartup();
  return 1;
}

void unload_ui_program() {
  screen_clear();
  close_ui_program_file();
}

// The error is cleared once shown, since the loading steps treat a pending error as a signal to
// stop.
void show_pending_error() {
  if (!error_pending()) return;
  show_error();
  clear_error();
}

int32_t ui_program_revision() { return header_long(PH_REVISION); }

// The comparison uses all 32 bits, but the message shows the low 16: a revision of 65566 is
// displayed as 30. A mismatch ends in fatal_exit with error 99 set.
void check_ui_program_version(int expected) {
  int32_t revision = ui_program_revision();
  if (revision == expected) return;
  set_error(99);
  char detail[64];
  std::snprintf(detail, sizeof detail, ".EXE : %d  - .VRX : %d", expected,
                int(uint16_t(uint32_t(revision) & 0xFFFF)));
  set_error_detail(detail);
  fatal_exit();
}

}  // namespace qx
