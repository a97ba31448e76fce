// The query run: tables filled by the controller, criterion values converted by field type,
// the search seeded at the first usable criterion, each record tested against every criterion
// (parents found once per record, wildcards, or-groups, the early stop of an ordered search)
// and written in one of four layouts, text fields in continuation passes of wrapped lines.
#include "qxquery/qrun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/argfmt.h"
#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/isam/collate.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/relate.h"
#include "lib/memalloc.h"
#include "lib/rdini.h"
#include "qxquery/qopen.h"

namespace qx {

// Runs a query over the open files and writes the selected records to the screen, the printer or a
// file. The caller fills the shared query state with InitQueryTables, then SetPrintField and
// SetSelectField; RunQuery seeds the start key, opens the output and steps through the main file.
// A record that passes TestCriteria goes to write_record, whose text reaches the target through
// out_text and out_new_line. Clearing query.running ends the loop, and query.aborted also leaves
// out the totals. FreeQueryTables releases what the tables own. The query_ui callbacks are each
// tested for null before a call.
QUERY_UI_T query_ui = {};
QUERY_STATE_T query;

namespace {

// Ends the run for good when memory is short; the line and the pointer name only identify the
// place in the message.
[[noreturn]] void qrun_check(int line, const char* pointer) {
  char check[128];
  internal_check_text(check, sizeof check, "qrun", line, pointer);
  internal_error(check);
}

template <typename T>
T* checked_calloc(size_t n, int line, const char* pointer) {
  // A request for 0 bytes becomes 1, so a null result can only mean that memory ran out.
  void* p = tool_calloc(n ? n : 1);
  if (!p) qrun_check(line, pointer);
  return static_cast<T*>(p);
}

// Copies n bytes into a block of n + 1; the terminator is the last byte, which relies on the block
// coming back cleared.
char* checked_copy(const char* text, size_t n, int line, const char* pointer) {
  char* p = checked_calloc<char>(n + 1, line, pointer);
  std::memcpy(p, text, n);
  return p;
}

bool is_text_type(int type) { return type == FT_T || type == FT_B; }
bool is_number_type(int type) { return type == FT_N || type == FT_D; }

// A file that is not open, or a field number past the last one, counts as FT_A, so callers take
// the plain text path.
int type_of(int file, int field) {
  FCB_T* f = open_file_block(file);
  if (!f || field > fcb_nf(f)) return FT_A;
  return field_type(f, field);
}

// Capacity of a field's text in bytes (T and B: its units x 16).
int length_of(int file, int field) {
  FCB_T* f = open_file_block(file);
  if (!f || field > fcb_nf(f)) return 0;
  return field_length(f, field);
}

// ---- Output writing ---------------------------------------------------------------------

void line_append(const char* text, size_t n) {
  // The buffer keeps one byte free for the terminator. It at least doubles when it grows: with
  // size 256, fill 250 and 10 new bytes, 261 are needed and 512 are taken.
  if (query.line_fill + n + 1 > query.line_size) {
    size_t size = std::max(query.line_size * 2, query.line_fill + n + 1);
    char* grown = static_cast<char*>(tool_realloc(query.line, size));
    if (!grown) qrun_check(303, "line_buffer");
    query.line = grown;
    query.line_size = size;
  }
  std::memcpy(query.line + query.line_fill, text, n);
  query.line_fill += n;
  query.line[query.line_fill] = '\0';
}

// Screen text is collected in the line buffer until out_new_line hands it over as a whole; for the
// other targets it goes straight to the report channel.
void out_text(const char* text, size_t n) {
  if (query.target == QT_SCREEN) {
    line_append(text, n);
  } else if (query.report) {
    channel_write_text(query.report, text, n);
  }
}
void out_text(const std::string& s) { out_text(s.data(), s.size()); }

void out_new_line() {
  if (query.target == QT_SCREEN) {
    // The callback places the line by query.next_line, so the counter may only move on after the
    // call.
    if (query_ui.screen_line) query_ui.screen_line(query.line ? query.line : "", query.line_fill);
    query.line_fill = 0;
    if (query.line) query.line[0] = '\0';
    ++query.next_line;
  } else if (query.report) {
    channel_new_line(query.report);
  }
  // Both counters run for every target: lines_on_page decides the page breaks, and lines_written
  // tells RunQuery whether a screen run has anything to show.
  ++query.lines_on_page;
  ++query.lines_written;
}

// The page end: on the screen the output is shown until the user leaves it, elsewhere a form
// feed and a line feed.
void page_end() {
  if (query.target == QT_SCREEN) {
    // A line not yet ended exists only in the line buffer, so it must be handed over before the
    // user is shown the page.
    if (query.line_fill) out_new_line();
    const int answer = query_ui.screen_page_end ? query_ui.screen_page_end() : 0;
    if (answer == QUERY_PAGE_ABORT) {
      query.running = 0;
      query.aborted = 1;
    }
  } else if (query.report) {
    channel_write_text(query.report, "\f\n", 2);
  }
}

// Gives exactly width characters: longer text loses its end, shorter text gets blanks on the left
// when right is set, else behind it.
std::string pad(std::string s, size_t width, bool right) {
  if (s.size() > width) s.resize(width);
  if (right) return std::string(width - s.size(), ' ') + s;
  return s + std::string(width - s.size(), ' ');
}

void cut_blanks(std::string& s, bool leading) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (leading) s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
}

// ---- Criteria ---------------------------------------------------------------------------

bool in_or_group(int i) {
  // The link is set on each member of a group but the last, which is recognized by the link of its
  // predecessor. Three linked criteria carry 1, 1, 0.
  return query.select[i].or_link || (i > 0 && query.select[i - 1].or_link);
}

// The first segment field of the ordering index (record-number order: field 0), -1 none.
int ordering_field() {
  if (query.index == 0) return 0;
  FCB_T* f = open_file_block(query.main_file);
  if (!f || index_segment_count(f, query.index) == 0) return -1;
  return index_segment_field(f, query.index, 0);
}

// Segments of the ordering index (record-number order: one).
int ordering_segments() {
  if (query.index == 0) return 1;
  FCB_T* f = open_file_block(query.main_file);
  return f ? index_segment_count(f, query.index) : 1;
}

void find_parents() {
  // RunQuery clears this flag for each record, so the parents are looked up only when a criterion
  // or print field first needs one, and then not again for that record.
  if (query.parents_found) return;
  query.parents_found = 1;
  const bool pending = error_pending();
  relate_file(query.main_file);
  // An error from the lookup is dropped, but one that was pending before the call is kept.
  if (!pending) clear_error();
}

// A field's text compared with a criterion text: "*" cuts both at its place, "?" matches any
// character of the field. Result 0, 2 or 4.
int compare_text(const SELECT_FIELD_T& s, const uint8_t* text, int length) {
  std::string value(reinterpret_cast<const char*>(s.value), s.value_length);
  std::string field(reinterpret_cast<const char*>(text), size_t(length));
  if (s.wildcards & QW_STAR) {
    const size_t star = value.find('*');
    // With the value "AB*" both sides are cut to 2 bytes, so the field "ABLE" compares as "AB"
    // with "AB" and is equal.
    value.resize(star);
    if (field.size() > star) field.resize(star);
  }
  if (s.wildcards & QW_QUESTION) {
    for (size_t k = 0; k < value.size(); ++k) {
      // The value takes over the field's own character at this place, which makes the two equal
      // there; past the field's end it takes a blank.
      if (value[k] == '?') value[k] = k < field.size() ? field[k] : ' ';
    }
  }
  return collate_compare(reinterpret_cast<const uint8_t*>(field.data()),
                         reinterpret_cast<const uint8_t*>(value.data()), int(field.size()),
                         int(value.size()));
}

// One criterion against the current records: 1 pass. *result gets the comparison of the
// field with the value (0 less, 2 equal, 4 greater; -1 none).
int test_one(const SELECT_FIELD_T& s, int* result, std::string& buffer) {
  *result = -1;
  // A parent's record buffer holds the right record only after the lookup for the current main
  // record.
  if (s.file != query.main_file) find_parents();
  const int type = type_of(s.file, s.field);
  int r;
  if (is_number_type(type)) {
    // A number criterion whose value was not converted, or that asks for "contains", passes no
    // record.
    if (s.mode == QM_CONTAINS || !s.number) return 0;
    uint8_t number[NUMBER_SIZE];
    if (!get_field_number(s.file, s.field, number)) {
      clear_error();
      // A number that cannot be read is compared as zero, and its error must not stay pending for
      // the run loop.
      number_clear(number);
    }
    r = number_compare(number, s.value);
  } else {
    buffer.resize(size_t(std::max(length_of(s.file, s.field), 1)) + 1);
    int n = get_field_text(s.file, s.field, buffer.data(), buffer.size());
    if (n < 0) {
      clear_error();
      n = 0;
    }
    // Returns before *result is set, so it stays at -1 and "contains" gives no order. An empty
    // value passes every record.
    if (s.mode == QM_CONTAINS) {
      if (!s.value_length) return 1;
      std::string_view field(buffer.data(), size_t(n));
      return field.find(std::string_view(reinterpret_cast<const char*>(s.value), s.value_length)) !=
                     std::string_view::npos
                 ? 1
                 : 0;
    }
    r = compare_text(s, reinterpret_cast<const uint8_t*>(buffer.data()), n);
  }
  *result = r;
  switch (s.mode) {
    case QM_EQUAL: return r == 2;
    case QM_GREATER: return r == 4;
    case QM_LESS: return r == 0;
    case QM_NOT_EQUAL: return r != 2;
    case QM_GREATER_EQUAL: return r != 0;
    case QM_LESS_EQUAL: return r != 4;
    default: return 0;
  }
}

// The failing criterion i ends an ordered search: every later record lies beyond its value.
bool ends_search(int i, int result) {
  // Needs the records to come in rising order of the tested field, hence only the first field of
  // the ordering index will do. A member of an or-group cannot end the search, since another value
  // of the group may still follow.
  const SELECT_FIELD_T& s = query.select[i];
  if (in_or_group(i) || s.file != query.main_file || s.field != ordering_field()) return false;
  // In a descending order the later records are smaller, and an order that ignores case need not
  // agree with the comparison made here, so a greater result proves nothing about the records to
  // come.
  if (query.wildcard_start || query.descending || query.no_case) return false;
  switch (s.mode) {
    case QM_EQUAL:
    case QM_LESS_EQUAL: return result == 4;
    // For "less than 100" the record with 100 already ends the search; for "less or equal" it
    // takes a record beyond 100.
    case QM_LESS: return result == 2 || result == 4;
    default: return false;
  }
}

// ---- Record output ----------------------------------------------------------------------

// The next wrapped line of a text field, opening its channel on first use; an ended text
// closes the channel and sets PF_ENDED.
std::string next_text_line(PRINT_FIELD_T& p) {
  if (p.flags & PF_ENDED) return {};
  if (!p.sfile) {
    p.sfile = checked_calloc<CHANNEL_T>(sizeof(CHANNEL_T), 426, "print->sfile");
    char name[64];
    // The channel wraps at one character less than the column width, since the last position of a
    // column is the blank that separates it from the next.
    std::snprintf(name, sizeof name, "WIDTH:%d:DBMS:%d,%d", std::max(p.width - 1, 1), p.file,
                  p.field);
    open_channel(p.sfile, name, CHANNEL_INPUT);
  }
  std::string line(size_t(std::max<int>(p.width, 2)) + 1, '\0');
  size_t n = p.sfile->status ? 0 : read_wrapped_line(p.sfile, line.data(), line.size());
  line.resize(n);
  // The text has ended when nothing more can be read.
  bool ended = p.sfile->status != 0;
  if (!ended) {
    // Reads one character ahead and goes back. That way the end is known together with the last
    // line, and write_record does not start another pass just to find the text empty.
    const int64_t at = channel_tell(p.sfile);
    int c = 0;
    channel_get_char(p.sfile, &c);
    if (p.sfile->status) {
      ended = true;
    } else {
      channel_seek(p.sfile, at);
    }
  }
  if (ended) {
    close_channel(p.sfile);
    tool_free(p.sfile);
    p.sfile = nullptr;
    p.flags |= PF_ENDED;
    clear_error();
  }
  return line;
}

// The value of print field i as text, before the layout's cuts.
std::string field_value(int i, bool continuation) {
  // In a continuation pass the fields that are done give blanks of their column's width, so the
  // running text stays under its heading.
  PRINT_FIELD_T& p = query.print[i];
  if (p.file != query.main_file) find_parents();
  const int type = type_of(p.file, p.field);
  const int w = std::max(p.width - 1, 0);
  if (continuation && (!is_text_type(type) || (p.flags & PF_ENDED))) return std::string(size_t(w), ' ');
  if (is_text_type(type)) return next_text_line(p);
  FCB_T* f = open_file_block(p.file);
  if (!f) return {};
  if (type == FT_N) {
    uint8_t number[NUMBER_SIZE];
    if (!get_field_number(p.file, p.field, number)) {
      clear_error();
      number_clear(number);
    }
    std::string text(size_t(w) + 1, '\0');
    // field_decimals counts bytes of two digits each, so 1 byte prints 2 decimals.
    query_number_text(number, w, 2 * field_decimals(f, p.field), text.data());
    text.resize(size_t(w));
    if ((p.flags & PF_TOTAL) && p.field != 0 && query.totals) {
      // The total is the sum of the values as printed; one too wide adds its value.
      uint8_t printed[NUMBER_SIZE];
      if (text.find('*') == std::string::npos) number_from_text(text.c_str(), printed);
      else std::memcpy(printed, number, NUMBER_SIZE);
      // The totals block has one number for each print field, at the field's own index, whether it
      // is totalled or not.
      uint8_t* total = query.totals + NUMBER_SIZE * size_t(i);
      number_add(total, printed, total);
    }
    return text;
  }
  if (type == FT_D) {
    uint8_t number[NUMBER_SIZE];
    if (!get_field_number(p.file, p.field, number)) {
      clear_error();
      number_clear(number);
    }
    char text[DATE_TEXT_SIZE];
    return date_to_text(number, text, sizeof text);
  }
  std::string text(size_t(length_of(p.file, p.field)) + 1, '\0');
  int n = get_field_text(p.file, p.field, text.data(), text.size());
  if (n < 0) {
    clear_error();
    n = 0;
  }
  text.resize(size_t(n));
  return text;
}

// Fetches the value first and only then starts a new line or writes. Columns keep their blanks;
// the other layouts drop trailing ones, and leading ones go for numbers, dates and the
// blank-separated layout.
void write_field(int i, int layout, bool continuation) {
  PRINT_FIELD_T& p = query.print[i];
  const int type = type_of(p.file, p.field);
  std::string v = field_value(i, continuation);
  if (layout != QL_COLUMNS) cut_blanks(v, layout == QL_BLANKS || is_number_type(type));
  if ((p.flags & PF_LINE_FLAGS) && (layout == QL_COLUMNS || layout == QL_BLANKS)) out_new_line();
  switch (layout) {
    case QL_COLUMNS:
      out_text(pad(v, size_t(std::max(p.width - 1, 0)), false) + " ");
      break;
    case QL_ONE_PER_LINE:
      p.flags = uint8_t(p.flags & ~PF_LINE_FLAGS);
      out_text(v);
      out_new_line();
      break;
    case QL_COMMAS:
      p.flags = uint8_t(p.flags & ~PF_LINE_FLAGS);
      // Only FT_N values stand without quotes, so dates are quoted as well. The last field gets no
      // comma.
      if (type != FT_N) v = "\"" + v + "\"";
      if (i != query.print_count - 1) v += ",";
      out_text(v);
      break;
    default:
      out_text(v + " ");
      break;
  }
}

// Writes the selected record: passes over the line groups until every text field has ended.
void write_record(int layout) {
  int start = 0;
  bool continuation = false;
  // Fields up to the next line flag behind a text field form a group that is repeated until its
  // texts have ended. With A, text T, and B on a new line, the first group is A and T: a T of 3
  // lines takes 3 passes, and then B starts the second group. The loop also stops when a page
  // break in between ends the run.
  while (query.running && start < query.print_count) {
    if (continuation && start == 0 && layout != QL_ONE_PER_LINE) out_new_line();
    bool met_text = false, all_ended = true;
    int i = start;
    for (; i < query.print_count; ++i) {
      const PRINT_FIELD_T& p = query.print[i];
      if (i > start && met_text && (p.flags & PF_LINE_FLAGS)) break;
      write_field(i, layout, continuation);
      if (is_text_type(type_of(p.file, p.field))) {
        met_text = true;
        if (!(query.print[i].flags & PF_ENDED)) all_ended = false;
      }
    }
    CheckPageBreak(layout);
    // Without a text field the inner loop cannot break early, so all fields have been written.
    if (!met_text || (all_ended && i >= query.print_count)) return;
    if (all_ended) {
      start = i;
      continuation = false;
    } else {
      continuation = true;
    }
  }
}

// Needed after a run that stopped inside a record: a text field's channel otherwise closes itself
// when its text ends.
void close_text_channels() {
  for (int i = 0; i < query.print_count; ++i) {
    PRINT_FIELD_T& p = query.print[i];
    if (!p.sfile) continue;
    close_channel(p.sfile);
    tool_free(p.sfile);
    p.sfile = nullptr;
  }
}

bool any_total() {
  for (int i = 0; i < query.print_count; ++i) {
    if ((query.print[i].flags & PF_TOTAL) && query.print[i].field != 0) return true;
  }
  return false;
}

const char* ui_text(int n) {
  const char* t = query_ui.ui_text ? query_ui.ui_text(n) : nullptr;
  return t ? t : "";
}

}  // namespace

