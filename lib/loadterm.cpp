// Loading a terminal entry of termlist.cfg into the program's terminal record: the file's
// place (HOME first for record 0, then the search path), the kept reserved block, the screen
// size and the screen driver of the entry's screen-write mode.
#include <cstdlib>
#include <cstring>

#include "lib/filepool.h"
#include "lib/natset.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/envtab.h"
#include "platform/files.h"

namespace qx {

namespace {

constexpr size_t NAME_BUFFER = 82;  // a name of at most 81 characters and its NUL
constexpr int LOAD_FAILED = 255;

POOLED_FILE_T termlist_file;

// Opens `name` through the file pool for reading: a name with a directory as it is, else
// along the search path. 1 when it is open.
int open_termlist(const char* name) {
  uint8_t status = 255;
  open_on_path(&termlist_file, name, &status, plat::OPEN_READ);
  return status == 0;
}

}  // namespace

int load_terminal(const char* name, int n) {
  if (n < 0) return LOAD_FAILED;
  char file_name[NAME_BUFFER];
  const bool named = name && *name;
  const char* wanted = named ? name : "termlist.cfg";
  if (std::strlen(wanted) >= NAME_BUFFER) return LOAD_FAILED;  // refused, never cut
  std::strcpy(file_name, wanted);

  int open = 0;
  if (!named) {
    const char* home = plat::get_env("HOME");
    if (home && *home && std::strcmp(home, "/") != 0) {
      char home_name[NAME_BUFFER];
      size_t hl = std::strlen(home);
      if (hl + 1 + std::strlen(file_name) < NAME_BUFFER) {
        std::memcpy(home_name, home, hl);
        home_name[hl] = '/';
        std::strcpy(home_name + hl + 1, file_name);
        open = open_termlist(home_name);
      }
    }
  }
  if (!open) open = open_termlist(file_name);
  if (!open) return LOAD_FAILED;

  uint8_t image[TERM_RECORD_SIZE];
  uint8_t status = 0, close_status = 0;
  size_t got = file_read_at(&termlist_file, image, &status, sizeof image,
                            int64_t(termlist_entry_offset(n)));
  file_close(&termlist_file, &close_status);
  if (status != 0 || got != sizeof image) return LOAD_FAILED;
  if (image[TO_SCREEN_MODE] > SM_MEMORY_SYNCED) return LOAD_FAILED;  // no such driver

  TERMINAL_T rec;
  terminal_decode(image, &rec);
  if (n > 0) std::memcpy(rec.reserved, terminal.reserved, sizeof rec.reserved);
  terminal = rec;
  natset().date_order = uint8_t(terminal.date_flags & 3);

  set_screen_size(terminal.last_row, terminal.last_column);
  if (base_screen_driver() != terminal.screen_mode) {
    bool windows = window_driver_active();
    if (windows) switch_window_driver(0, 0);
    select_screen_driver(terminal.screen_mode);
    if (windows) switch_window_driver(0, 1);
  }
  return 0;
}

}  // namespace qx
