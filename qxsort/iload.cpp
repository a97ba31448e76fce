// QXSORT.VRX's texts read from its start-up lines, the plain key reader, the helpers shared
// with QXMAINT and QXINDEX, and the routines that do nothing in QXSORT.
#include "qxsort/iload.h"

#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/filepool.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/keyboard.h"
#include "lib/keytab.h"
#include "lib/memalloc.h"
#include "lib/mouse.h"
#include "lib/rdini.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "platform/keydec.h"
#include "ui/util.h"

namespace qx {

char* static_texts[SORT_STATIC_TEXTS];
char* static_error_texts[SORT_ERROR_TEXTS];
uint8_t texts_loaded = 0;

namespace {

// Storage classes that start-up lines use (the operand descriptor's bits 0-3).
enum : uint8_t { OP_NONE = 0, OP_STRING = 5, OP_IMMEDIATE = 7, OP_VARIABLE = 8 };

uint8_t input_ended = 0;
std::string found_path;

void (*saved_clear[SCREEN_DRIVERS])() = {};
uint8_t clear_suppressed = 0;

uint16_t share_saved = SHARE_DENY_NONE;

void no_clear() {}

[[noreturn]] void copy_failed(int line, const char* pointer) {
  char check[80];
  internal_check_text(check, sizeof check, "iload", line, pointer);
  internal_error(check);
}

// An operand of a start-up line: the 16-bit value and its storage class.
struct OPERAND_T {
  int16_t value;
  uint8_t storage;
};
OPERAND_T operand(const uint8_t* b) { return {int16_t(get_le16(b)), uint8_t(b[2] & 0x0F)}; }

// The operand as an integer: an immediate value, an integer variable (a negative number: the
// key number of that key code), a string constant read as a number, nothing as 0.
int32_t int_argument(const OPERAND_T& o) {
  switch (o.storage) {
    case OP_IMMEDIATE: return o.value;
    case OP_VARIABLE:
      if (o.value < 0) return key_logical(uint16_t(o.value & 0x7FFF));
      return o.value < UI_INTEGER_VARIABLES ? ui_intvar[o.value] : 0;
    case OP_STRING: {
      uint16_t at = uint16_t(o.value);
      if (at < 1 || at > ui_program.data_size) return 0;
      size_t n = ui_program.data[at - 1];
      if (at + n > ui_program.data_size + 1) return 0;
      std::string t(reinterpret_cast<const char*>(ui_program.data + at), n);
      return text_to_long(t.c_str());
    }
    default: return 0;
  }
}

// The operand as a text in the value buffer; false with error 35 for a string constant that
// does not lie in the data area.
bool text_argument(const OPERAND_T& o) {
  ui_value_buffer[0] = '\0';
  if (o.storage == OP_STRING) {
    uint16_t at = uint16_t(o.value);
    if (at < 1 || at > ui_program.data_size || at + size_t(ui_program.data[at - 1]) > ui_program.data_size + 1) {
      set_error(35);
      return false;
    }
    size_t n = ui_program.data[at - 1];
    std::memcpy(ui_value_buffer, ui_program.data + at, n);
    ui_value_buffer[n] = '\0';
    return true;
  }
  if (o.storage == OP_IMMEDIATE || o.storage == OP_VARIABLE) {
    char number[16];
    std::memcpy(ui_value_buffer, long_to_text(int_argument(o), number), std::strlen(number) + 1);
  }
  return true;
}

// The page of commands 456 and 457: integer variable 12; null when it names no page.
uint8_t* current_page_record() { return ui_page_record(ui_intvar[12]); }

void run_startup_lines() {
  for (int32_t n = 1; n <= ui_program.last_instruction && !error_pending(); ++n) {
    const uint8_t* line = ui_program.code + size_t(n) * UI_INSTRUCTION_SIZE;
    uint16_t command = get_le16(line);
    OPERAND_T a = operand(line + 2), b = operand(line + 5);
    switch (command) {
      case 1: {  // static text
        int32_t i = int_argument(a);
        if (i < 0 || i >= SORT_STATIC_TEXTS || !text_argument(b)) {
          set_error(53);
          break;
        }
        if (static_texts[i]) tool_free(static_texts[i]);
        static_texts[i] = tool_strdup(ui_value_buffer);
        if (!static_texts[i]) copy_failed(108, "static_text[i]");
        break;
      }
      case 2: {  // error text
        int32_t i = int_argument(a) - SORT_ERROR_FIRST;
        if (i < 0 || i >= SORT_ERROR_TEXTS || !text_argument(b)) {
          set_error(53);
          break;
        }
        if (static_error_texts[i]) tool_free(static_error_texts[i]);
        static_error_texts[i] = tool_strdup(ui_value_buffer);
        if (!static_error_texts[i]) copy_failed(118, "static_error_text[i]");
        break;
      }
      case 134:  // integer variable
        if (b.storage == OP_VARIABLE && b.value >= 0 && b.value < UI_INTEGER_VARIABLES)
          ui_intvar[b.value] = int_argument(a);
        break;
      case 456:  // page origin: row, column
        if (uint8_t* p = current_page_record()) {
          p[PG_ROW] = uint8_t(int_argument(a));
          p[PG_COLUMN] = uint8_t(int_argument(b));
        }
        break;
      case 457:  // page colours: window colour, page colour, each only when not 0
        if (uint8_t* p = current_page_record()) {
          if (int32_t w = int_argument(a)) p[PG_WINDOW_COLOUR] = uint8_t(w);
          if (int32_t c = int_argument(b)) p[PG_COLOUR] = uint8_t(c);
        }
        break;
      default:
        set_error(53);
        break;
    }
  }
}

void mark_input_ended() { input_ended = 1; }

void null_op() {}
void null_cursor(int, int) {}
int null_key() { return 0; }
void null_char(int) {}
void null_write(const uint8_t*, int) {}

}  // namespace

int load_program_texts(const char* program_path, const char* default_name) {
  std::memset(static_texts, 0, sizeof static_texts);
  std::memset(static_error_texts, 0, sizeof static_error_texts);
  std::memset(ui_intvar, 0, sizeof ui_intvar);
  texts_loaded = 1;
  if (!ui_value_buffer && !allocate_ui_buffers()) return 1;
  // The program's own path without its extension, when its UI program lies there.
  std::string name = program_path ? program_path : "";
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  if (name.empty() || !find_file_path((name + ".VRX").c_str())) name = default_name;
  if (!open_ui_program_file(name.c_str())) return 1;
  run_startup_lines();
  return error_pending() ? 1 : 0;
}

void free_program_texts() {
  if (!texts_loaded) return;
  for (char*& t : static_texts)
    if (t) {
      tool_free(t);
      t = nullptr;
    }
  for (char*& t : static_error_texts)
    if (t) {
      tool_free(t);
      t = nullptr;
    }
  texts_loaded = 0;
}

const char* static_text(int n) { return n >= 0 && n < SORT_STATIC_TEXTS ? static_texts[n] : nullptr; }

const char* error_text(int n) {
  int i = n - SORT_ERROR_FIRST;
  return i >= 0 && i < SORT_ERROR_TEXTS ? static_error_texts[i] : nullptr;
}

int wait_key_with_cursor() {
  show_hardware_cursor();
  int key = KN_ENTER;
  // The reader waits in the input pump itself, so that the end of input (which makes every
  // further read give nothing) ends the wait as Enter instead of repeating it.
  while (!input_ended) {
    if (uint16_t code = poll_key_code()) {
      key = key_logical(code);
      break;
    }
    if (!input_ended) plat::input_pump(-1);
  }
  hide_hardware_cursor();
  return key;
}

int poll_key_logical() {
  uint16_t code = poll_key_code();
  return code ? key_logical(code) : 0;
}

void install_sort_key_reader() {
  edit_key_reader = wait_key_with_cursor;
  plat::set_input_end_action(mark_input_ended);
}

int open_file_by_path(int n, const char* path) {
  uint8_t* entry = isam_keyp();
  std::memset(entry, 0, FILELIST_ENTRY_SIZE);
  if (std::strlen(path) > DBFILE_NAME_SIZE - 1) {
    // The engine keeps root names of 80 characters: a longer one is refused, never cut.
    set_error(75);
    set_error_detail(path);
    return 1;
  }
  std::memcpy(entry, path, std::strlen(path));
  return db_open_no_index(-n);
}

const char* find_file_path(const char* name) {
  POOLED_FILE_T record;
  file_pool_init_record(&record, "");
  uint8_t status = 255;
  open_file(&record, name, &status);
  if (status) return nullptr;
  found_path = record.name;
  file_close(&record, &status);
  return found_path.c_str();
}

void suppress_clear_screen() {
  if (clear_suppressed) return;
  for (int i = 0; i < SCREEN_DRIVERS; ++i) {
    saved_clear[i] = screen_drivers[i].clear;
    screen_drivers[i].clear = no_clear;
  }
  clear_suppressed = 1;
}

void restore_clear_screen() {
  if (!clear_suppressed) return;
  for (int i = 0; i < SCREEN_DRIVERS; ++i) screen_drivers[i].clear = saved_clear[i];
  clear_suppressed = 0;
}

uint16_t get_share_mode() { return file_share_mode; }

void swap_share_mode(uint16_t mode) {
  share_saved = file_share_mode;
  file_share_mode = mode;
}

void restore_share_mode() { file_share_mode = share_saved; }

bool assign_main_indexes(FCB_T* f) {
  if (build_field_index_map(f)) return false;
  bool changed = false;
  for (int m = 1; m <= fcb_nf(f); ++m) {
    uint16_t covering = f->field_index_map[m];
    int main = field_main_index(f, m);
    if ((main != 0 && (covering & (1u << (main - 1)))) || (main == 0 && covering == 0)) continue;
    int lowest = 0;
    for (int i = 1; i <= 15 && !lowest; ++i)
      if (covering & (1u << (i - 1))) lowest = i;
    if (lowest == main) continue;
    uint8_t* d = field_def(f, m);
    d[2] = uint8_t((d[2] & 0x0F) | (lowest << 4));
    changed = true;
  }
  return changed;
}

void install_sort_null_routines() {
  SCREEN_DRIVER_T& g = screen_drivers[DRV_GRAPHICS];
  g = SCREEN_DRIVER_T{null_op, null_cursor, null_cursor, null_key, null_op,
                      null_char, null_write, null_write, null_op, null_char};
  ini_object_sections = 0;
  mouse_switch_enabled = 0;
}

}  // namespace qx
