// The query tables and the query run: print fields and selection criteria as the controller
// collects them from the screens, the start of the search seeded from the criteria, the test
// of each record, and the output to the screen, the printer or a text file in four layouts
// with headings, paging and column totals.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/seqdev.h"

namespace qx {

// Print field flags.
enum : uint8_t {
  PF_NEW_LINE = 0x01,  // the user asked that the field start a new output line
  PF_WRAPPED = 0x02,   // the field starts a new line because the line width is full
  PF_TOTAL = 0x04,     // sum the column
  PF_ENDED = 0x08,     // the field's text has no more lines
};
constexpr uint8_t PF_LINE_FLAGS = PF_NEW_LINE | PF_WRAPPED;

// Criterion modes.
enum : uint8_t {
  QM_EQUAL = 0, QM_GREATER = 1, QM_LESS = 2, QM_NOT_EQUAL = 3, QM_GREATER_EQUAL = 4,
  QM_LESS_EQUAL = 5, QM_CONTAINS = 6,
};
// Criterion wildcards.
enum : uint8_t { QW_STAR = 0x01, QW_QUESTION = 0x02 };

// Output layouts and targets.
enum : int { QL_COLUMNS = 0, QL_ONE_PER_LINE = 1, QL_COMMAS = 2, QL_BLANKS = 3 };
enum : int { QT_SCREEN = 0, QT_PRINTER = 1, QT_FILE = 2 };

// Criterion values are cut to this many characters.
constexpr int QUERY_VALUE_LIMIT = 80;
constexpr int QUERY_SCREEN_PAGE = 22;
constexpr int KEY_ENTER = 257;
constexpr int KEY_ESC = 259;
// The output object's answer that aborts a run.
constexpr int QUERY_PAGE_ABORT = 153;

struct PRINT_FIELD_T {
  char* heading = nullptr;     // the field's name as shown in the print list
  CHANNEL_T* sfile = nullptr;  // text channel of a T or B field during a run
  uint16_t width = 0;          // column width, one separating blank included
  uint8_t file = 0;
  uint8_t field = 0;           // 0 = the record number
  uint8_t flags = 0;           // PF_*
};

struct SELECT_FIELD_T {
  uint8_t* value = nullptr;  // text (zero-terminated), or a 12-byte NUMBER (N and D fields)
  uint16_t value_length = 0; // bytes of a text value
  uint8_t file = 0;
  uint8_t field = 0;
  uint8_t mode = 0;          // QM_*
  uint8_t or_link = 0;       // 1: or-ed with the next criterion
  uint8_t wildcards = 0;     // QW_*
  uint8_t number = 0;        // the value is a NUMBER
};

// What the run needs from the tool's screens. Each entry may be null: then the run does
// without it (no counts shown, no prompt asked, no key read).
struct QUERY_UI_T {
  const char* (*ui_text)(int n);                    // text n of the UI program, null if none
  void (*screen_clear)();                           // the output object emptied
  void (*screen_line)(const char* text, size_t n);  // a line stored as the output's next item
  int (*screen_page_end)();                         // output shown until left; its answer
  void (*show_counts)(int target, int32_t read, int32_t selected);
  int (*overwrite_prompt)(const char* name);        // 0 overwrite, else cancel
  int (*printer_prompt)();                          // the key that answered the printer prompt
  int (*poll_key)();                                // a waiting key's number, 0 when none
};
extern QUERY_UI_T query_ui;

// The query state.
struct QUERY_STATE_T {
  PRINT_FIELD_T* print = nullptr;
  int print_count = 0;
  SELECT_FIELD_T* select = nullptr;
  int select_count = 0;
  char* title = nullptr;
  int32_t width = 0;           // the line width
  int lines_per_record = 1;
  uint8_t convert = 0;
  CHANNEL_T* report = nullptr;
  char* line = nullptr;        // the screen line buffer, grown as a line needs
  size_t line_size = 0, line_fill = 0;
  int32_t next_line = 0;
  int main_file = 0, index = 0;
  uint8_t descending = 0;      // the ordering index's first segment is descending
  uint8_t no_case = 0;         // the ordering index's first segment ignores case
  uint8_t wildcard_start = 0;
  uint8_t* totals = nullptr;   // 12 bytes per print field (used for totalled ones)
  int target = QT_SCREEN;
  int page_length = 55;
  int lines_on_page = 0;
  uint8_t heading_printed = 0, running = 0, aborted = 0, parents_found = 0;
  int32_t records_read = 0, records_selected = 0;
  int conversion_error = 0;    // a criterion value that did not convert
  int lines_written = 0;
};
extern QUERY_STATE_T query;

void InitQueryTables(int print_count, int select_count, const char* title, int32_t width,
                     int convert);
void SetPrintField(int i, const char* heading, int file, int field, int width, int line_flags,
                   int total);
void SetSelectField(int i, const char* value, int file, int field, int mode, int unused);
void FreeQueryTables();
void LinkEqualCriteria();
void SeedStartKey();
int TestCriteria();
int OpenQueryOutput(const char* name);
void AllocTotals();
void RunQuery(int main_file, int index, const char* output_name, int layout);
void PrintReportHeader();
void PrintTotals(int32_t selected);
void CheckPageBreak(int layout);

// The text of a NUMBER in `width` characters with `decimals` digits, right-aligned; a value
// that does not fit gives `width` stars. Returns whether it fitted.
bool query_number_text(const uint8_t* number, int width, int decimals, char* out);

}  // namespace qx

namespace qx {

// The run's writing, also used by the generator: text to the open output (the screen line
// buffer or the report channel), and a new line that counts one line on the page.
void QueryWriteText(const char* text, size_t n);
void QueryNewLine();

}  // namespace qx
