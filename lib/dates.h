// Dates of the 4GL: day numbers kept in packed numbers, read from and written to text in the
// national date order and separator, today's date from the clock, and the date with the time
// of day. A day number of 0 or less is the empty date. Years are used as written (92 and 1992
// are different years); today's year counts from 1900.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr size_t DATE_TEXT_SIZE = 20;   // holds every text date_to_text can write, and its NUL
constexpr size_t DATE_WORK_SIZE = 82;   // text_to_date reads at most 81 characters

// Days before month (1..15): 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 366, then
// 397 and 1000 that end the month search. Other months give 0.
int days_before_month(int month);

// The day number of day D, month M (1..15) and year Y: floor(365.25 x Y + 0.75) + days before
// M + D - 1, plus 1 when M is 3 or later and Y is divisible by 4.
int64_t day_number(int64_t year, int month, int day);

// The next number of a date text between *cursor and end: non-digits before a non-zero digit
// are skipped, at most `count` digits are taken, and a non-digit after a non-zero value ends
// the number. *cursor moves past what was taken.
int32_t scan_date_part(const char** cursor, const char* end, int count);

// Reads `text` (at most 81 characters, trailing blanks not counted) in the national date
// order: month, day, year of 4 digits; day, month, year; or year (2 digits when the text is at
// most 7 characters, else 4), month, day. Month 0 gives the empty date. A month above 12, a day
// above 31, a year above 2500 or a day 0 in a month from 1 on sets error 16; the day number
// worked out from the parts is stored all the same, except for months 16 to 99, which store 0.
void text_to_date(const char* text, uint8_t* number);

// The text of the day number in `number` in the national date order with the date separator,
// "%2d%c%2d%c%2d" with every blank made "0" (the year printed as the number it is); the empty
// text for 0 or less. Any day number a packed number holds gives a defined date; the text is
// cut at size - 1 characters. Returns buffer. REQUIRES: size >= 1 (DATE_TEXT_SIZE holds all).
char* date_to_text(const uint8_t* number, char* buffer, size_t size);

// The local time the clock reports.
struct LOCAL_TIME_T {
  int year;    // full year, 2026
  int yday;    // day of the year, 0 for January 1
  int hour, minute, second;
};

// Reads the local time. The default reads the platform's clock; a test may put another
// reader here.
extern LOCAL_TIME_T (*local_time_hook)();

// Today's day number, floor(365.25 x (year - 1900) + 0.75) + the day of the year from 0, and
// the time of day; hundredths are 0. Any out pointer may be null.
void today(uint8_t* number, int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths);

struct DATE_TIME_TEXT_T {
  char text[DATE_TEXT_SIZE + 12];
  const char* c_str() const { return text; }
};

// Today's date_to_text followed by " %02ld:%02ld:%02ld" (hour, minute, second), into buffer
// (cut at size - 1 characters); returns buffer. REQUIRES: size >= 1.
char* date_time_text(char* buffer, size_t size);
DATE_TIME_TEXT_T date_time_text();

}  // namespace qx
