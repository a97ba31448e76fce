// The .BAD report of a file's rebuild: BAD lines with a dump of the field as read, DUPLICATE
// lines for equal keys next to each other, the report created at its first line; and the
// check of a record's text fields for control characters.
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/seqdev.h"
#include "qxsort/qxsort.h"
#include "qxsort/sortfl.h"

namespace qx {

namespace {

enum BAD_STATE { BAD_NOT_OPEN, BAD_OPEN, BAD_FAILED };

struct BAD_REPORT_T {
  BAD_STATE state = BAD_NOT_OPEN;
  std::string name;
  bool reported = false;
  CHANNEL_T channel;
} report;

// Error 512 with the report's name: logged and shown at once; no further lines.
void report_failed() {
  if (report.state == BAD_OPEN) close_channel(&report.channel);
  report.state = BAD_FAILED;
  report_sort_error(512, {FORMAT_ARG_T::of(report.name.c_str())});
  log_sort_error();
  show_sort_error();
}

void write_line(const char* line) {
  channel_write_line(&report.channel, line);
  if (channel_status(&report.channel)) report_failed();
}

// The field's bytes as read, 16 a line: its offset in the record, the bytes in hex (three
// blanks past the end), two blanks, and the bytes as characters.
void dump_field(const uint8_t* bytes, int length, int position) {
  for (int i = 0; i < length && report.state == BAD_OPEN; i += 16) {
    char line[96];
    int n = std::snprintf(line, sizeof line, "%04x: ", unsigned(position + i) & 0xFFFF);
    for (int c = 0; c < 16; ++c)
      n += i + c < length ? std::snprintf(line + n, sizeof line - size_t(n), "%02x ", bytes[i + c])
                          : std::snprintf(line + n, sizeof line - size_t(n), "   ");
    line[n++] = ' ';
    line[n++] = ' ';
    for (int c = 0; c < 16; ++c) {
      uint8_t b = i + c < length ? bytes[i + c] : uint8_t(' ');
      line[n++] = char(b < 32 || b > 127 ? '.' : b);
    }
    line[n] = '\0';
    write_line(line);
  }
}

}  // namespace

void begin_bad_report(const char* name) {
  if (report.state == BAD_OPEN) close_channel(&report.channel);
  report = BAD_REPORT_T{};
  report.name = name;
}

void log_bad_record(FCB_T* f, int32_t number, int32_t second, int kind) {
  if (report.state == BAD_FAILED) return;
  report.reported = true;
  if (report.state == BAD_NOT_OPEN) {
    channel_reset(&report.channel);
    open_channel(&report.channel, report.name.c_str(), CHANNEL_OUTPUT);
    if (channel_status(&report.channel)) {
      close_channel(&report.channel);
      report_failed();
      return;
    }
    report.state = BAD_OPEN;
  }
  char line[64];
  if (kind == 0) {
    std::snprintf(line, sizeof line, "DUPLICATE, %ld, %ld", long(number), long(second));
    write_line(line);
    return;
  }
  std::snprintf(line, sizeof line, "BAD, Record %ld (Field %ld)", long(number), long(second));
  write_line(line);
  if (f && report.state == BAD_OPEN)
    dump_field(f->record + field_position(f, second) - 1, field_length(f, second), field_position(f, second));
}

bool close_bad_file() {
  if (report.state == BAD_OPEN) close_channel(&report.channel);
  report.state = BAD_NOT_OPEN;
  return report.reported;
}

bool scan_bad_characters(FCB_T* f) {
  bool changed = false;
  for (int m = 1; m <= fcb_nf(f); ++m) {
    if (field_type(f, m) != FT_A) continue;
    uint8_t* bytes = f->record + field_position(f, m) - 1;
    int length = field_length(f, m);
    int first = 0;
    while (first < length && bytes[first] >= 32) ++first;
    if (first == length) continue;
    log_bad_record(f, fcb_current_record(f), m, 1);
    for (int i = first; i < length; ++i)
      if (bytes[i] < 32) bytes[i] = ' ';
    changed = true;
  }
  return changed;
}

}  // namespace qx
