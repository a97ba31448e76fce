// QXSORT's texts, keyboard and shared helpers (module iload): the loader of QXSORT.VRX's
// texts and its start-up lines, the plain key reader, the routines that do nothing in QXSORT,
// and the helpers that QXSORT shares with QXMAINT and QXINDEX (open by path, find along the
// data path, suppressed screen clears, the sharing mode of opens, main indexes of fields).
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/isam/fcb.h"
#include "ui/util.h"

namespace qx {

constexpr int SORT_STATIC_TEXTS = 20;    // texts 0..19
constexpr int SORT_ERROR_FIRST = 500;    // error texts 500..549
constexpr int SORT_ERROR_TEXTS = 50;

extern char* static_texts[SORT_STATIC_TEXTS];
extern char* static_error_texts[SORT_ERROR_TEXTS];
extern uint8_t texts_loaded;

// Loads the UI program named after `program_path` without its extension (QXSORT's own path),
// or `default_name` when that name + ".VRX" is not found along the data path, and runs its
// start-up lines: command 1 static text, 2 error text, 134 integer variable, 456 page origin,
// 457 page colours; any other command is error 53 (the caller shows it and ends with code 0).
// A text that cannot be copied is the internal-error stop "iload : 108 ( static_text[i] !=
// 0L )" (error texts: line 118, "static_error_text[i] != 0L"). Returns the pending-error flag.
int load_program_texts(const char* program_path, const char* default_name);

// Frees every loaded text (when texts were loaded).
void free_program_texts();

// Text n (0..19) and error text n (500..549); null when not defined.
const char* static_text(int n);
const char* error_text(int n);

// The key reader of QXSORT and QXINDEX (the field editor's key-reader hook): the hardware
// cursor shown, one key code read and turned into its key number, the cursor hidden. Once the
// terminal's input has ended, every read gives Enter (257) at once.
int wait_key_with_cursor();
// A waiting key's number, 0 when none waits.
int poll_key_logical();
// Installs the reader as the field editor's hook and the end of input as Enter.
void install_sort_key_reader();

// Opens data file n (1..255) from the root name `path` (at most 80 characters; a longer one is
// error 75 with the path as detail, never a shorter name) instead of its filelist.cfg entry,
// without its index files. Returns 1 when an error is pending afterwards.
int open_file_by_path(int n, const char* path);

// The full name of `name` found along the data search path (opened with the current open
// mode and closed again), or null. The text stays valid until the next call.
const char* find_file_path(const char* name);

// Points the clear-screen operation of all six screen drivers at a routine that does nothing
// (once); restore_clear_screen puts them back.
void suppress_clear_screen();
void restore_clear_screen();

// The sharing mode of the pool's opens, with one saved value: a second swap replaces it.
uint16_t get_share_mode();
void swap_share_mode(uint16_t mode);
void restore_share_mode();

// Rebuilds the field-to-index map of f, then gives every field whose main index does not
// cover it the lowest index 1..15 that does (0 when none). True when any field changed.
bool assign_main_indexes(FCB_T* f);

// The routines that do nothing in QXSORT: the graphics-mode column of the screen driver
// table, the mouse switch, and QXINI.CFG's sections 8 and 9 (read and ignored).
void install_sort_null_routines();

}  // namespace qx
