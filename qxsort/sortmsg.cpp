// QXSORT's errors and log: the error text buffer formatted from the UI program's error texts,
// the error pages with their wait for Enter, the log channel and its lines, and the check of
// every text against the arguments its callers pass.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/keytab.h"
#include "lib/seqdev.h"
#include "lib/memalloc.h"
#include "qxsort/iload.h"
#include "qxsort/qxsort.h"

namespace qx {

namespace {

constexpr size_t MESSAGE_SIZE = 256;

// The arguments each text is formatted with ("s" a text, "d" a number).
const char* static_signature(int n) {
  switch (n) {
    case 8: return "sds";   // root name, error number, error text
    case 9: return "s";     // bad records in a file: root name
    case 10: return "sd";   // duplicate keys: root name, index
    case 11: return "sd";   // index rebuilt: root name, index
    case 12: return "sdd";  // highest record corrected: root name, old, new
    case 15: return "s";    // no records: root name
    default: return "";
  }
}

const char* error_signature(int n) {
  switch (n) {
    case 501: case 502: case 503: case 504: case 513: case 514: case 517: case 522:
    case 533: case 540: case 541:
      return "d";
    case 505: case 506: case 507: case 508: case 509: case 512: case 518: case 519:
    case 520: case 521: case 524: case 529: case 531: case 535: case 537:
      return "s";
    case 511: return "sd";
    default: return "";
  }
}

TEXT_FORMAT_T static_formats[SORT_STATIC_TEXTS];
TEXT_FORMAT_T error_formats[SORT_ERROR_TEXTS];
char message[MESSAGE_SIZE];  // the error text buffer

CHANNEL_T sort_log;
bool log_open = false;

// The text of the pending error for the screen and the log: the formatted QXSORT text, or the
// error-text file's.
std::string pending_error_text() {
  int n = error_number();
  if (n >= SORT_ERROR_FIRST) return message;
  char text[128];
  get_error_text(n, text, sizeof text);
  return text;
}

// Splits a long error text for windows 2 and 3 of page 4: at the last blank before column
// 58, or at 58 when there is none.
void split_message(const std::string& text, std::string* first, std::string* rest) {
  if (text.size() < 59) {
    *first = text;
    *rest = std::string(58, ' ');
    return;
  }
  size_t cut = text.find_last_of(' ', 57);
  if (cut == std::string::npos || cut == 0) cut = 58;
  *first = text.substr(0, cut);
  size_t from = text[cut] == ' ' ? cut + 1 : cut;
  *rest = text.substr(from);
}

}  // namespace

void check_sort_texts() {
  for (int n = 0; n < SORT_STATIC_TEXTS; ++n)
    static_formats[n] = check_text_format(static_text(n), static_signature(n));
  for (int i = 0; i < SORT_ERROR_TEXTS; ++i)
    error_formats[i] = check_text_format(error_text(SORT_ERROR_FIRST + i),
                                         error_signature(SORT_ERROR_FIRST + i));
}

const TEXT_FORMAT_T& sort_text_format(int n) { return static_formats[n]; }
const TEXT_FORMAT_T& sort_error_format(int n) { return error_formats[n - SORT_ERROR_FIRST]; }

void report_sort_error(int n, std::initializer_list<FORMAT_ARG_T> args) {
  if (error_pending()) return;
  set_error(n);
  if (n < SORT_ERROR_FIRST) return;
  const TEXT_FORMAT_T& f = error_formats[n - SORT_ERROR_FIRST];
  if (n >= SORT_ERROR_FIRST + SORT_ERROR_TEXTS || !f.defined) {
    std::snprintf(message, sizeof message, "%d", n);  // no text: the number alone
    return;
  }
  format_text(f, std::vector<FORMAT_ARG_T>(args), message, sizeof message);
}

const char* sort_error_message() { return error_number() >= SORT_ERROR_FIRST ? message : ""; }

void show_sort_error() {
  if (sort_run.quiet) {
    clear_error();
    return;
  }
  if (!error_pending()) return;
  int n = error_number();
  std::string text = pending_error_text();
  std::string detail = err_state.detail;
  clear_error();
  char number[16];
  std::snprintf(number, sizeof number, "%d", n);
  std::string first, rest;
  if (n >= SORT_ERROR_FIRST) {
    split_message(text, &first, &rest);
  } else {
    first = text;
    if (!detail.empty()) {
      first.resize(40, ' ');
      first += detail;
    }
    rest = std::string(58, ' ');
  }
  show_sort_page(4);
  put_sort_window(4, 1, number);
  put_sort_window(4, 2, first.c_str());
  put_sort_window(4, 3, rest.c_str());
  show_sort_page(5);
  const char* prompt = static_text(6);
  put_sort_window(5, 1, prompt ? prompt : "");
  while (wait_key_with_cursor() != KN_ENTER) {
  }
}

void open_sort_log(const char* name) {
  channel_reset(&sort_log);
  open_channel(&sort_log, name, CHANNEL_OUTPUT);
  if (channel_status(&sort_log)) {
    close_channel(&sort_log);
    log_open = false;
    report_sort_error(524, {FORMAT_ARG_T::of(name)});
    return;
  }
  log_open = true;
}

void write_sort_log(const char* line) {
  if (log_open) channel_write_line(&sort_log, line);
}

void log_sort_text(int n, std::initializer_list<FORMAT_ARG_T> args) {
  if (!log_open || n < 0 || n >= SORT_STATIC_TEXTS || !static_formats[n].defined) return;
  char line[MESSAGE_SIZE];
  format_text(static_formats[n], std::vector<FORMAT_ARG_T>(args), line, sizeof line);
  write_sort_log(line);
}

void log_sort_error() {
  if (!error_pending()) return;
  std::string text = pending_error_text();
  log_sort_text(8, {FORMAT_ARG_T::of(sort_run.root_name.c_str()), FORMAT_ARG_T::of(int64_t(error_number())),
                    FORMAT_ARG_T::of(text.c_str())});
}

void close_sort_log() {
  if (!log_open) return;
  log_sort_text(14);
  close_channel(&sort_log);
  log_open = false;
}

}  // namespace qx
