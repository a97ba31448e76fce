// QXINDEX's main and its flow: the keywords and numbers of the command line, the fall-back to
// the file chooser, the re-ask loop after a file that does not open, and the way from the
// menu's answers to the QXSORT command.
#include "qxsort/qxindex.h"

#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace qx {

const char REINDEX_KEYWORDS[] = "MENU BATCH VORN FIELDS DELETE .BAD NOISY ALL QUIET";
REINDEX_STATE_T reindex;

namespace {

// The engine's part of the start-up, as QXRUN fills it.
const ENGINE_HOOKS_T engine_hooks = {multiuser_init, filelist_open, filelist_close, file_table_clear};

// A word found inside the keyword text: true when it is one keyword exactly (its flag set).
bool apply_keyword(const char* word) {
  static const struct {
    const char* word;
    uint16_t flag;
    bool all;
  } keywords[] = {
      {"MENU", RX_MENU, false},     {"BATCH", RX_BATCH, false},   {"VORN", RX_VORN, false},
      {"FIELDS", RX_FIELDS, false}, {"DELETE", RX_DELETE, false}, {"ALL", 0, true},
      {".BAD", 0, false},           {"NOISY", 0, false},          {"QUIET", 0, false},
  };
  for (const auto& k : keywords) {
    if (std::strcmp(word, k.word) != 0) continue;
    reindex.flags |= k.flag;
    if (k.all) reindex.all = true;
    return true;
  }
  return false;
}

void free_field_names() {
  for (char*& name : reindex.field_names)
    if (name) {
      tool_free(name);
      name = nullptr;
    }
  reindex.field_count = 0;
}

}  // namespace

void read_reindex_words() {
  while (!reindex.stop && !(reindex.flags & RX_VORN)) {
    char word[REINDEX_SLOT_SIZE];
    next_command_word(word, sizeof word);
    str_upper(word);
    // Slots past the last are counted but hold nothing.
    if (reindex.slot_count >= 1 && reindex.slot_count <= REINDEX_SLOTS)
      std::memcpy(reindex.slots[reindex.slot_count], word, sizeof word);
    if (!word[0]) {
      reindex.stop = true;
    } else if (std::strstr(REINDEX_KEYWORDS, word)) {
      // A keyword stays in its slot, for the next word to overwrite.
      if (!apply_keyword(word)) {
        screen_write_string("ERROR ON COMMAND LINE: ");
        screen_write_string(word);
        reindex.slot_count = 1;
        reindex.stop = true;
      }
    } else {
      int32_t value = text_to_long(word);
      if (reindex.slot_count == 1) reindex.file_number = value;
      if (reindex.slot_count == 2) {
        reindex.index_number = value;
        if (value > 16) {
          screen_write_string("Invalid index specified on command line");
          press_any_key();
          reindex.flags |= RX_MENU;
          reindex.slot_count = 1;
          reindex.stop = true;
        }
      }
      ++reindex.slot_count;
    }
  }
  // The last slot taken is the empty word (or the keyword that stopped the words).
  --reindex.slot_count;
  if (reindex.flags & RX_FIELDS) reindex.flags |= RX_MENU;
}

void open_file_for_reindex(int32_t n) {
  // A number the word gave outside the file numbers opens nothing: the engine would read a
  // negative one as an entry already in its key buffer.
  if (n < 1 || n > MAX_FILES) {
    set_error(75);
    return;
  }
  if (db_open_no_index(int(n))) return;
  reindex.open_file = int(n);
  const FCB_T* f = open_file_block(int(n));
  reindex.root = f ? f->root : "";
  if (reindex.flags & RX_MENU) read_field_names();
}

void end_reindex() { run_sort_program("", reindex.open_file); }

void parse_reindex_keywords() {
  // 1: the start-up empties the command-line buffer; the joined arguments are kept over it.
  char joined[COMMAND_LINE_SIZE];
  std::memcpy(joined, command_line, sizeof joined);
  install_reindex_screen();
  runtime_startup();
  std::memcpy(command_line, joined, sizeof joined);
  init_screen_input();
  install_reindex_input();
  free_field_names();
  reindex = REINDEX_STATE_T{};

  // 2-3: the words.
  read_reindex_words();

  // 4: nothing given: the chooser.
  if (reindex.slot_count < 1 && !reindex.all) {
    show_reindex_heading();
    reindex.file_number = choose_data_file();
    reindex.flags |= RX_MENU;
  }

  // 5: the file, and another one for as long as it does not open. The flags become MENU
  // alone before the new open, so that the chosen file's field names are read for the menu.
  if (!reindex.all) {
    open_file_for_reindex(reindex.file_number);
    while (error_pending()) {
      show_reindex_heading();
      show_error();
      plat::console_flush();  // the error is seen during the pause
      plat::clock_ops().sleep_ms(2000);
      reindex.file_number = choose_data_file();
      reindex.flags = RX_MENU;
      open_file_for_reindex(reindex.file_number);
    }
  }

  // 6: every file.
  if (reindex.all) build_sort_command(0, 0);

  // 7-8: the menu, and the deletion of the ad hoc index.
  const int file = int(reindex.file_number);
  set_current_file(file);
  if (reindex.flags & RX_MENU) reindex_menu();
  if (reindex.flags & RX_DELETE) build_sort_command(file, int(reindex.index_number));

  // 9: field numbers given.
  int run_file = file;
  if (reindex.slot_count > 2) {
    switch (check_field_arguments(file)) {
      case 1:
        screen_write_string("Invalid field(s) specified on command line");
        press_any_key();
        run_file = 0;
        break;
      case 2:
        screen_write_string("Too many fields specified on command line");
        press_any_key();
        run_file = 0;
        break;
      default:
        build_sort_command(file, -1);
    }
  }

  // 10.
  if (run_file >= 1) build_sort_command(run_file, int(reindex.index_number));
}

int qxindex_main(int argc, char** argv) {
  set_engine_hooks(&engine_hooks);
  join_arguments(argc, argv);
  parse_reindex_keywords();
  end_reindex();
}

}  // namespace qx
