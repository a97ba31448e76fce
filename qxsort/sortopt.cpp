// The option syntax of QXSORT's command line and list-file lines: one table of option letters
// and their parsers, each taking its values after the letter and reporting its own errors.
#include <cstring>
#include <string>

#include "lib/chartab.h"
#include "lib/errstat.h"
#include "lib/strutil.h"
#include "qxsort/qxsort.h"

namespace qx {

SORT_JOB_T sort_job;
SORT_RUN_T sort_run;

namespace {

// The text being parsed: upper-cased, NUL-terminated, and the place reached.
struct PARSE_T {
  char text[SORT_LINE_SIZE];
  size_t at = 0;
  bool list_named = false;  // -F came in this text: nothing may follow it
  bool stop = false;        // -E took the rest of the line
};

bool blank_at(const PARSE_T& p) {
  unsigned char c = uint8_t(p.text[p.at]);
  return c && is_blank_char(c);
}
void skip_blanks(PARSE_T& p) {
  while (blank_at(p)) ++p.at;
}
bool at_end(const PARSE_T& p) { return p.text[p.at] == '\0'; }
// After blanks: a word that is a value (not an option).
bool value_follows(PARSE_T& p) {
  skip_blanks(p);
  return !at_end(p) && p.text[p.at] != '-';
}

// The next word (up to a blank or the end).
std::string take_word(PARSE_T& p) {
  skip_blanks(p);
  size_t start = p.at;
  while (!at_end(p) && !blank_at(p)) ++p.at;
  return std::string(p.text + start, p.at - start);
}

// A decimal number: the digits at the start of the next word; the rest of the word is not
// part of it. Large values saturate above every range the options allow.
long take_number(PARSE_T& p) {
  skip_blanks(p);
  long n = 0;
  while (p.text[p.at] >= '0' && p.text[p.at] <= '9') {
    if (n < 100000) n = n * 10 + (p.text[p.at] - '0');
    ++p.at;
  }
  while (!at_end(p) && !blank_at(p)) ++p.at;
  return n;
}

// The letter of -A, -B and -D: directly after the option or after blanks; 0 when none.
char take_letter(PARSE_T& p) {
  skip_blanks(p);
  if (at_end(p) || p.text[p.at] == '-') return 0;
  return p.text[p.at++];
}

void letter_error(int number, char letter) {
  char t[2] = {letter ? letter : ' ', '\0'};
  report_sort_error(number, {FORMAT_ARG_T::of(t)});
}

// 508 for -I, -K and -M when one of -A, -I, -K, -M came before.
bool second_index_option(const char* option) {
  if (!sort_job.index_option_given) return false;
  report_sort_error(508, {FORMAT_ARG_T::of(option)});
  return true;
}

void parse_all(PARSE_T& p) {
  if (sort_job.index_option_given || sort_job.file_number) {
    report_sort_error(508, {FORMAT_ARG_T::of("-A")});
    return;
  }
  sort_job.all_files = sort_job.index_option_given = true;
  if (char c = take_letter(p)) {
    if (c == 'B') sort_job.all_kind = ALL_BATCH;
    else if (c == 'O') sort_job.all_kind = ALL_ONLINE;
    else letter_error(521, c);
  }
}

void parse_bad(PARSE_T& p) {
  if (sort_job.bad_given) {
    report_sort_error(508, {FORMAT_ARG_T::of("-B")});
    return;
  }
  sort_job.bad_given = true;
  static const char modes[] = "ABFI";
  char c = take_letter(p);
  const char* m = c ? std::strchr(modes, c) : nullptr;
  if (!m) {
    letter_error(519, c);
    return;
  }
  sort_job.bad_mode = int(m - modes) + 1;
}

void parse_duplicates(PARSE_T& p) {
  if (sort_job.dup_given) {
    report_sort_error(508, {FORMAT_ARG_T::of("-D")});
    return;
  }
  sort_job.dup_given = true;
  char c = take_letter(p);
  if (c == 'A') sort_job.dup_mode = DUP_ABORT;
  else if (c == 'B') sort_job.dup_mode = DUP_MARK;
  else letter_error(520, c);
}

void parse_nothing(PARSE_T&) {}

void parse_run(PARSE_T& p) {
  skip_blanks(p);
  std::string rest = p.text + p.at;
  while (!rest.empty() && is_blank_char(uint8_t(rest.back()))) rest.pop_back();
  sort_run.run_text = rest;
  sort_run.run_qxrun = true;
  p.stop = true;
}

void parse_list(PARSE_T& p) {
  if (sort_run.list_mode || sort_run.reading_list) {
    report_sort_error(539);
    return;
  }
  sort_job.list_file = take_word(p);
  sort_run.list_mode = true;
  p.list_named = true;
}

void parse_indexes(PARSE_T& p) {
  if (second_index_option("-I")) return;
  sort_job.index_option_given = true;
  bool any = false;
  while (!error_pending() && value_follows(p)) {
    long k = take_number(p);
    if (k < 1 || k > 15) {
      report_sort_error(503, {FORMAT_ARG_T::of(int64_t(k))});
      return;
    }
    if (sort_job.selection[k]) {
      report_sort_error(517, {FORMAT_ARG_T::of(int64_t(k))});
      return;
    }
    sort_job.selection[k] = 1;
    any = true;
  }
  if (!any) report_sort_error(526);
}

void parse_delete(PARSE_T& p) {
  if (second_index_option("-K")) return;
  sort_job.index_option_given = true;
  if (!value_follows(p)) {
    report_sort_error(527);
    return;
  }
  long k = take_number(p);
  if (k < 1 || k > 15) {
    report_sort_error(503, {FORMAT_ARG_T::of(int64_t(k))});
    return;
  }
  sort_job.delete_index = int(k);
}

void parse_log(PARSE_T& p) {
  if (sort_run.log_given) {
    report_sort_error(543);
    return;
  }
  sort_run.log_given = true;
  if (p.text[p.at] == '-') {  // "-L-": no log
    ++p.at;
    sort_run.logging = false;
    return;
  }
  std::string name = take_word(p);
  if (name.empty()) {
    report_sort_error(544);
    return;
  }
  sort_job.log_name = name;
}

void parse_define(PARSE_T& p) {
  if (second_index_option("-M")) return;
  sort_job.index_option_given = true;
  if (!value_follows(p)) {
    report_sort_error(528);
    return;
  }
  long k = take_number(p);
  if (k < 1 || k > 15) {
    report_sort_error(503, {FORMAT_ARG_T::of(int64_t(k))});
    return;
  }
  sort_job.define_index = int(k);
  while (!error_pending() && value_follows(p)) {
    long f = take_number(p);
    if (f > 255) {
      report_sort_error(501, {FORMAT_ARG_T::of(int64_t(f))});
      return;
    }
    if (sort_job.define_count == SORT_MAX_FIELDS) {
      report_sort_error(516);
      return;
    }
    sort_job.define_fields[sort_job.define_count++] = uint8_t(f);
  }
  if (sort_job.define_count == 0) report_sort_error(525);
}

void parse_online(PARSE_T&) {
  if (!sort_job.define_index) {
    report_sort_error(523);
    return;
  }
  sort_job.define_online = true;
}

void parse_path(PARSE_T& p) {
  if (sort_job.all_files || sort_job.file_number) {
    report_sort_error(508, {FORMAT_ARG_T::of("-P")});
    return;
  }
  sort_job.path = take_word(p);
  sort_job.file_number = SORT_PATH_FILE;
}

void parse_quiet(PARSE_T&) { sort_run.quiet = true; }

// A word that is no option (or "-" with a letter that names none): the job's file number.
void parse_file_number(PARSE_T& p) {
  long n = take_number(p);
  if (sort_job.index_option_given) {
    report_sort_error(533, {FORMAT_ARG_T::of(int64_t(n))});
    return;
  }
  if (sort_job.file_number) {
    report_sort_error(514, {FORMAT_ARG_T::of(int64_t(sort_job.file_number))});
    return;
  }
  if (n < 1 || n > 255) {
    report_sort_error(502, {FORMAT_ARG_T::of(int64_t(n))});
    return;
  }
  sort_job.file_number = int(n);
}

struct OPTION_T {
  char letter;
  void (*parse)(PARSE_T& p);
};

// The options, by letter.
const OPTION_T sort_options[] = {
    {'A', parse_all},         // [B|O]      all data files; only batch or only online indexes
    {'B', parse_bad},         // A|B|F|I    bad-record mode
    {'C', parse_nothing},     //            no clearing (taken from the first argument)
    {'D', parse_duplicates},  // A|B        duplicate mode
    {'E', parse_run},         // text...    hand over to QXRUN afterwards
    {'F', parse_list},        // name       list file: one job per line
    {'I', parse_indexes},     // k...       only these indexes
    {'K', parse_delete},      // k          delete index k
    {'L', parse_log},         // name | -   the log file, or none
    {'M', parse_define},      // k f...     define index k and rebuild it
    {'O', parse_online},      //            the index of -M is online
    {'P', parse_path},        // path       the data file by its path, as file 251
    {'Q', parse_quiet},       //            no error shown, no key waited for
};

}  // namespace

int parse_sort_options(const char* text) {
  sort_job = SORT_JOB_T{};
  PARSE_T p;
  std::memset(p.text, 0, sizeof p.text);
  std::strncpy(p.text, text ? text : "", sizeof p.text - 1);
  str_upper(p.text);
  while (!error_pending() && !p.stop) {
    skip_blanks(p);
    if (at_end(p)) break;
    if (p.list_named) {  // "-f" comes last on the command line
      report_sort_error(539);
      break;
    }
    if (p.text[p.at] != '-') {
      parse_file_number(p);
      continue;
    }
    char letter = p.text[p.at + 1];
    const OPTION_T* option = nullptr;
    for (const OPTION_T& o : sort_options)
      if (o.letter == letter) option = &o;
    if (!option) {
      ++p.at;
      parse_file_number(p);
      continue;
    }
    p.at += 2;
    option->parse(p);
  }
  return error_pending() ? 1 : 0;
}

}  // namespace qx