// Sets the number right-aligned into width characters, and out must have room for width + 1. If
// the digits do not fit, the whole width is filled with stars and the result is false: "12345" in
// 4 places gives "****".
bool query_number_text(const uint8_t* number, int width, int decimals, char* out) {
  char full[NUMBER_TEXT_SIZE + 8];
  number_to_text(number, full, NUMBER_TEXT_SIZE, decimals);
  const char* text = full;
  while (*text == ' ') ++text;
  const int n = int(std::strlen(text));
  if (n > width) {
    std::memset(out, '*', size_t(std::max(width, 0)));
    out[std::max(width, 0)] = '\0';
    return false;
  }
  std::snprintf(out, size_t(width) + 1, "%*s", width, text);
  return true;
}

void InitQueryTables(int print_count, int select_count, const char* title, int32_t width,
                     int convert) {
  // Releases the tables of an earlier query first, so this may be called again without a separate
  // free.
  FreeQueryTables();
  query = QUERY_STATE_T{};
  // One entry more than asked for keeps the block from being empty when a count is 0.
  query.print = checked_calloc<PRINT_FIELD_T>(sizeof(PRINT_FIELD_T) * size_t(print_count + 1), 560,
                                              "print_fields");
  query.select = checked_calloc<SELECT_FIELD_T>(sizeof(SELECT_FIELD_T) * size_t(select_count + 1),
                                                562, "select_fields");
  query.report = checked_calloc<CHANNEL_T>(sizeof(CHANNEL_T), 564, "report");
  query.print_count = print_count;
  query.select_count = select_count;
  query.title = checked_copy(title ? title : "", std::strlen(title ? title : ""), 566, "valstr");
  query.width = width;
  query.convert = uint8_t(convert != 0);
  query.line_size = size_t(std::max<int32_t>(width, 255)) + 1;
  query.line = checked_calloc<char>(query.line_size, 568, "line_buffer");
  // Starts at 1 for the record's first line; SetPrintField adds one for each field that begins a
  // new line.
  query.lines_per_record = 1;
}

