// QXINDEX's file chooser: the entries of filelist.cfg in pages of 32 files (two columns of
// 16), free and damaged entries left out, the listing starting again after the last entry,
// and the file number the user gives.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/filetab.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "qxsort/qxindex.h"

namespace qx {

namespace {

constexpr int FILES_PER_COLUMN = 16;
constexpr int FILES_PER_PAGE = 32;
constexpr int SECOND_COLUMN = 41;
constexpr int FIRST_FILE_ROW = 5;
constexpr int PROMPT_ROW = 23;

// An entry names a file when its root name is not empty and holds no character below 32
// (within its field: a root name without its zero byte ends there).
bool names_a_file(const uint8_t* entry) {
  if (entry[FL_ROOT] == 0) return false;
  for (size_t i = 0; i < FL_ROOT_SIZE && entry[FL_ROOT + i]; ++i)
    if (entry[FL_ROOT + i] < 32) return false;
  return true;
}

void show_headings(int col) {
  static const char* const lines[] = {" FILE   FILE", "NUMBER  NAME", "------ ------"};
  for (int i = 0; i < 3; ++i) {
    screen_goto(2 + i, col);
    screen_write_string(lines[i]);
  }
}

// File `shown` (0..31) of the page: its number and display name (at most 32 characters).
void show_file(int shown, int number, const uint8_t* entry) {
  const int col = shown < FILES_PER_COLUMN ? 0 : SECOND_COLUMN;
  if (shown % FILES_PER_COLUMN == 0) show_headings(col);
  screen_goto(FIRST_FILE_ROW + shown % FILES_PER_COLUMN, col);
  char number_text[16];
  std::snprintf(number_text, sizeof number_text, "%3d    ", number);
  screen_write_string(number_text);
  char display[FL_DISPLAY_SIZE];
  std::memcpy(display, entry + FL_DISPLAY, FL_DISPLAY_SIZE - 1);
  display[FL_DISPLAY_SIZE - 1] = '\0';
  screen_write_string(display);
}

}  // namespace

int show_file_page(int entry, uint8_t* buffer) {
  screen_clear_to_end(2, 0);
  int shown = 0;
  bool wrapped = entry == 1;
  while (shown < FILES_PER_PAGE) {
    if (read_filelist_bytes(entry, buffer)) {
      // The end of the list: the listing starts again at entry 1, on this page when nothing
      // has been shown on it yet.
      const bool again = shown == 0 && !wrapped;
      entry = 1;
      wrapped = true;
      if (!again) break;
      continue;
    }
    if (names_a_file(buffer)) show_file(shown++, entry, buffer);
    ++entry;
  }
  return entry;
}

int choose_data_file() {
  uint8_t* buffer = static_cast<uint8_t*>(tool_alloc(FILELIST_ENTRY_SIZE));
  if (!buffer) {
    char check[80];
    internal_check_text(check, sizeof check, "qxindex", 153, "bufer");
    internal_error(check);
  }
  int entry = 1;
  int chosen = 0;
  while (!chosen) {
    entry = show_file_page(entry, buffer);
    screen_clear_to_end(PROMPT_ROW, 0);
    screen_goto(PROMPT_ROW, 0);
    static const char prompt[] = "ENTER FILE NUMBER, OR RETURN FOR MORE FILES: ";
    screen_write_string(prompt);
    char answer[5];
    ask_answer(PROMPT_ROW, int(sizeof prompt - 1), answer, 4);
    int32_t n = answer[0] ? text_to_long(answer) : 0;
    if (n >= 1 && n <= MAX_FILES) chosen = int(n);
  }
  tool_free(buffer);
  screen_clear();
  return chosen;
}

}  // namespace qx
