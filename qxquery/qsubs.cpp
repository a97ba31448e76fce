// Kept queries: the definition file's reader and writer, the QUERY catalogue opened for each
// use under a free file number, the keep with its overwrite prompt, the listing of the main
// file's kept queries and the load that replays a definition through the screens' messages.
#include "qxquery/qsubs.h"

#include <algorithm>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "qxquery/qctrl.h"
#include "qxquery/qopen.h"
#include "qxquery/qrun.h"
#include "qxquery/qui.h"
#include "ui/focus.h"

namespace qx {

namespace {

// The record that the load screen read for the load in progress (0 for other loads).
int32_t record_being_loaded = 0;

// A missing callback and a null text both become "", so callers can append the result without a
// null check.
const char* text_or_empty(int n) {
  const char* t = query_ui.ui_text ? query_ui.ui_text(n) : nullptr;
  return t ? t : "";
}

// ---- Number lines -------------------------------------------------------------------------

// A whole number line: "|", then exactly `count` numbers each followed by "|".
bool read_number_line(const std::string& line, int count, uint32_t* values) {
  // Each "|" closes one number and opens the next: pos starts on the first bar and
  // ReadDefinitionNumber moves it to the following one.
  if (line.empty() || line[0] != '|') return false;
  size_t pos = 0;
  for (int k = 0; k < count; ++k) {
    if (!ReadDefinitionNumber(line, &pos, &values[k])) return false;
    // ReadDefinitionNumber also stops at the end of the line, so "|12" reads its number but fails
    // here.
    if (pos >= line.size()) return false;  // every number is closed by a "|"
  }
  // pos now stands on the last bar, which must be the last character. For "|1|2|" with count 2,
  // pos goes 0, 2, 4 and 4 + 1 equals the size 5.
  return pos + 1 == line.size();
}

bool in_range(uint32_t v, uint32_t low, uint32_t high) { return v >= low && v <= high; }

std::string number_line(std::initializer_list<long> numbers) {
  std::string s = "|";
  for (long n : numbers) s += std::to_string(n) + "|";
  return s;
}

// ---- The catalogue ------------------------------------------------------------------------

int catalog() { return query_controller.catalogue_file; }

std::string catalog_text(int field) {
  char buffer[256] = {};
  // A negative answer means the read failed, and the caller then sees an empty string.
  if (get_field_text(catalog(), field, buffer, sizeof buffer) < 0) return {};
  return buffer;
}

void put_catalog_text(int field, const std::string& s) {
  put_field_text(catalog(), field, s.data(), s.size());
}

std::string trim_blanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The main file's logical name from its filelist.cfg entry.
std::string logical_name_of(int file) {
  uint8_t entry[FILELIST_ENTRY_SIZE] = {};
  read_filelist_bytes(file, entry);
  const char* name = reinterpret_cast<const char*>(entry + FL_LOGICAL);
  // The length is bounded at 15, so a name without a closing zero in that space does not run on
  // into the next entry bytes.
  return std::string(name, strnlen(name, 15));
}

// Makes record `record` of the catalogue current (record number into field 0, an equal find in
// record-number order).
bool find_catalog_record(int32_t record) {
  uint8_t number[NUMBER_SIZE];
  number_from_long(record, number);
  db_clear(catalog());
  if (!put_field_number(catalog(), 0, number)) return false;
  return db_find(catalog(), 0, FIND_EQ);
}

// The overwrite prompt: asked only when a file of that name can be read. 0 goes on.
int overwrite_prompt(const char* name) {
  CHANNEL_T probe;
  channel_reset(&probe);
  open_channel(&probe, name, CHANNEL_INPUT);
  const bool exists = channel_status(&probe) == 0 && !error_pending() && probe.device;
  close_channel(&probe);
  // For a new name the probe is expected to fail, so its error must not stay pending and be taken
  // for a failure of the keep.
  clear_error();
  if (!exists) return 0;
  // Without a prompt callback the answer is 0, so an existing file is overwritten unasked.
  return query_ui.overwrite_prompt ? query_ui.overwrite_prompt(name) : 0;
}

void damaged_definition(const std::string& name) {
  clear_error();
  set_error(33);
  set_error_detail(name.c_str(), 80);
}

// ---- The replay ---------------------------------------------------------------------------

// Makes the item valued `value` current in a file or field list: false when the list does not
// offer it.
bool choose_in_list(int list, int message, int value) {
  // The message's own answer is ignored. What counts is the item that is current afterwards, and
  // its index is checked against the list before its value is read.
  qsend_int(list, message, value);
  const int current = current_item(list);
  return current >= 0 && current < item_count(list) && item_value(list, current) == value;
}

// Sends the screens the messages for each criterion and print field in turn, choosing the file
// before the field. A false return can leave part of the query already entered, so the caller has
// to empty the screens.
bool replay(const QUERY_DEFINITION_T& d) {
  qsend_int(QO_ORDER_LIST, 1065, d.index);
  for (const QDEF_CRITERION_T& c : d.criteria) {
    if (!choose_in_list(QO_SELECT_FILES, 1063, c.file)) return false;
    if (!choose_in_list(QO_SELECT_FIELDS, 1064, c.field)) return false;
    // Definitions hold the mode plus one, as SaveQueryDefinition writes it: 7 selects operator 6,
    // QM_CONTAINS. Both 0 and 1 select operator 0.
    qsend_int(QO_OPERATORS, 14, std::max(c.mode_number - 1, 0));
    qsend(QO_VALUE_ENTRY, 18, mv_int(0), mv_text(c.value.c_str()));
    qsend_int(QO_SELECT_SCREEN, 1034);
  }
  int i = 0;
  for (const QDEF_PRINT_T& p : d.print) {
    if (!choose_in_list(QO_PRINT_FILES, 1063, p.file)) return false;
    if (!choose_in_list(QO_PRINT_FIELDS, 1064, p.field)) return false;
    // A nonzero answer skips the field without advancing i, so i stays in step with the rows of
    // the print list.
    if (qsend_int(QO_FIELD_SCREEN, 1032) != 0) continue;
    // A print-list row takes five items. For row 2 the width is item 14, the new-line mark item 12
    // and the total mark item 11.
    set_item_text(QO_PRINT_LIST, 5 * i + 4, std::to_string(p.width));
    qsend_int(QO_PRINT_LIST, 38, 5 * i + 2, p.new_line);
    qsend_int(QO_PRINT_LIST, 1031);
    qsend_int(QO_PRINT_LIST, 38, 5 * i + 1, p.total);
    ++i;
  }
  set_item_text(QO_TITLE, 0, d.title);
  set_item_text(QO_WIDTH, 0, std::to_string(d.line_width));
  return true;
}

bool read_definition_lines(const std::string& name, std::vector<std::string>* lines,
                           bool* opened) {
  CHANNEL_T ch;
  channel_reset(&ch);
  open_channel(&ch, name.c_str(), CHANNEL_INPUT);
  *opened = channel_status(&ch) == 0 && !error_pending();
  if (!*opened) {
    close_channel(&ch);
    return false;
  }
  // The extra room lets an overlong line come back with a length above QDEF_LINE_LIMIT, which is
  // how it is noticed below.
  std::string buffer(QDEF_LINE_LIMIT + 2, '\0');
  bool sound = true;
  // The <= allows one line beyond the limit to be read, so that the check after the loop can tell
  // a full file from one that is too long.
  while (lines->size() <= QDEF_LINES_LIMIT) {
    const size_t n = channel_read_line(&ch, buffer.data(), buffer.size());
    // The end of the file leaves the loop here, as does a read error. A definition cut short by
    // either is left for ParseQueryDefinition to reject.
    if (channel_status(&ch) != 0 || error_pending()) break;
    if (n > QDEF_LINE_LIMIT) sound = false;
    lines->emplace_back(buffer.data(), std::min(n, QDEF_LINE_LIMIT));
  }
  if (lines->size() > QDEF_LINES_LIMIT) sound = false;
  close_channel(&ch);
  clear_error();
  return sound;
}

}  // namespace

// Expects *pos on the bar before the number and leaves it on the bar after it, or at the line's
// end. On failure neither *pos nor *value is changed.
bool ReadDefinitionNumber(const std::string& line, size_t* pos, uint32_t* value) {
  size_t p = *pos + 1;
  uint64_t v = 0;
  size_t digits = 0;
  for (; p < line.size() && line[p] != '|'; ++p, ++digits) {
    if (line[p] < '0' || line[p] > '9') return false;
    v = v * 10 + uint64_t(line[p] - '0');
    // Checking after each digit keeps the 64-bit value itself from overflowing: 4294967295 passes
    // and 4294967296 is refused.
    if (v > 0xFFFFFFFFu) return false;
  }
  // Two adjacent bars hold no number, which is an error and not a zero.
  if (digits == 0) return false;
  *pos = p;
  *value = uint32_t(v);
  return true;
}

// Reads main file, index, criteria, print fields, title and line width in the order
// FormatQueryDefinition writes them. *d is filled as the lines are read, so after a false return
// its contents are incomplete and must not be used.
bool ParseQueryDefinition(const std::vector<std::string>& lines, QUERY_DEFINITION_T* d) {
  *d = QUERY_DEFINITION_T{};
  size_t at = 0;
  auto next = [&](std::string* out) {
    if (at >= lines.size()) return false;
    *out = lines[at++];
    return true;
  };
  std::string l;
  uint32_t v[6];
  if (!next(&l) || !read_number_line(l, 1, v) || !in_range(v[0], 1, 255)) return false;
  d->main_file = int(v[0]);
  if (!next(&l) || !read_number_line(l, 1, v) || !in_range(v[0], 0, 16)) return false;
  d->index = int(v[0]);
  for (;;) {
    if (!next(&l)) return false;
    // Only a line in the number-line position can end the block. A criterion's value is taken by
    // its own next() below, so an empty value does not end the criteria.
    if (l.empty()) break;
    if (!read_number_line(l, 3, v) || !in_range(v[0], 1, 255) || !in_range(v[1], 0, 255) ||
        !in_range(v[2], 0, 7))
      return false;
    QDEF_CRITERION_T c{int(v[0]), int(v[1]), int(v[2]), {}};
    if (!next(&c.value)) return false;
    d->criteria.push_back(std::move(c));
  }
  for (;;) {
    if (!next(&l)) return false;
    if (l.empty()) break;
    // The fourth number is read but neither checked nor kept; the writer puts 0 there.
    if (!read_number_line(l, 6, v) || !in_range(v[0], 1, 255) || !in_range(v[1], 0, 255) ||
        !in_range(v[2], 1, 32767) || !in_range(v[4], 0, 1) || !in_range(v[5], 0, 1))
      return false;
    d->print.push_back({int(v[0]), int(v[1]), int(v[2]), int(v[4]), int(v[5])});
  }
  if (!next(&d->title)) return false;
  if (!next(&l) || !read_number_line(l, 1, v) || !in_range(v[0], 1, 32766)) return false;
  d->line_width = int32_t(v[0]);
  return true;
}

// Main file 5, index 2, no criteria or print fields and width 80 give six lines: "|5|", "|2|", two
// empty lines, the title and "|80|". The empty lines are written even for empty blocks because the
// parser needs them.
std::vector<std::string> FormatQueryDefinition(const QUERY_DEFINITION_T& d) {
  std::vector<std::string> lines;
  lines.push_back(number_line({d.main_file}));
  lines.push_back(number_line({d.index}));
  for (const QDEF_CRITERION_T& c : d.criteria) {
    lines.push_back(number_line({c.file, c.field, c.mode_number}));
    lines.push_back(c.value);
  }
  lines.emplace_back();
  for (const QDEF_PRINT_T& p : d.print)
    lines.push_back(number_line({p.file, p.field, p.width, 0, p.new_line, p.total}));
  lines.emplace_back();
  lines.push_back(d.title);
  lines.push_back(number_line({d.line_width}));
  return lines;
}

// The cut is at the first dot after the last separator, so dots in directory names survive:
// "a.b/list.old.txt" becomes "a.b/list" plus text 66.
std::string DefinitionFileName(const std::string& name) {
  const size_t last = name.find_last_of("/\\:");
  const size_t start = last == std::string::npos ? 0 : last + 1;
  const size_t dot = name.find('.', start);
  return name.substr(0, dot == std::string::npos ? name.size() : dot) + text_or_empty(66);
}

// Returns 0 on success and 1 on failure, unlike the bool helpers above. It takes the lowest file
// number without an open block, and error 76 reports that all are in use.
int OpenQueryCatalog() {
  int n = 1;
  while (n <= MAX_FILES && open_file_block(n)) ++n;
  if (n > MAX_FILES) {
    set_error(76);
    return 1;
  }
  // The number has to be stored before the catalogue is used, since catalog() reads it from here
  // on each call.
  query_controller.catalogue_file = n;
  if (db_open_as(n, QUERY_CATALOG_ROOT, QC_BY_NAME, 4, 4)) {
    db_close(n);
    return 1;
  }
  return 0;
}

// The number stays in catalogue_file after the close, and the next OpenQueryCatalog replaces it.
void CloseQueryCatalog() {
  if (query_controller.catalogue_file) db_close(query_controller.catalogue_file);
}

// Needs the catalogue open and the query tables filled. The definition file is written first and
// the catalogue record second, so a failed write returns before any record is touched. Returns 0
// when both succeeded.
int SaveQueryDefinition(int32_t record, const char* def_name, const char* query_name,
                        int main_file, int index) {
  CHANNEL_T ch;
  channel_reset(&ch);
  open_channel(&ch, def_name, CHANNEL_OUTPUT);
  if (channel_status(&ch) != 0 || error_pending()) {
    close_channel(&ch);
    clear_error();
    set_error(1);
    set_error_detail(def_name, 80);
    return 1;
  }
  QUERY_DEFINITION_T d;
  d.main_file = main_file;
  d.index = index;
  for (int i = 0; i < query.select_count; ++i) {
    // The value is written as zero-terminated text, so the criteria must not hold 12-byte NUMBERs
    // at this point.
    const SELECT_FIELD_T& s = query.select[i];
    d.criteria.push_back({s.file, s.field, s.mode + 1,
                          s.value ? reinterpret_cast<const char*>(s.value) : ""});
  }
  for (int i = 0; i < query.print_count; ++i) {
    const PRINT_FIELD_T& p = query.print[i];
    // Only the user's own line breaks are kept; PF_WRAPPED is left out because it follows from the
    // line width.
    d.print.push_back({p.file, p.field, p.width, (p.flags & PF_NEW_LINE) ? 1 : 0,
                       (p.flags & PF_TOTAL) ? 1 : 0});
  }
  d.title = query.title ? query.title : "";
  d.line_width = query.width;
  for (const std::string& l : FormatQueryDefinition(d)) channel_write_line(&ch, l.c_str());
  close_channel(&ch);
  if (error_pending()) return 1;

  const std::string logical = logical_name_of(main_file);
  // The lock is taken before the record is looked up, so that finding, changing and saving it
  // happen as one step for other users.
  if (!lock_all_files()) return 1;
  db_clear(catalog());
  if (record != 0 && !find_catalog_record(record)) {
    // The record is gone: the definition is kept under a new one.
    clear_error();
    db_clear(catalog());
  }
  put_catalog_text(QC_LOGICAL_NAME, logical);
  put_catalog_text(QC_QUERY_NAME, query_name);
  put_catalog_text(QC_DEFINITION, def_name);
  const bool saved = db_save(catalog()) && !error_pending();
  // Runs whether or not the save succeeded; returning before it would leave the files locked.
  unlock_all_files();
  if (saved) db_clear(catalog());
  return saved ? 0 : 1;
}

int LoadQueryDefinition(const char* given) {
  const int32_t loaded = record_being_loaded;
  // Cleared at once, so that an early return cannot pass this record number on to a later load of
  // another file.
  record_being_loaded = 0;
  const std::string name = DefinitionFileName(given ? given : "");
  std::vector<std::string> lines;
  bool opened = false;
  const bool sound = read_definition_lines(name, &lines, &opened);
  QUERY_DEFINITION_T d;
  // A file that cannot be opened leaves the query on the screens as it was, while a damaged one
  // empties it.
  if (!opened) {
    damaged_definition(name);
    return 0;
  }
  if (!sound || !ParseQueryDefinition(lines, &d)) {
    qsend_int(QO_CONTROLLER, QM_EMPTY);
    query_controller.loaded_record = 0;
    damaged_definition(name);
    return 0;
  }
  qsend_int(QO_CONTROLLER, QM_EMPTY);
  // The reset and the choice of a main file are skipped when the definition uses the file already
  // chosen.
  if (d.main_file != query_controller.main_file) {
    if (query_controller.main_file != 0) qsend_int(QO_CONTROLLER, QM_RESET);
    qsend_int(QO_CONTROLLER, QM_CHOOSE_MAIN, d.main_file);
  }
  // Failures below set this back to 0, because KeepQuery with replace saves over the record it
  // names.
  query_controller.loaded_record = loaded;
  // The choice may not have taken effect, so both the controller's main file and its open block
  // are checked before the replay relies on them.
  if (query_controller.main_file != d.main_file || !open_file_block(d.main_file)) {
    query_controller.loaded_record = 0;
    return 0;
  }
  if (!replay(d)) {
    qsend_int(QO_CONTROLLER, QM_EMPTY);
    query_controller.loaded_record = 0;
    damaged_definition(name);
    return 0;
  }
  return 1;
}

int KeepQuery() {
  const std::string query_name = item_text(QO_KEEP_ENTRIES, 0);
  const bool replace = qsend_int(QO_KEEP_REPLACE, 37, 0) != 0;
  const int index = item_value(QO_ORDER_LIST, current_item(QO_ORDER_LIST));
  const std::string def_name = DefinitionFileName(item_text(QO_KEEP_ENTRIES, 1));
  CollectQuery(0);
  int kept = 0;
  // Replacing skips the prompt. Otherwise any answer but 0 keeps nothing, and only the tables are
  // freed.
  if (replace || overwrite_prompt(def_name.c_str()) == 0) {
    if (OpenQueryCatalog() == 0) {
      // Record 0 makes SaveQueryDefinition create a new catalogue record.
      if (SaveQueryDefinition(replace ? query_controller.loaded_record : 0, def_name.c_str(),
                              query_name.c_str(), query_controller.main_file, index) == 0) {
        // The last argument is 0 because at least one kept query now exists; ListKeptQueries sends
        // 1 when it lists none.
        qsend_int(QO_QUERY_MENU, 35, 2, 0);
        kept = 1;
      }
      CloseQueryCatalog();
    }
    ShowQueryError();
  }
  // Frees the tables CollectQuery filled, on the cancelled and failed paths too.
  FreeQueryTables();
  return kept;
}

int ListKeptQueries() {
  qsend_int(QO_KEPT_LIST, 59);
  std::string name = logical_name_of(query_controller.main_file);
  if (name.size() < QC_NAME_PAD) name.resize(QC_NAME_PAD, ' ');
  // Names are compared without trailing blanks, since the search key is padded and the stored text
  // may be as well.
  const std::string wanted = trim_blanks(name);
  int listed = 0;
  if (OpenQueryCatalog() == 0) {
    db_clear(catalog());
    put_catalog_text(QC_LOGICAL_NAME, name);
    // Only the logical name is put into the cleared record, so the greater-than find starts ahead
    // of that file's named queries. Each further find moves on by name, and the loop ends at the
    // first record of another main file.
    bool found = db_find(catalog(), QC_BY_NAME, FIND_GT);
    while (found && !error_pending() && trim_blanks(catalog_text(QC_LOGICAL_NAME)) == wanted) {
      const int32_t recno = fcb_current_record(open_file_block(catalog()));
      qsend(QO_KEPT_LIST, 57, mv_int(1042), mv_text(trim_blanks(catalog_text(QC_QUERY_NAME)).c_str()));
      // The record number travels as the item's value, where LoadKeptQuery picks it up.
      set_item_value(QO_KEPT_LIST, listed, recno);
      ++listed;
      found = db_find(catalog(), QC_BY_NAME, FIND_GT);
    }
    // The error number is read before the catalogue is closed. Errors 25, 41 and 42 count as the
    // normal end of the search; others stay pending to be shown.
    const int e = error_pending() ? error_number() : 0;
    if (e == 25 || e == 41 || e == 42) clear_error();
    CloseQueryCatalog();
  }
  ShowQueryError();
  clear_error();
  qsend_int(QO_QUERY_MENU, 35, 2, listed == 0);
  return listed;
}

// The texts are copied out while the catalogue is open, and it is closed before the load starts. A
// record that is no longer found gives error 33.
int LoadKeptQuery() {
  const int32_t record = item_value(QO_KEPT_LIST, current_item(QO_KEPT_LIST));
  if (OpenQueryCatalog() != 0) {
    ShowQueryError();
    return 0;
  }
  const bool found = find_catalog_record(record);
  const std::string definition = trim_blanks(catalog_text(QC_DEFINITION));
  if (found) {
    set_item_text(QO_KEEP_ENTRIES, 0, trim_blanks(catalog_text(QC_QUERY_NAME)));
    set_item_text(QO_KEEP_ENTRIES, 1, definition);
  }
  CloseQueryCatalog();
  clear_error();
  int loaded = 0;
  if (found) {
    // LoadQueryDefinition takes only a name, so the record number reaches it through this
    // variable, which it clears on entry.
    record_being_loaded = record;
    loaded = LoadQueryDefinition(definition.c_str());
  } else {
    set_error(33);
  }
  if (!loaded) ShowQueryError();
  return loaded;
}

}  // namespace qx