// Fills entry i, which must lie below the print count given to InitQueryTables. Call it once for
// each entry: it makes a new copy of the heading and adds to lines_per_record.
void SetPrintField(int i, const char* heading, int file, int field, int width, int line_flags,
                   int total) {
  PRINT_FIELD_T& p = query.print[i];
  p.heading = checked_copy(heading ? heading : "", std::strlen(heading ? heading : ""), 583, "valstr");
  p.file = uint8_t(file);
  p.field = uint8_t(field);
  p.width = uint16_t(std::clamp(width, 1, 32767));
  // PF_ENDED stays set until RunQuery clears it for a record, so no text channel is opened before
  // then.
  p.flags = uint8_t((line_flags & PF_LINE_FLAGS) | (total ? PF_TOTAL : 0) | PF_ENDED);
  p.sfile = nullptr;
  if (line_flags & PF_LINE_FLAGS) ++query.lines_per_record;
}

// Stores one criterion with its value in the form test_one compares. Numbers and dates become
// packed numbers, and text is kept as bytes with its wildcards noted. With query.convert off the
// typed text is kept as it is.
void SetSelectField(int i, const char* value, int file, int field, int mode, int) {
  SELECT_FIELD_T& s = query.select[i];
  s = SELECT_FIELD_T{};
  s.file = uint8_t(file);
  s.field = uint8_t(field);
  s.mode = uint8_t(mode);
  const char* text = value ? value : "";
  const size_t typed = std::strlen(text);
  if (!query.convert) {
    s.value = reinterpret_cast<uint8_t*>(checked_copy(text, typed, 610, "select->value"));
    s.value_length = uint16_t(std::min<size_t>(typed, 65535));
    return;
  }
  if (!select_field(file, field)) {
    clear_error();
    // The entry is left without a value, and SeedStartKey passes over it.
    return;
  }
  // Field 0 is the record number and is treated as a numeric field.
  const int type = selected_field.field == 0 ? int(FT_N) : selected_field.type;
  if (type == FT_N || type == FT_D) {
    s.value = checked_calloc<uint8_t>(NUMBER_SIZE, 620, "select->value");
    s.number = 1;
    const bool pending = error_pending();
    if (type == FT_N) number_from_text(text, s.value);
    else text_to_date(text, s.value);
    if (!pending && error_pending()) {
      // The run must not start on a value that did not convert.
      if (!query.conversion_error) query.conversion_error = error_number();
      clear_error();
      number_clear(s.value);
    }
    return;
  }
  if (type == FT_O) {
    s.value = reinterpret_cast<uint8_t*>(checked_copy(text, typed, 633, "select->value"));
    s.value_length = uint16_t(std::min<size_t>(typed, 65535));
    return;
  }
  if (type != FT_A && type != FT_T && type != FT_B) return;
  // "Equal" and "contains" keep the typed length, the other modes fill up with blanks to the
  // field's length: "greater than AB" on a field of 5 bytes stores "AB" and 3 blanks.
  size_t n = (mode == QM_EQUAL || mode == QM_CONTAINS) ? typed : size_t(length_of(file, field));
  n = std::min<size_t>(n, QUERY_VALUE_LIMIT);
  s.value = checked_calloc<uint8_t>(n + 1, 643, "select->value");
  std::memset(s.value, ' ', n);
  std::memcpy(s.value, text, std::min(n, typed));
  s.value_length = uint16_t(n);
  std::string_view v(reinterpret_cast<const char*>(s.value), n);
  if (v.find('*') != std::string_view::npos) s.wildcards |= QW_STAR;
  if (v.find('?') != std::string_view::npos) s.wildcards |= QW_QUESTION;
}

