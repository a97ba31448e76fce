// Day numbers, date texts in the national order, today's date and the date-and-time text.
#include "lib/dates.h"

#include <cstdio>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/chartab.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "platform/clock.h"

namespace qx {

namespace {

// Indexed by month 1..15.
constexpr int month_start[16] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 366,
                                 397, 1000};

// The local time from the platform's clock, with the day of the year worked out.
LOCAL_TIME_T system_local_time() {
  plat::LOCAL_TIME_T t;
  plat::clock_ops().local_time(&t);
  static const int before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  // Counts from 0: 1 March 2024 gives 59 + 1 - 1 + 1 = 60.
  int yday = before_month[month - 1] + t.day - 1 + (leap && month > 2 ? 1 : 0);
  return LOCAL_TIME_T{t.year, yday, t.hour, t.minute, t.second};
}

// Copies at most size - 1 characters of text into buffer.
void put_cut(char* buffer, size_t size, const char* text) {
  // A size of 0 would wrap to a huge limit, so callers rule it out first.
  size_t n = strnlen(text, size - 1);
  memcpy(buffer, text, n);
  buffer[n] = 0;
}

}  // namespace

LOCAL_TIME_T (*local_time_hook)() = system_local_time;

int days_before_month(int month) { return month >= 1 && month <= 15 ? month_start[month] : 0; }

int64_t day_number(int64_t year, int month, int day) {
  // Integer form of the 365.25-day year. For 1 March 92, 3360375 / 100 = 33603, plus 59 + 1 - 1,
  // plus the leap day below, makes 33663.
  int64_t d = (36525 * year + 75) / 100 + days_before_month(month) + day - 1;
  if (month >= 3 && year % 4 == 0) ++d;
  return d;
}

int32_t scan_date_part(const char** cursor, const char* end, int count) {
  int32_t value = 0;
  int taken = 0;
  const char* p = *cursor;
  while (p < end && taken < count) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      ++taken;
    } else if (value != 0) {
      // The separator is left for the next call, which skips it while its own value is still 0.
      // Text without separators is split by count instead: 031592 reads as 3, 15 and 92.
      break;
    }
    ++p;
  }
  *cursor = p;
  return value;
}

void text_to_date(const char* text, uint8_t* number) {
  char work[DATE_WORK_SIZE];
  // Null or blank text leaves nothing to scan, so all parts are 0 and the empty date is stored
  // without an error.
  size_t n = text ? strnlen(text, DATE_WORK_SIZE - 1) : 0;
  if (n) memcpy(work, text, n);
  work[n] = 0;
  while (n > 0 && is_blank_char(uint8_t(work[n - 1]))) --n;
  const char* p = work;
  const char* end = work + n;
  int32_t month, day, year;
  switch (natset().date_order & 3) {
    case 0:
      month = scan_date_part(&p, end, 2);
      day = scan_date_part(&p, end, 2);
      year = scan_date_part(&p, end, 4);
      break;
    case 1:
      day = scan_date_part(&p, end, 2);
      month = scan_date_part(&p, end, 2);
      year = scan_date_part(&p, end, 4);
      break;
    default:
      // Six digits such as 920315 need a 2-digit year, while 19920315 needs 4. In 92/03/15 the
      // limit is 4, but the separator already ends the year at 92.
      year = scan_date_part(&p, end, n <= 7 ? 2 : 4);
      month = scan_date_part(&p, end, 2);
      day = scan_date_part(&p, end, 2);
      break;
  }
  if (month > 12 || day > 31 || year > 2500 || (month >= 1 && day == 0)) set_error(16);
  int64_t d = 0;
  if (month >= 1 && month <= 15) d = day_number(year, month, day);
  number_from_long(int32_t(d), number);
}

char* date_to_text(const uint8_t* number, char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  // The integer part of the number, every digit of it (at most 14), without the 32-bit limit.
  int64_t d = 0;
  for (int i = 0; i <= 6; ++i) d = d * 100 + bcd_to_value[number[i]];
  if (d <= 0 || (number[NUMBER_SIGN] != 0)) {
    buffer[0] = 0;
    return buffer;
  }
  // Reverses day_number: 33663 * 100 / 36525 gives year 92.
  int64_t year = d * 100 / 36525;
  // The day of the year counts from 1 here: 33663 - 33602 = 61.
  int64_t yday = d - (36525 * year - 25) / 100;
  // For year 0 the division above truncates -25 / 100 to 0 instead of rounding down to -1, so the
  // missing day is added here.
  if (year == 0) ++yday;
  int month = 1, mday;
  if (year % 4 == 0 && yday == 60) {
    month = 2;
    mday = 29;
  } else {
    // Days after 29 February move down by one to fit the table of a common year: 61 becomes 60,
    // which is 59 + 1, or 1 March.
    if (year % 4 == 0 && yday > 60) --yday;
    while (month < 12 && month_start[month + 1] < yday) ++month;
    mday = int(yday - month_start[month]);
  }
  char sep = natset().date_separator;
  char text[48];
  switch (natset().date_order & 3) {
    case 0: snprintf(text, sizeof text, "%2d%c%2d%c%2lld", month, sep, mday, sep, (long long)year); break;
    case 1: snprintf(text, sizeof text, "%2d%c%2d%c%2lld", mday, sep, month, sep, (long long)year); break;
    default: snprintf(text, sizeof text, "%2lld%c%2d%c%2d", (long long)year, sep, month, sep, mday); break;
  }
  // The padding blanks become zeros, so " 3/ 1/92" ends as "03/01/92".
  for (char* p = text; *p; ++p)
    if (*p == ' ') *p = '0';
  put_cut(buffer, size, text);
  return buffer;
}

void today(uint8_t* number, int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths) {
  LOCAL_TIME_T t = local_time_hook();
  int64_t y = t.year - 1900;
  // yday already starts at 0, so the - 1 of day_number is not needed. 1 March 2024 gives 45291 +
  // 60 = 45351, the same as day_number(124, 3, 1).
  int64_t d = (36525 * y + 75) / 100 + t.yday;
  if (number) number_from_long(int32_t(d), number);
  if (hour) *hour = t.hour;
  if (minute) *minute = t.minute;
  if (second) *second = t.second;
  if (hundredths) *hundredths = 0;
}

char* date_time_text(char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  uint8_t n[NUMBER_SIZE];
  int32_t h, m, s;
  // One call supplies both date and time, so they belong to the same clock reading even around
  // midnight.
  today(n, &h, &m, &s, nullptr);
  char date[DATE_TEXT_SIZE];
  date_to_text(n, date, sizeof date);
  char text[DATE_TEXT_SIZE + 40];
  snprintf(text, sizeof text, "%s %02ld:%02ld:%02ld", date, long(h), long(m), long(s));
  put_cut(buffer, size, text);
  return buffer;
}

DATE_TIME_TEXT_T date_time_text() {
  DATE_TIME_TEXT_T r;
  // The 32 bytes hold a date of up to 19 characters, the 9 characters of a blank and hh:mm:ss, and
  // the NUL.
  date_time_text(r.text, sizeof r.text);
  return r;
}

}  // namespace qx
