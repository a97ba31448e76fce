// Reindexing through QXSORT: the per-file index selection, the QXSORT list file, running
// QXSORT on it and reading its log, and the header check and repair of data files from their
// .HDR copies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qxfutil/ddwork.h"

namespace qx {

constexpr int REINDEX_FILES = 250;      // selections of files 0..249; the screen uses 1..249
constexpr uint16_t ALL_INDEXES = 0xFFFF;  // every index, with the data check

// Selections.
void set_index_selected(int n, int bit, bool on);
bool index_selected(int n, int bit);
uint16_t selected_indexes(int n);
int selected_index_count();
void clear_index_selection();
void set_index_undefined(int n, int bit, bool on);
bool index_undefined(int n, int bit);
void clear_undefined_masks();
void set_definitions_loaded(int n, bool loaded);
bool definitions_loaded(int n);
void clear_loaded_flags();
// A loaded file whose non-empty selection is every defined index gets FFFFh.
void normalize_selection();

// Temporary names of the list file and the log: relative, in the current directory, beginning
// with a letter and holding no blank; the files are made exclusively (0600) and kept until
// the caller is done with them.
extern std::string sort_list_name, sort_log_name;

// Whether QXSORT would read `path` as one word of its list line: no blank or control
// character, no word beginning with "-", and "-p ", the path and `rest` more characters within
// the 127 of a line.
bool path_fits_sort_line(const std::string& path, size_t rest);

// Writes the list file: one line per file 1..249 with a selection, "-b" and "-d" with the
// letters "baif"[b] and "ba"[d]. Returns 0, or non-zero when it could not be written.
int write_sort_list(int b, int d);
// Writes a list file of the single line `line`.
int write_sort_line(const std::string& line);

// Runs QXSORT on the list file ({"qxsort", "-c", "-q", "-l", log, "-f", list}, found beside
// the running program, then along PATH), deletes the list and reads the log. Returns true when
// bad or duplicate records were reported or QXSORT could not be run or its log read.
bool run_sort_and_scan_log();

// The log's lines without their first 12 characters; 1 when it cannot be opened.
int show_sort_log(std::vector<std::string>* lines);

// Header check result bits of file `ref`: 0 good, 1 not checked, 2 record counts damaged, 4
// header damaged, 8 the file cannot be opened or read.
int check_file_header(FILE_REF_T ref);

// Reads the header copy `name` (up to 3072 bytes) into `f`'s image, its run-time fields kept.
// 0, 3 when it cannot be opened, 4 when its check fails.
int load_header_copy(const char* name, FCB_T* f);

// Repairs file `ref`'s header from its .HDR copy beside the .DAT: 0 repaired, 1 failed, 2
// QXSORT reported problems, 3 no copy, 4 the copy damaged.
int repair_file_header(FILE_REF_T ref, bool fix_header, bool fix_counts);

// The Reindex action: the selection normalized, the list written with the bad-record item `b`
// and the duplicate item `d`, QXSORT run on it; unless it reported problems (its log then
// stays, named in a box), the log's lines go into the exit-status window, which is shown, and
// the log is deleted. Returns 0 when the whole action succeeded (the screen then closes), 1
// otherwise.
int run_reindex(int b, int d);

// The header check of the file list's chosen files: per file a line of the exit-status window
// (24588 good, 24589 not checked, 24595 not opened; 24592 and 24593 for damage followed by
// the repair's line 24594..24598 and its error line), the task window's stop request ending
// the loop; the exit-status window is shown at the end.
void check_headers(const std::vector<int>& files);

// Closes the platform handles of an open file's .DAT and .VLD; the pooled records stay and
// reopen on their next access.
void close_file_handles(FILE_REF_T ref);

}  // namespace qx
