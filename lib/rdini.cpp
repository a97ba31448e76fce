// QXINI.CFG: lines "N=value" with N = section << 8 | item, dispatched to the section's loader.
#include "lib/rdini.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/chartab.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/keytab.h"
#include "lib/natset.h"
#include "lib/rdinicri.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "lib/strutil.h"
#include "lib/termlist.h"
#include "lib/uicolor.h"
#include "platform/envtab.h"
#include "platform/files.h"

namespace qx {

char ini_wait_prompt[INI_WAIT_PROMPT_SIZE] = "PLEASE PRESS ANY KEY TO CONTINUE ";
int16_t ini_channel_defaults[2] = {55, 0};
uint8_t ini_object_sections = 1;

namespace {

int16_t low16(int32_t v) { return int16_t(uint16_t(uint32_t(v) & 0xFFFF)); }

int16_t number(const char* value) { return low16(text_to_long(value)); }

// The next number of a list: characters that are neither digits nor "-" are skipped; false
// when no number is left.
bool next_number(const char*& p, int32_t* out) {
  while (*p && !((*p >= '0' && *p <= '9') || *p == '-')) ++p;
  if (!*p) return false;
  *out = text_to_long(p);
  if (*p == '-') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  return true;
}

// Copies at most limit characters of value into a buffer of limit + 1 bytes.
void copy_cut(char* out, size_t limit, const char* value) {
  size_t n = strnlen(value, limit);
  std::memcpy(out, value, n);
  out[n] = '\0';
}

void load_section(int section, int item, const char* value) {
  switch (section) {
    case 1:
      if (item < LOGICAL_KEYS) logical_key_table[item] = uint16_t(number(value));
      break;
    case 2:
      load_terminal(value, item);
      break;
    case 3:
      ext_key_table[item] = uint16_t(number(value));
      break;
    case 8:
      if (ini_object_sections) load_ini_colours(item, value);
      break;
    case 9:
      if (ini_object_sections) load_ini_ui_chars(item, value);
      break;
    case 10: load_ini_national(item, value); break;
    case 11: load_ini_char_tables(item, value); break;
    case 13: load_ini_texts(item, value); break;
    case 14: read_crit_setting(item, value); break;
    default: break;
  }
}

}  // namespace

void ini_texts_defaults() {
  std::strcpy(ini_wait_prompt, "PLEASE PRESS ANY KEY TO CONTINUE ");
  ini_channel_defaults[0] = 55;
  ini_channel_defaults[1] = 0;
}

void load_ini_national(int item, const char* value) {
  int16_t v = number(value);
  NATIONAL_SETTINGS_T& n = natset();
  switch (item) {
    case 0: {
      const char* p = value;
      int32_t first = 0, second = 0;
      if (next_number(p, &first)) terminal.highlight_codes[2] = uint8_t(first);
      if (next_number(p, &second)) terminal.normal_codes[2] = uint8_t(second);
      break;
    }
    case 1:
      if (v == 0 || v == 1) terminal.leave_when_full = uint8_t(v);
      break;
    case 2:
      if (v >= 0 && v <= 2) {
        terminal.date_flags = uint8_t((terminal.date_flags & ~3) | v);
        n.date_order = uint8_t(v);
        n.date_separator = v == 2 ? '.' : '/';
      }
      break;
    case 3:
      if (v == 0) {
        n.decimal_separator = '.';
        n.thousands_separator = ',';
      } else if (v == 1) {
        n.decimal_separator = ',';
        n.thousands_separator = '.';
      }
      break;
    case 4:
      if (v == 0) terminal.date_flags &= uint8_t(~0x80);
      if (v == 1) terminal.date_flags |= 0x80;
      break;
    case 5:
      if (v == 0 || v == 1)
        terminal.index_create_mode = uint8_t((terminal.index_create_mode & ~3) | (v + 1));
      break;
    case 6: copy_cut(n.currency, CURRENCY_TEXT_SIZE - 1, value); break;
    case 7: terminal.fill_char = uint8_t(v); break;
    case 8:
      copy_cut(terminal.graph_display_driver, sizeof terminal.graph_display_driver - 1, value);
      break;
    case 9: terminal.graph_mode = uint16_t(v); break;
    case 10:
      copy_cut(terminal.graph_printer_driver, sizeof terminal.graph_printer_driver - 1, value);
      break;
    default: break;
  }
}

void load_ini_texts(int item, const char* value) {
  switch (item) {
    case 0: natset().date_separator = char(number(value)); break;
    case 1: copy_cut(ini_wait_prompt, INI_WAIT_PROMPT_SIZE - 1, value); break;
    case 2:
    case 3: ini_channel_defaults[item - 2] = number(value); break;
    case 4: copy_cut(error_fallback_open, ERROR_FALLBACK_OPEN_SIZE - 1, value); break;
    case 5: copy_cut(error_fallback_none, ERROR_FALLBACK_NONE_SIZE - 1, value); break;
    case 6: copy_cut(error_fallback_range, ERROR_FALLBACK_RANGE_SIZE - 1, value); break;
    default: break;
  }
}

void load_ini_char_tables(int item, const char* value) {
  int32_t n = text_to_long(value);
  if (n < 0) return;
  int32_t entry = n / 65536;
  uint16_t v = uint16_t(n % 65536);
  if (entry > 255) return;  // the tables have 256 entries
  switch (item) {
    case 0: upper_case_table[size_t(entry)] = uint8_t(v); break;
    case 1: lower_case_table[size_t(entry)] = uint8_t(v); break;
    case 2: char_class_table[size_t(entry)] = v; break;
    case 3: char_key_table[size_t(entry)] = v; break;
    default: break;
  }
}

void load_ini_colours(int item, const char* value) {
  if (item >= UI_CLASS_COLOURS) return;
  uint8_t* tables[3] = {ui_settings.class_colour1, ui_settings.class_colour2,
                        ui_settings.class_palette};
  const char* p = value;
  for (uint8_t* table : tables) {
    int32_t v = 0;
    if (!next_number(p, &v)) break;
    table[item] = uint8_t(v);
  }
}

void load_ini_ui_chars(int item, const char* value) {
  if (item <= 8) {
    const char* p = value;
    int32_t b = 0, c = 0;
    if (!next_number(p, &b) || !next_number(p, &c)) return;
    int64_t index = int64_t(b) * 8 + item;
    if (b < 0 || index >= UI_PALETTE_BYTES) return;  // outside the 64-byte palette
    ui_settings.palette[index] = uint8_t(c);
    return;
  }
  if (item >= 16 && item <= 19) {
    copy_cut(ui_settings.marker[item - 16], UI_MARKER_SIZE - 1, value);
    return;
  }
  int16_t v = number(value);
  switch (item) {
    case 32: ui_settings.menu_extra_width = v; break;
    case 33: ui_settings.scroll_up_char = v; break;
    case 34: ui_settings.scroll_down_char = v; break;
    case 35: ui_settings.scroll_track_char = v; break;
    case 36: ui_settings.edit_initial_option = v; break;
    case 37: ui_settings.double_click_ticks = v; break;
    default: break;  // item 20 and the others have no effect
  }
}

namespace {

// Whether `name` opens a regular file along its search list. The file pool would open the
// first candidate that exists and is no directory; when that one is a device, a FIFO or
// anything else that is not a plain file (reading it might never end), the name counts as
// missing.
bool names_regular_file(const char* name) {
  std::string bare;
  std::vector<std::string> dirs;
  search_list_for_name(name, &bare, &dirs);
  for (const std::string& dir : dirs) {
    int kind = plat::file_ops().kind((dir + bare).c_str());
    if (kind == plat::KIND_NONE || kind == plat::KIND_DIRECTORY) continue;
    return kind == plat::KIND_REGULAR;
  }
  return false;
}

}  // namespace

void read_ini_line(const char* line) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  while (*p && *p <= 32) ++p;
  if (*p == '/' || !(*p >= '0' && *p <= '9')) return;
  long n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < 100000) n = n * 10 + (*p - '0');
    ++p;
  }
  const char* eq = std::strchr(reinterpret_cast<const char*>(p), '=');
  if (!eq || n < 256 || n > 3839) return;
  load_section(int(n >> 8), int(n & 0xFF), eq + 1);
}