// The channels, headings and values hang on the arrays and must go before them. The final reset
// leaves null pointers and zero counts, so a second call finds nothing to release.
void FreeQueryTables() {
  if (query.print) {
    close_text_channels();
    for (int i = 0; i < query.print_count; ++i) tool_free(query.print[i].heading);
  }
  if (query.select) {
    for (int i = 0; i < query.select_count; ++i) tool_free(query.select[i].value);
  }
  if (query.report && query.report->device) close_channel(query.report);
  tool_free(query.print);
  tool_free(query.select);
  tool_free(query.report);
  tool_free(query.title);
  tool_free(query.line);
  tool_free(query.totals);
  query = QUERY_STATE_T{};
}

// Neighbouring "equal" criteria on the same field become alternatives: city = A, city = B lets
// either pass. Only neighbours are linked, so another criterion between them keeps them apart and
// both must hold.
void LinkEqualCriteria() {
  for (int i = 0; i < query.select_count; ++i) query.select[i].or_link = 0;
  for (int i = 1; i < query.select_count; ++i) {
    SELECT_FIELD_T& a = query.select[i - 1];
    const SELECT_FIELD_T& b = query.select[i];
    if (a.mode == QM_EQUAL && b.mode == QM_EQUAL && a.file == b.file && a.field == b.field) {
      a.or_link = 1;
    }
  }
}

