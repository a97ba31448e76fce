// The 4GL source generator: the used files found along the relations, then the images (heading,
// body, totals, selection page) and the code (files, criteria, output, totals), each piece a
// text of the UI program formatted with the query's numbers and names.
#include "qxquery/qgen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/argfmt.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "qxquery/qopen.h"
#include "qxquery/qrun.h"

namespace qx {

// Optional name sources. A null member makes file_name and field_name fall back to the file list
// and the field-name files.
QGEN_NAMES_T qgen_names = {};
// One bit per file number, 0 to 255: the main file and the files on the relation paths to those
// the query prints or selects on.
uint8_t qgen_used_files[32];
// The files on the path being searched. It is cleared before each new target, since a successful
// search leaves its bits set.
uint8_t qgen_visited_files[32];

namespace {

// The longest line of a field-name file that is read.
constexpr size_t NAME_LINE_LIMIT = 256;
// Blanks before the first line of a criteria block.
constexpr int BLOCK_INDENT = 13;

// Doesn't return, so code after a failed check may rely on the checked value. The line number is
// whatever the caller passes.
[[noreturn]] void qgen_check(int line, const char* expression) {
  char check[128];
  internal_check_text(check, sizeof check, "qgen", line, expression);
  internal_error(check);
}

// File 10 is bit 2 of byte 1. n must lie in 0 to 255 for the 32-byte sets.
bool bit(const uint8_t* set, int n) { return (set[n >> 3] >> (n & 7)) & 1; }
void set_bit(uint8_t* set, int n, bool on) {
  if (on) set[n >> 3] |= uint8_t(1u << (n & 7));
  else set[n >> 3] &= uint8_t(~(1u << (n & 7)));
}

// ---- Texts and names ----------------------------------------------------------------------

const char* raw_text(int n) {
  // A missing hook or text becomes an empty string, so callers can build strings from the result
  // without a null test.
  const char* t = query_ui.ui_text ? query_ui.ui_text(n) : nullptr;
  return t ? t : "";
}

// Text n formatted with arguments of the kinds in `signature`; a conversion that does not fit
// is written as it stands.
std::string text(int n, const char* signature = "", const std::vector<FORMAT_ARG_T>& args = {}) {
  const TEXT_FORMAT_T format = check_text_format(raw_text(n), signature);
  std::string out(1024, '\0');
  // The buffer is cut back to the length format_text reports, so 1024 bytes bound any single
  // formatted text.
  out.resize(format_text(format, args, out.data(), out.size()));
  return out;
}
std::string text_d(int n, int64_t v) { return text(n, "d", {FORMAT_ARG_T::of(v)}); }
std::string text_s(int n, const std::string& s) { return text(n, "s", {FORMAT_ARG_T::of(s.c_str())}); }

// Only trailing blanks and nulls go; blanks inside a name stay.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// For headings and prompts only. Names written into the generated code keep their underscores.
std::string blanks_for_underscores(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

std::string listed_file_name(int file) {
  char root[FL_ROOT_SIZE] = {}, logical[FL_LOGICAL_SIZE] = {};
  read_filelist_name(file, root, logical);
  clear_error();
  return logical;
}

// Field j's name as the field lists show it: line j of the field-name file, else text 5.
std::string listed_field_name(int file, int field) {
  // Opens the names file and reads from its first line on each call. If the file ends or fails
  // before the wanted line, found stays false and the numbered text is used; an empty line that
  // was read counts as found.
  char root[FL_ROOT_SIZE] = {}, logical[FL_LOGICAL_SIZE] = {};
  read_filelist_name(file, root, logical);
  clear_error();
  CHANNEL_T names;
  channel_reset(&names);
  open_channel(&names, text_s(4, root).c_str(), CHANNEL_INPUT);
  std::string name;
  bool found = false;
  if (channel_status(&names) == 0 && !error_pending()) {
    char line[NAME_LINE_LIMIT + 1];
    for (int j = 1; j <= field; ++j) {
      const size_t n = channel_read_line(&names, line, sizeof line);
      if (channel_status(&names) != 0 || error_pending()) break;
      if (j == field) {
        name.assign(line, std::min(n, NAME_LINE_LIMIT));
        found = true;
      }
    }
  }
  close_channel(&names);
  clear_error();
  return found ? name : text_d(5, field);
}

std::string file_name(int file) {
  return trimmed(qgen_names.file_name ? qgen_names.file_name(file) : listed_file_name(file));
}

std::string field_name(int file, int field) {
  // Field 0 is the record number and takes text 21, the same text file_code writes when no index
  // is used.
  if (field == 0) return raw_text(21);
  return trimmed(qgen_names.field_name ? qgen_names.field_name(file, field)
                                       : listed_field_name(file, field));
}

std::string qualified_name(int file, int field) {
  return file_name(file) + "." + field_name(file, field);
}

// ---- Field attributes ---------------------------------------------------------------------

struct FIELD_KIND_T {
  // The defaults are also the answer when the file isn't open or the field number is too high:
  // type A with length 0.
  int type = FT_A;
  int length = 0;
  int decimal_bytes = 0;
};

FIELD_KIND_T kind_of(int file, int field) {
  FCB_T* f = open_file_block(file);
  if (!f || field > fcb_nf(f)) return {};
  return {field_type(f, field), field_length(f, field), field_decimals(f, field)};
}

bool is_text_kind(int type) { return type == FT_T || type == FT_B; }
bool print_is_text(int i) { return is_text_kind(kind_of(query.print[i].file, query.print[i].field).type); }
// Equality on an A field has its own texts both where the values are set up and where they are
// tested, so both places must ask this function.
bool equal_on_a(const SELECT_FIELD_T& s) {
  return s.mode == QM_EQUAL && kind_of(s.file, s.field).type == FT_A;
}
// Bytes a T or B field holds: its units x 16, less the length word.
int text_capacity(int length) { return std::max(length - 2, 0); }

// ---- Writing ------------------------------------------------------------------------------

void put(const std::string& s) { QueryWriteText(s.data(), s.size()); }
void new_line() { QueryNewLine(); }
void line(const std::string& s) {
  put(s);
  new_line();
}

// Blanks go on the left only: an 11-character title in width 40 gets (40 - 11) / 2 = 14. A longer
// title is cut to the width first, which keeps the count from going negative.
std::string centred_title() {
  std::string title(query.title ? query.title : "");
  const int32_t width = std::max<int32_t>(query.width, 0);
  if (int32_t(title.size()) > width) title.resize(size_t(width));
  return std::string(size_t((width - int32_t(title.size())) / 2), ' ') + title;
}

// Section 0, the part before the first numbered section, is written without a number.
std::string number_or_empty(int n) { return n == 0 ? std::string() : std::to_string(n); }

// ---- The query's structure ----------------------------------------------------------------

struct GEN_STATE_T {
  int form = 0;
  int section_count = 1;
  int text_fields = 0;
  int largest_capacity = 0;
  int order_field = 0;  // the ordering index's first segment field (record numbers: 0)
  bool descending = false, no_case = false;
};
GEN_STATE_T gen;

bool starts_line(int i) { return (query.print[i].flags & PF_LINE_FLAGS) != 0; }

// A text or binary field later in field i's line group.
bool text_follows_in_group(int i) {
  // Looks only at the fields after i and stops at the next one that starts a line.
  for (int k = i + 1; k < query.print_count && !starts_line(k); ++k)
    if (print_is_text(k)) return true;
  return false;
}

// Whether field i (not the first) opens a section by the body image's rule.
bool body_section_starts(int i) {
  // A line start alone isn't enough: a text field must be at i, just before it or later on the
  // same line.
  return i > 0 && starts_line(i) &&
         (print_is_text(i) || print_is_text(i - 1) || text_follows_in_group(i));
}

// or_link joins a criterion to the next one. With the link set on row 0 only, rows 0 and 1 form a
// group and row 2 stands alone.
bool in_or_group(int i) {
  return query.select[i].or_link || (i > 0 && query.select[i - 1].or_link);
}

bool on_order_field(const SELECT_FIELD_T& s) {
  return s.file == query.main_file && s.field == gen.order_field;
}

// Finds the first criterion that gives a lower bound on the ordering field. In descending order a
// lower bound doesn't mark the beginning, so there is none. Members of an or-group are passed
// over, because a record below the bound may still meet the alternative.
int seed_criterion() {
  if (gen.descending) return -1;
  for (int i = 0; i < query.select_count; ++i) {
    const SELECT_FIELD_T& s = query.select[i];
    if (in_or_group(i) || !on_order_field(s)) continue;
    if (s.mode == QM_EQUAL || s.mode == QM_GREATER || s.mode == QM_GREATER_EQUAL) return i;
  }
  return -1;
}

// Tells whether failing criterion i can end the reading: in ascending order, once a value is past
// an upper bound, the later ones are too. That doesn't hold within an or-group, nor is it assumed
// for an index that ignores case. An equality can be both seed and stop.
bool stop_criterion(int i) {
  const SELECT_FIELD_T& s = query.select[i];
  if (in_or_group(i) || !on_order_field(s) || gen.descending || gen.no_case) return false;
  return s.mode == QM_EQUAL || s.mode == QM_LESS || s.mode == QM_LESS_EQUAL;
}

void compute_used_files(int main_file) {
  std::memset(qgen_used_files, 0, sizeof qgen_used_files);
  set_bit(qgen_used_files, main_file, true);
  auto add = [](int file) {
    // File numbers outside the range and files already reached by an earlier path need no search.
    // A file with no path from the main file stays out of the set.
    if (file < 1 || file > MAX_FILES || bit(qgen_used_files, file)) return;
    std::memset(qgen_visited_files, 0, sizeof qgen_visited_files);
    FindRelationPath(query.main_file, file);
  };
  for (int i = 0; i < query.print_count; ++i) add(query.print[i].file);
  for (int i = 0; i < query.select_count; ++i) add(query.select[i].file);
}

// ---- Images -------------------------------------------------------------------------------

void heading_image() {
  line(text(10));
  put(centred_title());
  new_line();
  new_line();
  for (int i = 0; i < query.print_count; ++i) {
    const PRINT_FIELD_T& p = query.print[i];
    const FIELD_KIND_T k = kind_of(p.file, p.field);
    if (starts_line(i)) new_line();
    std::string h = blanks_for_underscores(p.heading ? p.heading : "");
    // A column is p.width wide including one closing blank. With width 10, the numeric heading
    // TOTAL becomes four blanks, TOTAL and a blank; other types are padded on the right instead.
    const size_t w = size_t(std::max(p.width - 1, 0));
    if (h.size() > w) h.resize(w);
    const std::string fill(w - h.size(), ' ');
    put((k.type == FT_N ? fill + h : h + fill) + " ");
    // Counted here for file_code, which writes text 68 with the largest capacity.
    if (is_text_kind(k.type)) {
      ++gen.text_fields;
      gen.largest_capacity = std::max(gen.largest_capacity, text_capacity(k.length));
    }
  }
  new_line();
  new_line();
}

void body_image() {
  gen.section_count = 1;
  int section = 0;
  line(text(11));
  for (int i = 0; i < query.print_count; ++i) {
    PRINT_FIELD_T& p = query.print[i];
    // Must be taken before the switch, which clears the line flags in two of the forms.
    const bool starts = starts_line(i);
    if (starts) {
      if (gen.form == QG_REPORT) ++gen.section_count;
      if (body_section_starts(i)) {
        if (gen.form != QG_ONE_PER_LINE) new_line();
        put(text_d(69, ++section));
        if (gen.form == QG_ONE_PER_LINE || gen.form == QG_COMMAS) new_line();
      }
    }
    const FIELD_KIND_T k = kind_of(p.file, p.field);
    std::string image = QueryWindowImage(k.type, k.length, k.decimal_bytes, p.width);
    const bool last = i + 1 == query.print_count;
    switch (gen.form) {
      case QG_REPORT:
        // Padding to width - 1 plus one blank keeps the field under its heading: a 10-character
        // date in a column of 15 gets four more blanks and the closing one.
        image.resize(size_t(std::max(p.width - 1, 0)), ' ');
        if (starts) new_line();
        put(image + " ");
        break;
      case QG_ONE_PER_LINE:
        // Drops the leading blanks that right-align a number. For an all-blank image the search
        // finds nothing and the limit to the size empties the string.
        image.erase(0, std::min(image.find_first_not_of(' '), image.size()));
        // From here on the line flags no longer count for this form, and output_code sees no line
        // starts.
        p.flags &= uint8_t(~PF_LINE_FLAGS);
        put("_@" + image);
        if (!last) new_line();
        break;
      case QG_COMMAS:
        p.flags &= uint8_t(~PF_LINE_FLAGS);
        // Numbers stand bare between the commas, other types in quotes. The comma is left out
        // after the last field.
        put(k.type == FT_N ? "_@" + image : "\"_@" + image + "\"");
        if (!last) put(",");
        break;
      default:
        put("_@" + image + " ");
        break;
    }
  }
  new_line();
}

// A line of the totals image, taken from the tool's heap as the run's lines would be.
struct IMAGE_LINE_T {
  char* bytes = nullptr;
  size_t fill = 0, size = 0;
  void append(const std::string& s, int line_no, const char* expression) {
    // Grows to at least double, with a spare byte. Appending 12 bytes to an empty line gives size
    // 13; 12 more need 25 and get 26. A failed allocation ends in qgen_check, so the copy below
    // never sees a null.
    if (fill + s.size() + 1 > size) {
      const size_t grown = std::max(size * 2, fill + s.size() + 1);
      char* p = static_cast<char*>(tool_realloc(bytes, grown));
      if (!p) qgen_check(line_no, expression);
      bytes = p;
      size = grown;
    }
    std::memcpy(bytes + fill, s.data(), s.size());
    fill += s.size();
  }
  void release() {
    // There is no destructor, so the owner must call this.
    tool_free(bytes);
    bytes = nullptr;
    fill = size = 0;
  }
};

// The record number is never totalled, even when flagged. totals_image and totals_code share this
// test, so their totals come in the same order and number.
bool totalled(const PRINT_FIELD_T& p) { return (p.flags & PF_TOTAL) && p.field != 0; }

void totals_image() {
  line(text(12));
  bool any = false;
  for (int i = 0; i < query.print_count; ++i) any |= totalled(query.print[i]);
  if (any) {
    IMAGE_LINE_T rule, window;
    bool group_total = false;
    // Writes the two lines only when the line group had a total. Both are emptied in either case,
    // but their memory is kept for the next group.
    auto flush = [&]() {
      if (group_total) {
        QueryWriteText(rule.bytes, rule.fill);
        new_line();
        QueryWriteText(window.bytes, window.fill);
        new_line();
      }
      rule.fill = window.fill = 0;
      group_total = false;
    };
    for (int i = 0; i < query.print_count; ++i) {
      const PRINT_FIELD_T& p = query.print[i];
      if (i > 0 && starts_line(i)) flush();
      const int w = std::max(p.width - 1, 0);
      if (totalled(p)) {
        const FIELD_KIND_T k = kind_of(p.file, p.field);
        std::string image(size_t(w), '_');
        // Two digits per decimal byte follow the dot. Width 10 with one decimal byte gives 10 - 4
        // = 6 in a window of 9, which leaves two places after it. QueryWindowImage uses the same
        // formula.
        const int dot = p.width - (2 * k.decimal_bytes + 2);
        if (dot >= 0 && dot < w) image[size_t(dot)] = '.';
        rule.append(std::string(size_t(w), '-') + " ", 371, "rule");
        window.append(image + " ", 374, "window");
        group_total = true;
      } else {
        // Fields without a total still fill their full width, so later totals stay in their
        // columns.
        rule.append(std::string(size_t(p.width), ' '), 371, "rule");
        window.append(std::string(size_t(p.width), ' '), 374, "window");
      }
    }
    flush();
    rule.release();
    window.release();
  }
  line(text(13));
}

// The window of a criterion's value: as wide as the field's own value.
int selection_window_width(const FIELD_KIND_T& k) {
  switch (k.type) {
    case FT_N: return 2 * k.length + 1;
    case FT_D: return 11;
    case FT_T:
    case FT_B: return text_capacity(k.length) + 1;
    default: return k.length + 1;
  }
}

void selection_page() {
  if (query.select_count == 0) return;
  line(text(14));
  put(centred_title());
  new_line();
  new_line();
  for (int i = 0; i < query.select_count; ++i) {
    const SELECT_FIELD_T& s = query.select[i];
    const FIELD_KIND_T k = kind_of(s.file, s.field);
    const std::string head = text(15) + blanks_for_underscores(field_name(s.file, s.field)) +
                             text(58 + std::min<int>(s.mode, QM_CONTAINS));
    const std::string window =
        QueryWindowImage(k.type, k.length, k.decimal_bytes, selection_window_width(k));
    put(head);
    // A window that would pass the last screen column goes on a line of its own.
    if (int(head.size() + window.size()) > screen.last_col) new_line();
    line(window);
  }
}

// ---- Code ---------------------------------------------------------------------------------

void criteria_start_code() {
  if (query.select_count > 0) line(text(34));
  const int seed = seed_criterion();
  for (int i = 0; i < query.select_count; ++i) {
    const int n = i + 1;
    line(text_d(35, n));
    // Each criterion gets its numbered line, but only the seed gets a starting value as well. An
    // equality on an A field has extra lines before and after it.
    if (i != seed) continue;
    const SELECT_FIELD_T& s = query.select[i];
    const std::string name = qualified_name(s.file, s.field);
    const bool a_equal = equal_on_a(s);
    if (a_equal) {
      line(text_d(36, n));
      put(text(37));
    } else {
      put("  ");
    }
    line(text(38, "dss", {FORMAT_ARG_T::of(int64_t(n)), FORMAT_ARG_T::of(name.c_str()),
                          FORMAT_ARG_T::of("//")}));
    if (a_equal) line(text_s(39, name));
  }
}

void file_code(int main_file, int index) {
  line(text(16));
  for (int f = 1; f <= 250; ++f) {
    if (!bit(qgen_used_files, f)) continue;
    std::string l = text(17) + file_name(f);
    // Only the main file is read by the chosen index. Index 0 means record number order and adds
    // nothing here.
    if (f == main_file && index != 0) l += " " + text_d(18, index);
    line(l);
  }
  line(text(19));
  criteria_start_code();
  if (gen.form != QG_REPORT) line(text(67));
  if (gen.text_fields > 0) line(text_d(68, gen.largest_capacity));
  line(text_s(20, file_name(main_file)) + (index != 0 ? text_d(18, index) : text(21)));
}

void criteria_test_code() {
  bool earlier_line = false, block_first = true, other_file_seen = false;
  for (int i = 0; i < query.select_count; ++i) {
    const SELECT_FIELD_T& s = query.select[i];
    const int n = i + 1;
    const bool stop = stop_criterion(i);
    const bool first_other = s.file != query.main_file && !other_file_seen;
    const bool or_first = s.or_link && !(i > 0 && query.select[i - 1].or_link);
    // A new block begins before a stop criterion, before the first criterion on another file and
    // before the first member of an or-group. Without an earlier line there is nothing to
    // separate.
    if ((stop || first_other || or_first) && earlier_line) {
      line(text(40));
      block_first = true;
    }
    if (first_other) {
      other_file_seen = true;
      line(text_s(49, file_name(query.main_file)));
    }
    const bool a_equal = equal_on_a(s);
    const std::string op = a_equal ? text(48) : text(41 + std::min<int>(s.mode, QM_CONTAINS));
    const std::string name = qualified_name(s.file, s.field);
    std::string l;
    // The first line of a block is only indented. Later lines begin with text 51, filled with text
    // 50 inside an or-group and with four blanks otherwise.
    if (block_first) l = std::string(BLOCK_INDENT, ' ');
    else l = text_s(51, in_or_group(i) ? text(50) : std::string(4, ' '));
    l += text(s.mode == QM_NOT_EQUAL ? 52 : 53);
    // The argument order differs: these tests put the value's number first and the field name
    // last, while the others begin with the field name.
    if (a_equal || s.mode == QM_CONTAINS) {
      l += text(54, "dss", {FORMAT_ARG_T::of(int64_t(n)), FORMAT_ARG_T::of(op.c_str()),
                            FORMAT_ARG_T::of(name.c_str())});
    } else {
      l += text(55, "ssd", {FORMAT_ARG_T::of(name.c_str()), FORMAT_ARG_T::of(op.c_str()),
                            FORMAT_ARG_T::of(int64_t(n))});
    }
    line(l);
    earlier_line = true;
    block_first = false;
    // A stop criterion closes its own block, so the next criterion begins a new one.
    if (stop) {
      if (a_equal) put(text(56));
      line(text_s(57, "//"));
      block_first = true;
    }
  }
}

void output_code() {
  line(text_s(24, gen.section_count < 2 ? std::string() : std::to_string(gen.section_count)));
  int section = 0;
  bool previous_text = false;
  for (int i = 0; i < query.print_count; ++i) {
    PRINT_FIELD_T& p = query.print[i];
    const bool is_text = print_is_text(i);
    bool opens = body_section_starts(i);
    // body_image has cleared the line flags for these forms, so a section opens here wherever a
    // text field stands on either side of the boundary.
    if ((gen.form == QG_ONE_PER_LINE || gen.form == QG_COMMAS) && i > 0 && !starts_line(i))
      opens |= is_text || previous_text;
    if (opens) {
      line(text_s(previous_text ? 71 : 26, number_or_empty(section)));
      line(text_d(72, ++section));
    }
    // The names are temporaries, but they last until the end of this statement, so their pointers
    // stay valid during the formatting.
    line(text(is_text ? 70 : 25, "ss",
              {FORMAT_ARG_T::of(file_name(p.file).c_str()),
               FORMAT_ARG_T::of(field_name(p.file, p.field).c_str())}));
    // The width is overwritten with the section number, which totals_code reads back. Anything
    // that needs the real width must therefore run before this function.
    p.width = uint16_t(section);
    previous_text = is_text;
  }
  line(text_s(previous_text ? 71 : 26, number_or_empty(section)));
}

// Must follow output_code, since p.width now holds the section number. With fields 2 and 4
// totalled, the pairs written are 2, 1 and 4, 2, and the line after them gets 3.
void totals_code() {
  line(text(27));
  int t = 0;
  for (int i = 0; i < query.print_count; ++i) {
    const PRINT_FIELD_T& p = query.print[i];
    if (!totalled(p)) continue;
    ++t;
    line(text(28, "sdd", {FORMAT_ARG_T::of(number_or_empty(p.width).c_str()),
                          FORMAT_ARG_T::of(int64_t(i + 1)), FORMAT_ARG_T::of(int64_t(t))}));
  }
  line(text_d(29, t + 1));
  line(text(30));
}

void end_output() {
  // An unfinished screen line is ended first so that it is complete before the page end, which is
  // called only if lines were written. Other targets close their channel if it has a device.
  if (query.target == QT_SCREEN) {
    if (query.line_fill) new_line();
    if (query.lines_written > 0 && query_ui.screen_page_end) query_ui.screen_page_end();
  } else if (query.report && query.report->device) {
    close_channel(query.report);
  }
}

}  // namespace

// Depth-first search along the fields' relations; it takes the first path found, not the shortest.
// The files are marked as used while the recursion returns: for 1 to 3 to 7, first 7, then 3. The
// start file isn't marked here, as compute_used_files has done that.
int FindRelationPath(int a, int target) {
  // Keeps relations that form a circle from recursing endlessly.
  set_bit(qgen_visited_files, a, true);
  if (a == target) return 1;
  FCB_T* f = open_file_block(a);
  if (f) {
    for (int m = 1; m <= fcb_nf(f); ++m) {
      const int c = field_related_file(f, m);
      if (c == 0 || bit(qgen_visited_files, c) || !query_file_used(c)) continue;
      if (FindRelationPath(c, target)) {
        set_bit(qgen_used_files, c, true);
        return 1;
      }
    }
  }
  // A dead end is taken off the path again, so the file can still be tried from another one.
  set_bit(qgen_visited_files, a, false);
  return 0;
}

// Gives width - 1 characters. For a number of length 3 with one decimal byte in width 10, 2 * 3 +
// 1 = 7 underscores are right-aligned in 9 places and the dot lands at 6: two blanks, four
// underscores, the dot, two underscores. A narrow date is cut on the right.
std::string QueryWindowImage(int type, int length, int decimal_bytes, int width) {
  const int w = std::max(width - 1, 0);
  if (type == FT_N) {
    std::string image(size_t(w), ' ');
    const int underscores = std::min(2 * length + 1, w);
    std::fill(image.end() - underscores, image.end(), '_');
    const int dot = width - (2 * decimal_bytes + 2);
    if (underscores > 1 && dot >= 0 && dot < w) image[size_t(dot)] = '.';
    return image;
  }
  if (type == FT_D) return std::string("__/__/____").substr(0, size_t(std::min(w, 10)));
  return std::string(size_t(w), '_');
}

// The order of the steps matters: the images are written first and leave the text figures, section
// count and cleared line flags that the code functions read, and output_code then replaces the
// widths with section numbers for totals_code.
void GenerateProgram(int form, const char* output_name, int main_file, int index) {
  gen = GEN_STATE_T{};
  gen.form = std::clamp(form, 0, 3);
  query.main_file = main_file;
  query.index = index;
  FCB_T* f = open_file_block(main_file);
  if (f && index >= 1 && index <= MAX_INDEXES && index_segment_count(f, index) > 0) {
    gen.order_field = index_segment_field(f, index, 0);
    gen.descending = (index_segment_flags(f, index, 0) & SEG_DESCENDING) != 0;
    gen.no_case = (index_segment_flags(f, index, 0) & SEG_NO_CASE) != 0;
  } else if (index != 0) {
    // No field has number -1, so an index without a usable definition yields no seed and no stop.
    // For index 0 the order field stays 0, the record number.
    gen.order_field = -1;
  }
  LinkEqualCriteria();
  compute_used_files(main_file);
  query.lines_on_page = query.lines_written = 0;
  query.line_fill = 0;
  // If the output can't be opened, nothing has been written and nothing needs closing here.
  if (OpenQueryOutput(output_name)) return;
  if (gen.form == QG_REPORT) {
    heading_image();
    body_image();
    totals_image();
  } else {
    body_image();
  }
  selection_page();
  file_code(main_file, index);
  criteria_test_code();
  if (gen.form == QG_REPORT) {
    line(text(22));
    line(text(23));
  }
  output_code();
  if (gen.form == QG_REPORT) totals_code();
  line(text(31));
  line(text(32));
  line(text(33));
  end_output();
}

}  // namespace qx
