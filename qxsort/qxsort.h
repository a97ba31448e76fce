// QXSORT, the index rebuild utility: the job options of one command line or list-file line,
// the state that lives for the whole run, and the shell's interfaces: the option parser, the
// job loop, the errors and their display, the log, and the data files opened for a job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "lib/argfmt.h"
#include "lib/isam/fcb.h"

namespace qx {

constexpr int SORT_VERSION = 103;       // the version word QXSORT.VRX must carry
constexpr int SORT_PATH_FILE = 251;     // the file number of a file opened by its path (-P)
constexpr size_t SORT_LINE_SIZE = 128;  // a command line or list-file line
constexpr int SORT_MAX_FIELDS = 16;

// Bad-record and duplicate modes.
enum : int { BAD_ABORT = 1, BAD_MARK = 2, BAD_FIX = 3, BAD_IGNORE = 4 };
enum : int { DUP_ABORT = 1, DUP_MARK = 2 };
// What -A rebuilds: every index, only batch indexes (-AB), only online indexes (-AO).
enum : int { ALL_EVERY = 0, ALL_BATCH = 1, ALL_ONLINE = 2 };

// The options of one job, reset at the start of every parse.
struct SORT_JOB_T {
  int file_number = 0;             // 1..255, 251 with -P
  bool all_files = false;          // -A
  int all_kind = ALL_EVERY;
  uint16_t selection[17] = {};     // -I: word k non-zero = rebuild index k
  int define_index = 0;            // -M: index 1..15, its fields, online (-O)
  int define_count = 0;
  uint8_t define_fields[SORT_MAX_FIELDS] = {};
  bool define_online = false;
  int delete_index = 0;            // -K
  int bad_mode = BAD_FIX;          // -B
  int dup_mode = DUP_MARK;         // -D
  bool bad_given = false, dup_given = false;
  bool index_option_given = false; // one of -A, -I, -K, -M
  std::string path;                // -P
  std::string list_file;           // -F
  std::string log_name = "QXSORT.LOG";
};

// What lives for the whole run.
struct SORT_RUN_T {
  bool no_clear = false;           // "-c" was the first argument
  bool list_mode = false;          // -F given
  bool reading_list = false;       // the text being parsed is a list-file line
  bool run_qxrun = false;          // -E given
  std::string run_text;            // its command text for QXRUN
  bool quiet = false;              // -Q
  bool logging = true;             // "-L-" turns it off
  bool log_given = false;
  bool found_bad_or_duplicate = false;
  bool errors_in_all_files = false;
  bool old_layout = false;         // the open file has the older header layout
  // The open data file of the job (0 none) and its three names: as opened, its full name
  // without extension (path and root), and its root name in upper case.
  int file = 0;
  std::string opened_name, full_name, root_name;
};

extern SORT_JOB_T sort_job;
extern SORT_RUN_T sort_run;

// The program: start-up, the job loop, the end of the run. Exit code 0 (1 after an internal
// sort check).
int qxsort_main(int argc, char** argv);

// The job loop over the parsed command line: -A over every file (with B or O), a list file's
// lines, or the one job; errors stay pending (logged in -A mode). REQUIRES: parsed.
void run_sort_jobs();

// Parses one command line (sort_run.reading_list clear) or list-file line into sort_job.
// Stops at the first error; returns the pending-error flag.
int parse_sort_options(const char* text);

// Opens data file n for a job: read-write with deny-write sharing, without its indexes, the
// three names kept. Error 502 for n outside 1..255; an open failure has the file's name as
// detail. Returns 1 on failure.
int open_sort_file(int n);
// The same from a root name given by path (-P).
int open_sort_file_by_path(int n, const char* path);
// Closes the job's file.
void close_sort_file();

// ---- errors and the log (sortmsg) --------------------------------------------------------

// Sets error n unless one is pending; for n >= 500 (when it set the error) formats QXSORT
// error text n with `args` into the error text buffer.
void report_sort_error(int n, std::initializer_list<FORMAT_ARG_T> args = {});
// The formatted text of the pending QXSORT error (500 and above), or "".
const char* sort_error_message();
// Shows and clears the pending error on pages 4 and 5 and waits for Enter (quiet: clears it).
void show_sort_error();
// The pending error's line in the log: text 8 with the root name, the number and its text.
void log_sort_error();
// Log text n (9..15) with its arguments, when logging and the text is defined.
void log_sort_text(int n, std::initializer_list<FORMAT_ARG_T> args = {});
void open_sort_log(const char* name);
void write_sort_log(const char* line);
void close_sort_log();
// Checks every loaded text once against the arguments its callers pass.
void check_sort_texts();
// The checked form of text n and of error text n (tests).
const TEXT_FORMAT_T& sort_text_format(int n);
const TEXT_FORMAT_T& sort_error_format(int n);

// ---- progress screens (sortscr) ----------------------------------------------------------

// Shows page p of QXSORT.VRX (its text and its windows).
void show_sort_page(int p);
// Puts `text` into window w (counting from 1) of page p, cut or padded to the window's
// length, and shows it.
void put_sort_window(int p, int w, const char* text);
// Page 1: shows it (its windows blanked the first time), adds a row (root name, index), and
// the percentage of the current row.
void show_progress_list();
void add_progress_row(const char* root, int index);
void set_progress_percent(int percent);
// Page 2: the index file being created and the free memory; page 3: the records read and the
// highest record number; page 6: the sort starts.
void show_index_page(const char* index_name, uint32_t free_memory);
void show_record_page(const char* root, int32_t read, int32_t highest);
void update_records_read(int32_t read);
void show_sorting_page();
// Forgets the progress rows and the first showing of page 1 (a new run; tests).
void reset_progress_screens();

// The free memory of the sort's formulas: the tool heap's free bytes, 32-bit.
uint32_t sort_free_memory();

}  // namespace qx