// Puts the value of the first usable criterion into the main file's record buffer, from where the
// first find starts. The buffers must be cleared and query.descending set before; without a seed
// the search starts from the cleared buffer.
void SeedStartKey() {
  query.wildcard_start = 0;
  LinkEqualCriteria();
  if (query.descending) return;
  const int first = ordering_field();
  for (int i = 0; i < query.select_count; ++i) {
    const SELECT_FIELD_T& s = query.select[i];
    // One member of an or-group must not set the start, as records for another member's smaller
    // value would be skipped.
    if (in_or_group(i) || s.file != query.main_file || s.field != first || !s.value) continue;
    if (s.mode != QM_EQUAL && s.mode != QM_GREATER && s.mode != QM_GREATER_EQUAL) continue;
    if (s.number) {
      // A number is stored exactly, so the later segments of the key keep the cleared
      // buffer's values: a key whose later segment sorts before them (a descending segment,
      // a negative number) would lie before the seed and be missed. Only a key of one
      // segment is seeded by a number.
      if (ordering_segments() == 1) put_field_number(s.file, s.field, s.value);
      return;
    }
    std::string v(reinterpret_cast<const char*>(s.value), s.value_length);
    if (s.mode == QM_EQUAL) {
      const size_t cut = v.find_first_of("*?");
      if (cut != std::string::npos) {
        if (v[cut] == '?' || v.find('?') != std::string::npos) query.wildcard_start = 1;
        // Only the part before the first wildcard is known: "AB*C" starts at "AB", and "*C" leaves
        // nothing to seed with.
        v.resize(cut);
      }
    }
    if (v.empty()) return;
    // In plain byte order the byte 1 lies before a blank, so the start stands ahead of keys that
    // hold the same text followed by blanks.
    v += '\x01';
    put_field_text(s.file, s.field, v.data(), v.size());
    return;
  }
}

