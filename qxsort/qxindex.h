// QXINDEX, the reindex front end (module qxindex): its state (the argument slots of the
// command line, the flags, the chosen file and index, the field names of the file's .tag file)
// and the steps that turn keywords, the file chooser and the reindex menu into a QXSORT
// command line, with which QXINDEX then replaces itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx {

constexpr int REINDEX_SLOTS = 18;          // argument slots, numbered from 1
constexpr size_t REINDEX_SLOT_SIZE = 81;   // a word of at most 80 characters
constexpr int REINDEX_MAX_FIELDS = 16;     // field slots (3 on) of an index definition
constexpr int REINDEX_AD_HOC_INDEX = 15;
constexpr int FIELD_PAGE_ROWS = 18;        // field names: three to a row, 18 rows a page
constexpr int FIELD_PAGE_COLUMN = 26;
constexpr size_t FIELD_NAME_SIZE = 81;     // a .tag line, cut at 80 characters
// The field editor's terminating keys besides Enter and Esc: field pages back and on.
constexpr int KN_FIRST_PAGE = 270;         // F7
constexpr int KN_NEXT_PAGE = 271;          // F8

// The keywords of the command line, one text as the substring test searches it.
extern const char REINDEX_KEYWORDS[];

// Flags.
enum : uint16_t {
  RX_MENU = 2,
  RX_BATCH = 4,
  RX_VORN = 8,
  RX_FIELDS = 16,
  RX_DELETE = 32,
};

struct REINDEX_STATE_T {
  // Slot 1 the file number, slot 2 the index number, slots 3 on field numbers; [0] unused.
  char slots[REINDEX_SLOTS + 1][REINDEX_SLOT_SIZE] = {};
  // The slots in use. Words past slot 18 are counted here but not stored.
  int slot_count = 1;
  uint16_t flags = 0;
  bool all = false;
  bool stop = false;
  // Kept 32-bit as the word gave them, so that a value outside 1..255 is seen as such.
  int32_t file_number = 0;
  int32_t index_number = 0;
  // The file QXINDEX holds open (0 none) and the root name it was opened under.
  int open_file = 0;
  std::string root;
  // Field names from the .tag file: [0] "RECORD NUMBER", [k] field k; heap copies.
  char* field_names[256] = {};
  int field_count = 0;
  int next_field = 1;  // the next entry show_field_page shows
};
extern REINDEX_STATE_T reindex;

// ---- the flow (qxindex) ----------------------------------------------------------------

// The program: the arguments joined, the flow, the end (exit code 0 on every path).
int qxindex_main(int argc, char** argv);
// The whole flow from the start-up on; returns only when the program is to end.
void parse_reindex_keywords();
// Takes the words of the command-line buffer into the slots and flags, then steps the slot
// counter back over the last (empty) word. Writes the command-line errors on the screen.
void read_reindex_words();
// Opens file n without its indexes (error 75 for n outside 1..255, nothing opened) and, when
// that worked and MENU is set, reads its field names.
void open_file_for_reindex(int32_t n);
// Ends the program as Esc does: the open file closed, exit code 0.
[[noreturn]] void end_reindex();

// ---- the QXSORT command (idxcmd) ----------------------------------------------------------

// Selects file n; 1 when a field slot holds a number above the file's field count, 2 when
// more than 16 field slots are in use, else 0.
int check_field_arguments(int n);
// The QXSORT command line for (file, index): index -1 defines an index from the slots, above
// 0 rebuilds that index; BATCH, DELETE and VORN as the flags say. Takes the words after VORN
// from the command-line buffer. Empty when BATCH finds no batch index (nothing to run).
std::string compose_sort_command(int file, int index);
// compose_sort_command, then run_sort_program.
[[noreturn]] void build_sort_command(int file, int index);
// Closes `file` (when not 0) and, unless `command` is empty, replaces QXINDEX by QXSORT with
// the command's words as its arguments; when QXSORT cannot be started, says so. Ends the
// program.
[[noreturn]] void run_sort_program(const std::string& command, int file);

// ---- screens (idxfile, idxmenu, idxfield) ----------------------------------------------

// The file chooser over filelist.cfg, 32 files a page; a file number 1..255. Esc ends the
// program.
int choose_data_file();
// One page of the chooser from filelist.cfg entry `entry` on (`buffer` holds 128 bytes): the
// entry the next page starts at.
int show_file_page(int entry, uint8_t* buffer);
// The reindex menu for the open file: sets the flags, the index number and the field slots.
void reindex_menu();
// Reads the field names of the open file from its .tag file ("FIELD k" where it has none).
void read_field_names();
// Shows one page of field names from the next entry on.
void show_field_page();
// Option 3's list of the open file's defined indexes with their segments' field names, from
// row 5: the row after the list (at most the prompt's row).
int show_index_list();
// The screen place of field m (0..255): three to a row from row 0, 18 rows a page.
void field_place(int m, int* row, int* col);

// ---- helpers (idxscr) ----------------------------------------------------------------------

// A new line, the prompt, one key, a new line.
void press_any_key();
// "<Y>" or "<N>", then Y, N (either case) or Enter for the default; the answer's letter is
// written. 1 for yes.
int ask_yes_no(int default_yes);
void show_centred(const char* text);
void show_indented(int n, const char* text);
void show_reindex_heading();
// Edits an empty answer of up to `length` characters at row, column: the key that ended it
// (Esc ends the program); the answer in `answer` (length + 1 bytes) without trailing blanks.
int ask_answer(int row, int col, char* answer, int length);
// The empty screen-driver columns (graphics text, text windows) and graphics-cursor hooks;
// before the start-up.
void install_reindex_screen();
// The key reader, the field editor's terminating keys, and the end of terminal input as Esc;
// after the screen input's start.
void install_reindex_input();

}  // namespace qx