void read_ini_file(const char* name) {
  std::string file;
  if (name && *name) {
    file = name;
  } else if (const char* ini = plat::get_env("QXINI"); ini && *ini) {
    file = ini;
  } else if (const char* home = plat::get_env("HOME"); home && *home) {
    file = std::string(home) + (std::strcmp(home, "/") == 0 ? "" : "/") + "QXINI.CFG";
  } else {
    file = "QXINI.CFG";
  }
  if (file.size() >= POOL_NAME_SIZE) return;  // a name that cannot be held is no file
  if (!names_regular_file(file.c_str())) return;
  CHANNEL_T* ch = new CHANNEL_T;
  open_channel(ch, file.c_str(), CHANNEL_INPUT);
  if (ch->status) {  // a file that cannot be opened is no error
    close_channel(ch);
    delete ch;
    return;
  }
  // Lines are taken character by character so that a long line is cut at the buffer and
  // its rest skipped, never read as a line of its own.
  char line[INI_LINE_SIZE];
  size_t n = 0;
  for (;;) {
    int c = channel_get_char(ch, nullptr);
    bool end_of_file = ch->status != 0;
    if (end_of_file || c == ch->eol) {
      line[n] = '\0';
      if (n > 0 || !end_of_file) read_ini_line(line);
      n = 0;
      if (end_of_file) break;
      continue;
    }
    if (c == ch->eol2) continue;
    if (c == '\t') {
      do {
        if (n < INI_LINE_SIZE - 1) line[n++] = ' ';
      } while (n % 8 != 0 && n < INI_LINE_SIZE - 1);
      continue;
    }
    if (n < INI_LINE_SIZE - 1) line[n++] = char(c);
  }
  close_channel(ch);
  delete ch;
}

}  // namespace qx