// All groups must pass, and within a group one passing criterion is enough. A single criterion
// that fails beyond its value also clears query.running, so the run ends with this record.
int TestCriteria() {
  std::string buffer;
  int i = 0;
  while (i < query.select_count) {
    // An or-group: this criterion and the following ones up to the first without a link.
    int last = i;
    while (last < query.select_count - 1 && query.select[last].or_link) ++last;
    bool pass = false;
    int result = -1;
    for (int k = i; k <= last; ++k) {
      if (test_one(query.select[k], &result, buffer)) {
        pass = true;
        break;
      }
    }
    if (!pass) {
      if (last == i && ends_search(i, result)) query.running = 0;
      return 0;
    }
    i = last + 1;
  }
  return 1;
}

// Sets the target and page length and opens the report channel unless the output is the screen.
// Returns 1 when the user declines or the open fails, and the caller must then write nothing.
int OpenQueryOutput(const char* name) {
  query.page_length = ini_channel_defaults[0] > 0 ? ini_channel_defaults[0] : 55;
  if (std::strcmp(name, "con:") == 0) {
    query.target = QT_SCREEN;
    query.page_length = QUERY_SCREEN_PAGE;
    return 0;
  }
  if (std::strcmp(name, "lst:") == 0) {
    query.target = QT_PRINTER;
    const int key = query_ui.printer_prompt ? query_ui.printer_prompt() : KEY_ENTER;
    if (key != KEY_ENTER) return 1;
  } else {
    query.target = QT_FILE;
    // The file is opened for reading just to learn whether it exists. A failure is the normal case
    // for a new file, so its error is cleared.
    CHANNEL_T probe{};
    open_channel(&probe, name, CHANNEL_INPUT);
    const bool exists = probe.status == 0 && probe.device;
    close_channel(&probe);
    clear_error();
    if (exists && query_ui.overwrite_prompt && query_ui.overwrite_prompt(name) != 0) return 1;
  }
  open_channel(query.report, name, CHANNEL_OUTPUT);
  if (query.report->status || error_pending()) {
    close_channel(query.report);
    clear_error();
    set_error(32);
    set_error_detail(name, 80);
    show_error();
    return 1;
  }
  return 0;
}

