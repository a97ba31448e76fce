// qxdbtool: the database engine driven from the shell, for tests, the demo build and the
// benchmark. It works in the current directory with its filelist.cfg (along QXPATH) and runs
// multi-user, as the database programs do:
//   create N FILE.DEF          file N from a definition listing
//   load N FILE.CSV [--progress]   one new record per line, fields in field-number order;
//                              --progress reports each stored record ("stored LINE RECNUM")
//   dump N [--index I] [--recnum]         the records as CSV, by record number or index I
//   find N --index I --mode lt|le|eq|ge|gt [--recnum] VALUE...   the record found, else exit 1
//   delete N RECNUM            deletes that record with its keys
//   header N                   the header counters
//   counters N HIGHEST DELETED INUSE   writes these counters into the header's dynamic part
//                              (test fixtures of damaged counts)
//   verify N                   every index against the records; exit 0 only when they agree
//   lock-all N --hold SECONDS  holds the lock-all lock of file N
//   empty N                    empties file N in place
//   custom N TABLE             makes file N, compressed and still without records, CUSTOM
//                              with the code table in TABLE (2304 bytes, the table's nine
//                              planes), stored in its .VLD where header field 44 points
// CSV values: A and T fields as text, N fields as decimal numbers, D fields as YYYY-MM-DD
// (empty for no date); O fields are left out. A value that does not fit its field refuses
// its line ("qxdbtool: line L, field F: ...", nothing of it stored); an error prints its
// number and text. Both end the tool with exit code 2. Only create and load make a
// filelist.cfg when none is found.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/getqx.h"
#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/heap.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/bytes.h"
#include "lib/isam/create.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/empty.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/btree.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "lib/seqdev.h"
#include "platform/clock.h"
#include "platform/exits.h"
#include "platform/files.h"
#include "tests/isam/support/isamverify.h"

using namespace qx;

namespace {

// The table the installation's error-text files are written from, for a tool run where none
// is found along QXPATH.
const char kErrorTable[] =
#include "qxdbtool_errtexts.inc"
    ;

int usage() {
  std::fprintf(stderr,
               "usage: qxdbtool create N FILE.DEF | load N FILE.CSV [--progress]\n"
               "       | dump N [--index I] [--recnum]\n"
               "       | find N --index I --mode lt|le|eq|ge|gt [--recnum] VALUE... | delete N RECNUM\n"
               "       | header N | counters N HIGHEST DELETED INUSE | verify N\n"
               "       | lock-all N --hold SECONDS | empty N | custom N TABLE\n");
  return 2;
}

// The text of error `n`: from the error-text files along QXPATH, else from the table.
std::string error_text(int n) {
  char text[256] = {};
  if (open_error_text_file(n / 4096) && get_error_text(n, text, sizeof text)) return text;
  const std::string number = std::to_string(n) + " ";
  for (const char* line = kErrorTable; *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    std::string l(line, size_t(end - line));
    if (l.compare(0, number.size(), number) == 0) return l.substr(number.size());
    line = *end ? end + 1 : end;
  }
  return "(no text for this number)";
}

// "error N: text (detail)" of the pending error.
std::string pending_error_line() {
  int n = error_number();
  std::string line = "error " + std::to_string(n) + ": " + error_text(n);
  if (err_state.detail[0]) line += std::string(" (") + err_state.detail + ")";
  return line;
}

// Prints the pending error with its text; exit code 2.
int report_error() {
  std::fprintf(stderr, "qxdbtool: %s\n", pending_error_line().c_str());
  return 2;
}

bool parse_int(const char* s, long* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (*end) return false;
  *out = v;
  return true;
}

// filelist.cfg of the current directory: made with an empty entry 0 when there is none.
void ensure_filelist() {
  int read_only = 0;
  int h = plat::file_ops().open("filelist.cfg", plat::OPEN_READ, &read_only);
  if (h >= 0) {
    plat::file_ops().close(h);
    return;
  }
  for (const SEARCH_DIR_T* d = search_path_list(); d; d = d->next) {
    h = plat::file_ops().open((std::string(d->name) + "filelist.cfg").c_str(), plat::OPEN_READ,
                              &read_only);
    if (h >= 0) {
      plat::file_ops().close(h);
      return;
    }
  }
  h = plat::file_ops().open("filelist.cfg", plat::OPEN_READ_WRITE | plat::OPEN_CREATE, &read_only);
  if (h < 0) return;
  uint8_t entry[FILELIST_ENTRY_SIZE] = {};
  std::memcpy(entry, "filelist.cfg", 12);
  plat::file_ops().write_at(h, entry, sizeof entry, 0);
  plat::file_ops().close(h);
}

// Day numbers and YYYY-MM-DD. A date must exist in the system's calendar, in which every
// year divisible by 4 has a February 29.
bool date_from_text(const std::string& s, int64_t* day) {
  *day = 0;
  if (s.empty()) return true;
  int y = 0, m = 0, d = 0, used = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) != 3 || size_t(used) != s.size())
    return false;
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  int length = days_before_month(m + 1) - days_before_month(m) + (m == 2 && y % 4 == 0 ? 1 : 0);
  if (d > length) return false;
  *day = day_number(y, m, d);
  return true;
}

