// The format drivers of the text phone books: comma-separated (format 1), tab-separated
// (format 2) and fixed-field text (format 3). They share the line model (name, fax number,
// hdw, user values), the optional header line and the way groups are written (start line with
// hdw 255, member lines, closing line with hdw 254), and differ in how a line is split and
// built.
#include <cstring>
#include <string>

#include "dialconv/dcmsg.h"
#include "dialconv/dctext.h"
#include "dialconv/dctxtio.h"
#include "dialconv/dialconv.h"

namespace qx::dc {

namespace {

constexpr size_t LINE_SIZE = 800;  // lines are read 799 characters at a time
constexpr size_t HDW_SIZE = 20;    // CSV and TSV keep 19 characters of the hdw text

// TXT columns.
constexpr int TXT_NAME = 0, TXT_NAME_W = 31, TXT_FAX = 31, TXT_FAX_W = 46, TXT_HDW = 77,
              TXT_HDW_W = 3, TXT_USER = 80, TXT_USER_W = 59;

const char* const fixed_names[3] = {"Name", "FAX Number", "Hdw"};

struct TEXT_SIDE_T {
  int format = FMT_CSV;
  TEXT_FILE_T file;
  bool has_header = false;
};

TEXT_SIDE_T src, dst;

// ---- splitting a line into fields

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A CSV field at *p: quoted up to the next double quote, else up to a comma or the line's end;
// `size` - 1 characters kept; then blanks and one comma are passed.
void csv_field(const char*& p, char* out, size_t size) {
  while (is_space(*p)) ++p;
  size_t n = 0;
  if (*p == '"') {
    ++p;
    for (; *p && *p != '"' && *p != '\n'; ++p)
      if (n + 1 < size) out[n++] = *p;
    if (*p == '"') ++p;
  } else {
    for (; *p && *p != ',' && *p != '\n'; ++p)
      if (n + 1 < size) out[n++] = *p;
  }
  out[n] = 0;
  while (*p == ' ') ++p;
  if (*p == ',') ++p;
}

// A TSV field at *p: up to a tab or the line's end; at most `size` - 1 characters, the rest of
// a longer field being left for the next field.
void tsv_field(const char*& p, char* out, size_t size) {
  size_t n = 0;
  while (*p && *p != '\t' && *p != '\n' && n + 1 < size) out[n++] = *p++;
  out[n] = 0;
  if (*p == '\t') ++p;
}

// A TXT field: columns col .. col + width - 1 of a line of `len` characters, trailing blanks
// and control spaces removed; empty when the line ends before col.
void txt_field(const char* line, size_t len, size_t col, size_t width, char* out) {
  size_t n = 0;
  if (col < len) {
    n = len - col < width ? len - col : width;
    std::memcpy(out, line + col, n);
  }
  while (n > 0 && is_space(out[n - 1])) --n;
  out[n] = 0;
}

// True when the CSV or TSV line at p holds another field.
bool more_fields(int format, const char* p) {
  if (format == FMT_CSV)
    while (is_space(*p)) ++p;
  return *p && *p != '\n';
}

void next_field(int format, const char*& p, char* out, size_t size) {
  if (format == FMT_CSV)
    csv_field(p, out, size);
  else
    tsv_field(p, out, size);
}

// The hdw text as a number: blanks and tabs, an optional sign, digits; kept as one byte.
uint8_t hdw_value(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool minus = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  unsigned v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = (v * 10 + unsigned(*s - '0')) & 0xFF;
  return uint8_t(minus ? (0x100 - v) & 0xFF : v);
}

// Splits `line` into `entry` (cleared first) by the rules of `format`.
void split_line(int format, const char* line, PB_ENTRY_T* entry) {
  std::memset(entry, 0, sizeof *entry);
  char hdw[HDW_SIZE];
  if (format == FMT_TXT) {
    size_t len = std::strlen(line);
    if (len && line[len - 1] == '\n') --len;
    txt_field(line, len, TXT_NAME, TXT_NAME_W, entry->name);
    txt_field(line, len, TXT_FAX, TXT_FAX_W, entry->fax);
    txt_field(line, len, TXT_HDW, TXT_HDW_W, hdw);
    for (int i = 0; i < user_field_count; ++i)
      txt_field(line, len, size_t(TXT_USER + TXT_USER_W * i), TXT_USER_W, entry->user[i]);
  } else {
    const char* p = line;
    next_field(format, p, entry->name, NAME_SIZE);
    next_field(format, p, entry->fax, FAX_SIZE);
    next_field(format, p, hdw, HDW_SIZE);
    for (int i = 0; i < user_field_count; ++i) next_field(format, p, entry->user[i], VALUE_SIZE);
  }
  entry->hdw = hdw_value(hdw);
  bool group_line = entry->hdw == HDW_GROUP_START || entry->hdw == HDW_GROUP_END;
  entry->kind = group_line ? KIND_GROUP : KIND_INDIVIDUAL;
}

// True when the first line `line` is a header; then its user field names go to `names` and
// their number to *count.
bool read_header(int format, const char* line, FIELD_NAMES_T names, int* count) {
  std::string field(LINE_SIZE, '\0');
  *count = 0;
  if (format == FMT_TXT) {
    size_t len = std::strlen(line);
    if (len && line[len - 1] == '\n') --len;
    const size_t cols[3] = {TXT_NAME, TXT_FAX, TXT_HDW},
                 widths[3] = {TXT_NAME_W, TXT_FAX_W, TXT_HDW_W};
    for (int i = 0; i < 3; ++i) {
      if (cols[i] >= len) break;  // a name is compared only where the line reaches it
      txt_field(line, len, cols[i], widths[i], field.data());
      if (!equal_nocase(field.c_str(), fixed_names[i])) return false;
    }
    for (size_t col = TXT_USER; col < len && *count < MAX_USER_FIELDS; col += TXT_USER_W) {
      txt_field(line, len, col, TXT_USER_W, field.data());
      copy_cut(names[(*count)++], field.c_str(), FIELD_NAME_SIZE - 1);
    }
    return true;
  }
  const char* p = line;
  for (int i = 0; i < 3; ++i) {
    next_field(format, p, field.data(), field.size());
    if (!equal_nocase(field.c_str(), fixed_names[i])) return false;
  }
  while (more_fields(format, p) && *count < MAX_USER_FIELDS) {
    next_field(format, p, field.data(), field.size());
    copy_cut(names[(*count)++], field.c_str(), FIELD_NAME_SIZE - 1);
  }
  return true;
}

// ---- building lines

// A value as the destination can hold it: line breaks and the end-of-text byte would end the
// line or the file, a double quote would end a CSV field and a tab a TSV field; each becomes
// a blank (a double quote an apostrophe).
std::string clean(int format, const char* s) {
  std::string v(s);
  for (char& c : v) {
    if (c == '\r' || c == '\n' || c == 0x1A) c = ' ';
    if (format == FMT_CSV && c == '"') c = '\'';
    if (format == FMT_TSV && c == '\t') c = ' ';
  }
  return v;
}

std::string padded(const std::string& s, size_t width) {
  std::string v = s.substr(0, width);
  v.resize(width, ' ');
  return v;
}

// The line of `entry` with `hdw` and `user_field_count` values.
std::string build_line(int format, const PB_ENTRY_T* entry, unsigned hdw) {
  std::string name = clean(format, entry->name), fax = clean(format, entry->fax);
  std::string number = std::to_string(hdw);
  std::string line;
  if (format == FMT_CSV) {
    line = "\"" + name + "\",\"" + fax + "\"," + number;
    for (int i = 0; i < user_field_count; ++i) line += ",\"" + clean(format, entry->user[i]) + "\"";
  } else if (format == FMT_TSV) {
    line = name + "\t" + fax + "\t" + number;
    for (int i = 0; i < user_field_count; ++i) line += "\t" + clean(format, entry->user[i]);
  } else {
    line = padded(name, TXT_NAME_W) + padded(fax, TXT_FAX_W) + padded(number, TXT_HDW_W);
    for (int i = 0; i < user_field_count; ++i)
      line += padded(clean(format, entry->user[i]), TXT_USER_W);
  }
  return line;
}

std::string build_header(int format, int count, FIELD_NAMES_T names) {
  std::string all[3 + MAX_USER_FIELDS];
  for (int i = 0; i < 3; ++i) all[i] = fixed_names[i];
  for (int i = 0; i < count; ++i) all[3 + i] = clean(format, names[i]);
  const size_t widths[3] = {TXT_NAME_W, TXT_FAX_W, TXT_HDW_W};
  std::string line;
  for (int i = 0; i < 3 + count; ++i) {
    if (format == FMT_CSV)
      line += (i ? ",\"" : "\"") + all[i] + "\"";
    else if (format == FMT_TSV)
      line += (i ? "\t" : "") + all[i];
    else
      line += padded(all[i], i < 3 ? widths[i] : TXT_USER_W);
  }
  return line;
}

// ---- reading

// The next line that holds more than blanks and line feeds.
bool next_line(char* line) {
  while (text_read_line(&src.file, line, LINE_SIZE)) {
    if (line[std::strspn(line, " \n")] != 0) return true;
  }
  return false;
}

// The next line of the source split into `entry`.
bool next_entry(PB_ENTRY_T* entry) {
  char line[LINE_SIZE];
  if (!next_line(line)) return false;
  split_line(src.format, line, entry);
  return true;
}

int open_source(int format, const char* path) {
  verbose("Opening file %s\n", path);
  src.format = format;
  src.has_header = false;
  if (text_open_read(&src.file, path)) {
    report_error(path);
    return 1;
  }
  return 0;
}
int csv_open_source(const char* path) { return open_source(FMT_CSV, path); }
int tsv_open_source(const char* path) { return open_source(FMT_TSV, path); }
int txt_open_source(const char* path) { return open_source(FMT_TXT, path); }

void text_close_source() { text_close(&src.file); }

int text_read_fields(FIELD_NAMES_T names) {
  char line[LINE_SIZE];
  int count = 0;
  std::memset(names, 0, sizeof(FIELD_NAMES_T));
  if (next_line(line) && read_header(src.format, line, names, &count)) {
    src.has_header = true;
    return count;
  }
  text_rewind(&src.file);
  std::memset(names, 0, sizeof(FIELD_NAMES_T));
  std::strcpy(names[0], "Voice Phone");
  std::strcpy(names[1], "Comment");
  return 2;
}

void text_start_pass() {
  text_rewind(&src.file);
  char line[LINE_SIZE];
  if (src.has_header) next_line(line);
}

int text_read_individual(PB_ENTRY_T* entry) {
  while (next_entry(entry)) {
    if (entry->hdw != HDW_GROUP_START) return 0;
    // A group block: its lines belong to the group, up to and including its closing line.
    while (next_entry(entry))
      if (entry->hdw == HDW_GROUP_END) break;
  }
  return 1;
}

int text_read_group(PB_ENTRY_T* entry) {
  while (next_entry(entry)) {
    if (entry->hdw == HDW_GROUP_START) {
      entry->kind = KIND_GROUP;
      entry->hdw = 0;
      return 0;
    }
  }
  return 1;
}

void text_start_members() {}

int text_read_member(const PB_ENTRY_T*, PB_ENTRY_T* entry) {
  if (!next_entry(entry) || entry->hdw == HDW_GROUP_END) return 1;
  return 0;
}

// ---- writing

int open_dest(int format, const char* path) {
  verbose(append_flag ? "Opening file %s\n" : "Creating file %s\n", path);
  dst.format = format;
  if (text_open_write(&dst.file, path, append_flag)) {
    report_error(path);
    return 1;
  }
  return 0;
}
int csv_open_dest(const char* path) { return open_dest(FMT_CSV, path); }
int tsv_open_dest(const char* path) { return open_dest(FMT_TSV, path); }
int txt_open_dest(const char* path) { return open_dest(FMT_TXT, path); }

void text_close_dest() { text_close(&dst.file); }

void text_write_fields(int count, FIELD_NAMES_T names) {
  if (append_flag) return;
  text_write_line(&dst.file, build_header(dst.format, count, names));
}

// False, after a message, for an individual whose hdw would make its line a group line.
bool line_can_hold(const PB_ENTRY_T* entry) {
  if (entry->hdw != HDW_GROUP_START && entry->hdw != HDW_GROUP_END) return true;
  say("Hdw %u of '%s' would mark a group line\n   -- Not added.\n", entry->hdw, entry->name);
  return false;
}

int text_write_individual(PB_ENTRY_T* entry) {
  verbose("Adding individual %s\n", entry->name);
  if (!line_can_hold(entry)) return 0;
  return text_write_line(&dst.file, build_line(dst.format, entry, entry->hdw));
}

int text_write_group(PB_ENTRY_T* work, const PB_ENTRY_T* group) {
  verbose("Adding group %s\n", group->name);
  std::memcpy(work, group, sizeof *work);
  work->hdw = HDW_GROUP_START;
  return text_write_line(&dst.file, build_line(dst.format, work, work->hdw));
}

int text_add_member(PB_ENTRY_T* work, const PB_ENTRY_T* member) {
  verbose("Adding individual %s to group %s\n", member->name, work->name);
  if (!line_can_hold(member)) return 0;
  return text_write_line(&dst.file, build_line(dst.format, member, member->hdw));
}

int text_end_group(PB_ENTRY_T* work) {
  work->hdw = HDW_GROUP_END;
  return text_write_line(&dst.file, build_line(dst.format, work, work->hdw));
}

}  // namespace

#define TEXT_DRIVER(prefix)                                                                        \
  {                                                                                                \
    prefix##_open_source, prefix##_open_dest, text_close_source, text_close_dest, text_start_pass, \
        text_read_individual, text_write_individual, text_start_pass, text_read_group,             \
        text_write_group, text_end_group, text_start_members, text_read_member, text_add_member,   \
        text_read_fields, text_write_fields,                                                       \
  }

const FORMAT_DRIVER_T csv_driver = TEXT_DRIVER(csv);
const FORMAT_DRIVER_T tsv_driver = TEXT_DRIVER(tsv);
const FORMAT_DRIVER_T txt_driver = TEXT_DRIVER(txt);

}  // namespace qx::dc