void AllocTotals() {
  tool_free(query.totals);
  // Starts the totals anew for each run; the extra number keeps the block from being empty without
  // print fields.
  query.totals = checked_calloc<uint8_t>(NUMBER_SIZE * size_t(query.print_count + 1), 760, "accum[i]");
}

void PrintReportHeader() {
  query.lines_on_page = 0;
  if (query.target == QT_SCREEN) {
    if (query_ui.screen_clear) query_ui.screen_clear();
    query.line_fill = 0;
    query.next_line = 0;
  }
  std::string title(query.title ? query.title : "");
  if (int32_t(title.size()) > query.width) title.resize(size_t(std::max<int32_t>(query.width, 0)));
  // The title is cut to the width and then centred: 20 characters in a width of 80 get 30 blanks
  // in front.
  out_text(std::string(size_t((query.width - int32_t(title.size())) / 2), ' ') + title);
  out_new_line();
  out_new_line();
  for (int i = 0; i < query.print_count; ++i) {
    const PRINT_FIELD_T& p = query.print[i];
    if (p.flags & PF_LINE_FLAGS) out_new_line();
    const bool right = type_of(p.file, p.field) == FT_N;
    // Numeric headings are right-aligned like the values below them, and each column ends with its
    // one separating blank.
    out_text(pad(p.heading ? p.heading : "", size_t(std::max(p.width - 1, 0)), right) + " ");
  }
  out_new_line();
  query.heading_printed = 1;
}

// Runs after each pass of a record and once more after the record, so the stop key works in every
// layout, while pages exist only in columns.
void CheckPageBreak(int layout) {
  const int key = query_ui.poll_key ? query_ui.poll_key() : 0;
  if (key == KEY_ESC) {
    query.running = 0;
    query.aborted = 1;
    return;
  }
  if (layout != QL_COLUMNS) return;
  // The page ends when the next record's lines would not fit on it: a page of 22 lines
  // holds 22.
  if (query.lines_on_page + query.lines_per_record <= query.page_length) return;
  query.heading_printed = 0;
  page_end();
  if (!query.aborted) PrintReportHeader();
}

void PrintTotals(int32_t selected) {
  // Keeps room for the rule and the totals line: with 55 lines to a page and 1 line per record, a
  // new page begins once more than 52 are used.
  if (query.heading_printed && query.lines_on_page + query.lines_per_record + 2 > query.page_length) {
    query.heading_printed = 0;
    page_end();
    if (query.aborted) return;
    PrintReportHeader();
  }
  if (any_total()) {
    std::string rule, totals;
    bool group_total = false;
    // Writes the rule and totals of one line group. A group without a total prints nothing, but
    // its blanks must still be dropped before the next one.
    auto flush = [&]() {
      if (group_total) {
        out_text(rule);
        out_new_line();
        out_text(totals);
        out_new_line();
      }
      rule.clear();
      totals.clear();
      group_total = false;
    };
    for (int i = 0; i < query.print_count; ++i) {
      const PRINT_FIELD_T& p = query.print[i];
      if (i > 0 && (p.flags & PF_LINE_FLAGS)) flush();
      const int w = std::max(p.width - 1, 0);
      if ((p.flags & PF_TOTAL) && p.field != 0 && type_of(p.file, p.field) == FT_N) {
        FCB_T* f = open_file_block(p.file);
        const int decimal_bytes = f ? field_decimals(f, p.field) : 0;
        const uint8_t* total = query.totals + NUMBER_SIZE * size_t(i);
        int zero_bytes = 0;
        while (zero_bytes < 7 && total[zero_bytes] == 0) ++zero_bytes;
        rule += std::string(size_t(w), '-') + " ";
        // Leading zero bytes tell how many digits the total needs. With 1 decimal byte and 4 zero
        // bytes that is (1 - 4 + 7) * 2 = 8 digits, so a width of 8 gets stars and a width of 9
        // goes on to query_number_text, which makes its own check.
        if ((decimal_bytes - zero_bytes + 7) * 2 >= p.width) {
          totals += std::string(size_t(w), '*') + " ";
        } else {
          std::string text(size_t(w) + 1, '\0');
          query_number_text(total, w, 2 * decimal_bytes, text.data());
          text.resize(size_t(w));
          totals += text + " ";
        }
        group_total = true;
      } else {
        rule += std::string(size_t(p.width), ' ');
        totals += std::string(size_t(p.width), ' ');
      }
    }
    flush();
  }
  const TEXT_FORMAT_T format = check_text_format(ui_text(6), "d");
  char line[256];
  format_text(format, {FORMAT_ARG_T::of(int64_t(selected))}, line, sizeof line);
  out_text(line, std::strlen(line));
  out_new_line();
}