// Whether `s` is a decimal number: an optional minus sign, digits, and an optional point with
// digits after it (at least one digit in all). *decimals gets the digits after the point.
bool decimal_number(const std::string& s, int* decimals) {
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  size_t digits = 0;
  *decimals = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits, ++*decimals;
  }
  return digits > 0 && i == s.size();
}

std::string date_text(int64_t n) {
  if (n <= 0) return "";
  int64_t y = n / 366;
  while (day_number(y + 1, 1, 1) <= n) ++y;
  int m = 1;
  while (m < 12 && day_number(y, m + 1, 1) <= n) ++m;
  int64_t d = n - day_number(y, m, 1) + 1;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02lld", static_cast<long long>(y), m,
                static_cast<long long>(d));
  return buf;
}

std::vector<std::string> csv_split(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else if (c != '\r' && c != '\n') {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string csv_quote(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Why `value` cannot go into field m of file f, or "" when it can be tried. An empty N value
// is zero.
std::string refusal(FCB_T* f, int m, const std::string& value) {
  int type = field_type(f, m);
  if (type == FT_N && !value.empty()) {
    int decimals = 0;
    if (!decimal_number(value, &decimals)) return "not a decimal number: " + value;
    int room = 2 * field_decimals(f, m);
    if (decimals > room)
      return "more than " + std::to_string(room) + " decimals for this field: " + value;
  }
  int64_t day;
  if (type == FT_D && !date_from_text(value, &day)) return "not a date (YYYY-MM-DD): " + value;
  return "";
}

// Stores a CSV value into field m of file n by its type.
// REQUIRES: refusal() found nothing wrong with it.
bool put_value(int n, int m, const std::string& value) {
  FCB_T* f = open_file_block(n);
  int type = m == 0 ? FT_N : field_type(f, m);
  uint8_t num[NUMBER_SIZE];
  if (type == FT_N) {
    number_from_text(value.c_str(), num);
    return !error_pending() && put_field_number(n, m, num);
  }
  if (type == FT_D) {
    int64_t day = 0;
    date_from_text(value, &day);
    number_from_long(int32_t(day), num);
    return put_field_number(n, m, num);
  }
  return put_field_text(n, m, value.data(), value.size());
}

// Reads the next line (any length) without its line end; false at the end of the file.
bool read_line(FILE* in, std::string* line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back(char(c));
  }
  while (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

std::string get_value(int n, int m) {
  FCB_T* f = open_file_block(n);
  int type = field_type(f, m);
  uint8_t num[NUMBER_SIZE];
  if (type == FT_N) {
    if (!get_field_number(n, m, num)) return "?";
    char buf[64];
    number_to_text(num, buf, 40, 2 * field_decimals(f, m));
    std::string s = buf;
    return s.substr(s.find_first_not_of(' '));
  }
  if (type == FT_D) {
    if (!get_field_number(n, m, num)) return "?";
    return date_text(number_to_long(num));
  }
  std::vector<char> buf(size_t(field_length(f, m)) + 1);
  int k = get_field_text(n, m, buf.data(), buf.size());
  std::string s(buf.data(), k > 0 ? size_t(k) : 0);
  if (type == FT_A) {
    size_t end = s.find_last_not_of(' ');
    s = end == std::string::npos ? "" : s.substr(0, end + 1);
  }
  return s;
}

void print_record(int n, bool recnum) {
  FCB_T* f = open_file_block(n);
  std::string line;
  if (recnum) line = std::to_string(fcb_current_record(f));
  bool first = !recnum;
  for (int m = 1; m <= fcb_nf(f); ++m) {
    if (field_type(f, m) == FT_O) continue;
    if (!first) line += ',';
    first = false;
    line += csv_quote(get_value(n, m));
  }
  std::printf("%s\n", line.c_str());
}

int open_file(int n) {
  if (db_open(n, 1, 8, 4) != 0) return report_error();
  return 0;
}

int cmd_create(int n, const char* def) {
  int used = create_file_from_def(n, def, "", false);
  if (!used) return report_error();
  std::printf("file %d created\n", used);
  return 0;
}

int refuse_line(long line, int field, const std::string& why) {
  std::fprintf(stderr, "qxdbtool: line %ld, field %d: %s\n", line, field, why.c_str());
  return 2;
}

// With `progress`, each stored record is reported at once ("stored LINE RECNUM"), written
// straight to the descriptor so that a reader sees it even if the tool is killed next.
int cmd_load(int n, const char* csv, bool progress) {
  if (int e = open_file(n)) return e;
  FILE* in = std::fopen(csv, "r");
  if (!in) {
    std::fprintf(stderr, "qxdbtool: cannot read %s\n", csv);
    return 2;
  }
  FCB_T* f = open_file_block(n);
  std::string line;
  long count = 0, number = 0;
  while (read_line(in, &line)) {
    ++number;
    if (line.empty()) continue;
    std::vector<std::string> values = csv_split(line);
    // Every value is checked before the first is stored: a refused line stores nothing.
    std::vector<int> fields;
    for (int m = 1; m <= fcb_nf(f) && fields.size() < values.size(); ++m)
      if (field_type(f, m) != FT_O) fields.push_back(m);
    for (size_t v = 0; v < fields.size(); ++v) {
      std::string why = refusal(f, fields[v], values[v]);
      if (!why.empty()) {
        std::fclose(in);
        return refuse_line(number, fields[v], why);
      }
    }
    db_clear(n);
    for (size_t v = 0; v < fields.size() && !error_pending(); ++v) {
      if (!put_value(n, fields[v], values[v])) {
        std::string why = pending_error_line();
        clear_error();
        db_clear(n);
        std::fclose(in);
        return refuse_line(number, fields[v], why);
      }
    }
    if (!error_pending()) {
      fcb_set_byte(f, H_CHANGED, 1);  // an all-blank line is a record as well
      db_save(n);
    }
    if (error_pending()) {
      std::fclose(in);
      std::fprintf(stderr, "qxdbtool: line %ld\n", number);
      return report_error();
    }
    ++count;
    if (progress) {
      std::string report = "stored " + std::to_string(number) + " " +
                           std::to_string(fcb_current_record(f)) + "\n";
      if (write(1, report.data(), report.size()) < 0) {
      }
    }
  }
  std::fclose(in);
  std::printf("%ld records loaded\n", count);
  return 0;
}

int cmd_dump(int n, int index, bool recnum) {
  if (int e = open_file(n)) return e;
  db_clear(n);
  bool first = true;
  for (;;) {
    bool ok = db_find(n, index, first && index == 0 ? FIND_GE : FIND_GT);
    first = false;
    if (!ok) {
      if (error_number() == 42 || error_number() == 41) break;
      return report_error();
    }
    print_record(n, recnum);
  }
  clear_error();
  return 0;
}

int cmd_find(int n, int index, int mode, bool recnum, const std::vector<std::string>& values) {
  if (int e = open_file(n)) return e;
  FCB_T* f = open_file_block(n);
  if (index < 1 || index > MAX_INDEXES || index_segment_count(f, index) == 0) {
    set_error(79);
    return report_error();
  }
  db_clear(n);
  for (size_t s = 0; s < values.size() && int(s) < index_segment_count(f, index); ++s) {
    int m = index_segment_field(f, index, int(s));
    if (!put_value(n, m, values[s])) return report_error();
  }
  if (!db_find(n, index, mode)) {
    int e = error_number();
    if (e == 25 || e == 41 || e == 42) {
      clear_error();
      return 1;
    }
    return report_error();
  }
  print_record(n, recnum);
  return 0;
}

int cmd_delete(int n, long recno) {
  if (int e = open_file(n)) return e;
  uint8_t num[NUMBER_SIZE];
  number_from_long(int32_t(recno), num);
  db_clear(n);
  if (!put_field_number(n, 0, num) || !db_find(n, 0, FIND_EQ) || !db_delete(n)) return report_error();
  std::printf("record %ld deleted\n", recno);
  return 0;
}

int cmd_header(int n) {
  if (db_open_no_index(n) != 0) return report_error();
  FCB_T* f = open_file_block(n);
  std::printf("highest %u\ndeleted %u\nin-use %u\nmaximum %u\nrecord-length %d\nfields %d\n"
              "header-blocks %d\ncompression %d\nlayout %d\n",
              fcb_u32(f, H_HIGHEST), fcb_u32(f, H_DELETED_HEAD), fcb_u32(f, H_IN_USE),
              fcb_u32(f, H_MAX_RECORDS), fcb_record_length(f), fcb_nf(f),
              f->image[H_HEADER_BLOCKS], fcb_compression(f), f->image[H_LAYOUT]);
  return 0;
}

int cmd_counters(int n, long highest, long deleted, long in_use) {
  if (db_open_no_index(n) != 0) return report_error();
  FCB_T* f = open_file_block(n);
  fcb_set_u32(f, H_HIGHEST, uint32_t(highest));
  fcb_set_u32(f, H_DELETED_HEAD, uint32_t(deleted));
  fcb_set_u32(f, H_IN_USE, uint32_t(in_use));
  if (write_dynamic_header(f)) return report_error();
  std::printf("counters written\n");
  return 0;
}

// Records of any file through the engine's own read, for the verifier.
bool engine_record_reader(FCB_T* f, int32_t recno, uint8_t* buffer, bool* live, std::string* problem) {
  fcb_set_current_record(f, recno);
  if (!read_record(f)) {
    *problem = "record " + std::to_string(recno) + " cannot be read (error " +
               std::to_string(error_number()) + ")";
    clear_error();
    return false;
  }
  std::memcpy(buffer, f->record, size_t(fcb_record_length(f)));
  *live = record_status_of(f) >= RS_CHANGED;
  return true;
}

int cmd_verify(int n) {
  if (int e = open_file(n)) return e;
  std::string problem = test::verify_file_indexes(n, engine_record_reader);
  FCB_T* f = open_file_block(n);
  for (int i = 1; problem.empty() && i <= MAX_INDEXES; ++i) {
    if (index_segment_count(f, i) == 0 || !f->isfiles[i - 1]) continue;
    test::INDEX_WALK_T w = test::walk_index_file(f->isfiles[i - 1]->file.name, index_key_length(f, i));
    if (!w.ok) problem = "index " + std::to_string(i) + ": " + w.problem;
  }
  if (!problem.empty()) {
    std::printf("%s\n", problem.c_str());
    return 1;
  }
  std::printf("file %d: every index agrees with the records\n", n);
  return 0;
}

int cmd_lock_all(int n, long seconds) {
  if (int e = open_file(n)) return e;
  if (!lock_all_files()) return report_error();
  std::printf("locked\n");
  std::fflush(stdout);
  plat::clock_ops().sleep_ms(int64_t(seconds) * 1000);
  unlock_all_files();
  return 0;
}

int cmd_empty(int n) {
  if (int e = open_file(n)) return e;
  if (!db_empty(n)) return report_error();
  std::printf("file %d emptied\n", n);
  return 0;
}

// The table goes into the .VLD as a block of its own size word (2306) and the table; the file
// must hold no records yet, since those already stored are coded with the table it had.
int cmd_custom(int n, const char* table_name) {
  if (int e = open_file(n)) return e;
  FCB_T* f = open_file_block(n);
  if (!fcb_compression(f) || !f->vld) {
    std::fprintf(stderr, "qxdbtool: file %d is not compressed\n", n);
    return 2;
  }
  if (fcb_u32(f, H_HIGHEST) != 0) {
    std::fprintf(stderr, "qxdbtool: file %d already holds records\n", n);
    return 2;
  }
  constexpr size_t kBlock = CODE_TABLE_SIZE + 2;
  uint8_t block[kBlock + 1];
  FILE* in = std::fopen(table_name, "rb");
  size_t got = in ? std::fread(block + 2, 1, CODE_TABLE_SIZE + 1, in) : 0;
  if (in) std::fclose(in);
  if (got != CODE_TABLE_SIZE) {
    std::fprintf(stderr, "qxdbtool: %s is not a code table of %zu bytes\n", table_name, CODE_TABLE_SIZE);
    return 2;
  }
  put_le16(block, uint16_t(kBlock));
  if (!lock_all_files()) return report_error();
  uint32_t old = fcb_compression(f) == 3 ? fcb_u32(f, H_CODE_TABLE_OFFSET) : 0;
  uint32_t at = old ? vld_rewrite(f->vld, block, old) : vld_store(f->vld, block);
  if (!at) return report_error();
  f->image[H_COMPRESSION] = 3;
  fcb_set_u32(f, H_CODE_TABLE_OFFSET, at);
  if (f->code_table && f->code_table != standard_code_table_block()) delete f->code_table;
  f->code_table = new CODE_TABLE_T;
  std::memcpy(f->code_table->bytes, block + 2, CODE_TABLE_SIZE);
  if (write_header(f)) return report_error();
  unlock_all_files();
  std::printf("file %d: custom code table at %u\n", n, at);
  return 0;
}

int mode_of(const std::string& s) {
  static const char* const names[] = {"lt", "le", "eq", "ge", "gt"};
  for (int i = 0; i < 5; ++i)
    if (s == names[i]) return i;
  return -1;
}

int run(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string cmd = argv[1];
  long n;
  if (!parse_int(argv[2], &n) || n < 0 || n > 255) return usage();
  // A termination signal waits for the end of the save it interrupts, as in the programs.
  plat::install_signal_handling();
  heap_init();
  startup_search_path();
  multiuser_init();
  register_standard_devices();
  register_dbms_device();
  if (cmd == "create" || cmd == "load") ensure_filelist();
  filelist_open();
  int file = int(n);
  std::vector<std::string> rest(argv + 3, argv + argc);
  if (cmd == "create" && rest.size() == 1) return cmd_create(file, rest[0].c_str());
  if (cmd == "load" && rest.size() == 1) return cmd_load(file, rest[0].c_str(), false);
  if (cmd == "load" && rest.size() == 2 && rest[1] == "--progress")
    return cmd_load(file, rest[0].c_str(), true);
  if (cmd == "header" && rest.empty()) return cmd_header(file);
  if (cmd == "verify" && rest.empty()) return cmd_verify(file);
  if (cmd == "empty" && rest.empty()) return cmd_empty(file);
  if (cmd == "custom" && rest.size() == 1) return cmd_custom(file, rest[0].c_str());
  if (cmd == "delete" && rest.size() == 1) {
    long r;
    if (!parse_int(rest[0].c_str(), &r)) return usage();
    return cmd_delete(file, r);
  }
  if (cmd == "counters" && rest.size() == 3) {
    long v[3];
    for (int i = 0; i < 3; ++i)
      if (!parse_int(rest[size_t(i)].c_str(), &v[i]) || v[i] < 0 || v[i] > 0xFFFFFF) return usage();
    return cmd_counters(file, v[0], v[1], v[2]);
  }
  if (cmd == "lock-all" && rest.size() == 2 && rest[0] == "--hold") {
    long s;
    if (!parse_int(rest[1].c_str(), &s) || s < 0) return usage();
    return cmd_lock_all(file, s);
  }
  long index = 0;
  int mode = -1;
  bool recnum = false;
  std::vector<std::string> values;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--index" && i + 1 < rest.size()) {
      if (!parse_int(rest[++i].c_str(), &index)) return usage();
    } else if (rest[i] == "--mode" && i + 1 < rest.size()) {
      mode = mode_of(rest[++i]);
      if (mode < 0) return usage();
    } else if (rest[i] == "--recnum") {
      recnum = true;
    } else {
      values.push_back(rest[i]);
    }
  }
  if (cmd == "dump" && values.empty() && mode < 0) return cmd_dump(file, int(index), recnum);
  if (cmd == "find" && mode >= 0 && index > 0) return cmd_find(file, int(index), mode, recnum, values);
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  int rc = run(argc, argv);
  db_close_all();
  filelist_close();
  return rc;
}