// Needs the tables filled and the files open. The steps before the loop depend on each other:
// clear the buffers, learn the index order, seed the start key, open the output, then find the
// first record.
void RunQuery(int main_file, int index, const char* output_name, int layout) {
  query.running = 0;
  query.aborted = 0;
  query.records_read = query.records_selected = 0;
  query.lines_on_page = query.lines_written = 0;
  query.heading_printed = 0;
  query.main_file = main_file;
  query.index = index;
  clear_error();
  if (query.conversion_error) {
    set_error(query.conversion_error);
    show_error();
    return;
  }
  ClearAllBuffers();
  FCB_T* f = open_file_block(main_file);
  if (!f) {
    set_error(72);
    show_error();
    return;
  }
  query.descending = 0;
  query.no_case = 0;
  if (index != 0) {
    if (index < 1 || index > MAX_INDEXES || index_segment_count(f, index) == 0) {
      set_error(79);
      show_error();
      return;
    }
    query.descending = (index_segment_flags(f, index, 0) & SEG_DESCENDING) != 0;
    query.no_case = (index_segment_flags(f, index, 0) & SEG_NO_CASE) != 0;
    if (OpenQueryIndex(main_file, index, QUERY_ORDER_BUFFERS)) {
      show_error();
      return;
    }
  }
  SeedStartKey();
  clear_error();
  AllocTotals();
  if (OpenQueryOutput(output_name)) return;
  if (layout == QL_COLUMNS) PrintReportHeader();
  // Set only once the output is open, so the earlier returns leave the run marked as not running.
  query.running = 1;
  db_find(main_file, index, FIND_GE);
  if (error_pending()) {
    const int e = error_number();
    query.running = 0;
    // These three numbers end the run quietly with no record, and the output still gets its normal
    // ending; other errors are shown.
    if (e == 41 || e == 42 || e == 25) clear_error();
    else show_error();
  }
  while (query.running) {
    ++query.records_read;
    if (error_pending()) show_error();
    // Every record starts its text fields afresh, so that next_text_line opens their channels on
    // the new record.
    for (int i = 0; i < query.print_count; ++i) query.print[i].flags &= uint8_t(~PF_ENDED);
    query.parents_found = 0;
    if (TestCriteria()) {
      ++query.records_selected;
      write_record(layout);
      // The layout with one field per line has already ended its last line in write_field.
      if (!query.aborted && layout != QL_ONE_PER_LINE && query.print_count > 0) out_new_line();
    }
    if (query_ui.show_counts) query_ui.show_counts(query.target, query.records_read, query.records_selected);
    if (query.running) {
      if (!db_find(main_file, index, FIND_GT)) {
        query.running = 0;
        if (error_number() == 42) clear_error();
        else show_error();
      }
    }
    CheckPageBreak(layout);
  }
  close_text_channels();
  if (!query.aborted) {
    bool totals = false;
    // A total mark on field 0 counts here but not in any_total, so it prints just the line with
    // the number of selected records.
    for (int i = 0; i < query.print_count; ++i) totals |= (query.print[i].flags & PF_TOTAL) != 0;
    if (totals) PrintTotals(query.records_selected);
    if (query.target == QT_PRINTER && query.report) channel_write_text(query.report, "\f", 1);
    // A screen run of the layouts without pages would vanish unread: it ends with a page end.
    if (query.heading_printed || (query.target == QT_SCREEN && query.lines_written > 0)) page_end();
  }
  if (query.report && query.report->device) close_channel(query.report);
}

}  // namespace qx

namespace qx {

// Text written from outside takes the same way as the run's own, so query.target must have been
// set by OpenQueryOutput first.
void QueryWriteText(const char* text, size_t n) { out_text(text, n); }
void QueryNewLine() { out_new_line(); }

}  // namespace qx
