// Day numbers and date texts: a round trip over every day of years 1 to 2500, the edge cases,
// damaged months and huge day numbers, and today's date from an injected clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "platform/clock.h"
#include "lib/errstat.h"
#include "lib/natset.h"

namespace qx {
namespace {

// Takes a text through the packed form to a plain integer, so a failure may come from text_to_date
// or from number_to_long.
int32_t day_of(const char* text) {
  uint8_t n[12];
  text_to_date(text, n);
  // Day numbers are integers: the decimal bytes stay 0.
  for (int i = 7; i <= 10; ++i) EXPECT_EQ(n[i], 0);
  return number_to_long(n);
}

// The text is copied into the returned string while the local buffer still exists.
std::string text_of(int32_t d) {
  uint8_t n[12];
  number_from_long(d, n);
  char b[DATE_TEXT_SIZE];
  return date_to_text(n, b, sizeof b);
}

// Every fourth year is a leap year here, with no exception for centuries, so year 100 has a 29
// February. The library has to count the same way, or the round trip below breaks at the first
// such year.
bool leap(int y) { return y % 4 == 0; }
int month_length(int y, int m) {
  static const int len[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : len[m];
}

TEST(Dates, RoundTripOverEveryDayOfYears1To2500) {
  clear_error();
  int32_t previous = -1;
  int failures = 0;
  for (int y = 1; y <= 2500 && failures < 10; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= month_length(y, m); ++d) {
        char in[16], want[16];
        snprintf(in, sizeof in, "%02d/%02d/%04d", m, d, y);
        snprintf(want, sizeof want, "%02d/%02d/%02d", m, d, y);
        // Each date must be exactly one more than the date before it, which catches gaps and
        // repeats at month and year ends that a round trip alone could miss. The year comes back
        // without leading zeros beyond two digits: 0001 returns as 01.
        int32_t n = day_of(in);
        std::string back = text_of(n);
        if (back != want || (previous >= 0 && n != previous + 1) || error_pending()) {
          ++failures;
          ADD_FAILURE() << in << " -> " << n << " -> " << back << " (previous " << previous << ")";
          clear_error();
        }
        previous = n;
      }
  // The loop proves steps of one but not the starting point; this fixes it.
  EXPECT_EQ(day_of("01/01/0001"), 366);
}

TEST(Dates, OrdersAndSeparators) {
  // Order 0 is month, day, year; 1 is day, month, year; 2 and 3 put the year first. Without
  // separators, 920229 is split by digit count. Years are taken literally: 92 and 1992 are
  // different years and come back as written.
  struct Case { int order; char sep; const char* text; const char* back; } cases[] = {
      {0, '/', "02/29/92", "02/29/92"},   {0, '/', "2/3/92", "02/03/92"},
      {1, '/', "29/02/1992", "29/02/1992"}, {1, '.', "1.3.2005", "01.03.2005"},
      {2, '/', "92/2/29", "92/02/29"},    {2, '/', "920229", "92/02/29"},
      {2, '/', "1992/02/29", "1992/02/29"}, {2, '.', "2005.12.31", "2005.12.31"},
      {3, '-', "2005-1-2", "2005-01-02"}};
  for (const auto& k : cases) {
    clear_error();
    natset().date_order = uint8_t(k.order);
    natset().date_separator = k.sep;
    EXPECT_EQ(text_of(day_of(k.text)), k.back) << k.order << " " << k.text;
    EXPECT_FALSE(error_pending()) << k.text;
  }
  natset_defaults();
}

TEST(Dates, EdgeCases) {
  // Error 16 does not always mean day 0: months 13 and 15, day 0 and year 2501 are reported but
  // still counted, while month 16 gives 0. A zero month gives 0 without an error. 30 February
  // passes silently and comes back as 1 March, since February 92 has 29 days.
  struct Case { const char* text; int64_t day; int error; const char* back; } cases[] = {
      {"02/30/92", day_number(92, 2, 30), 0, "03/01/92"},
      {"13/01/92", day_number(92, 13, 1), 16, "01/02/93"},
      {"15/01/92", day_number(92, 15, 1), 16, nullptr},
      {"16/01/92", 0, 16, ""},
      {"99/99/92", 0, 16, ""},
      {"00/00/00", 0, 0, ""},
      {"00/05/92", 0, 0, ""},
      {"05/00/92", day_number(92, 5, 0), 16, "04/30/92"},
      {"01/32/92", day_number(92, 1, 32), 16, "02/01/92"},
      {"01/01/2501", day_number(2501, 1, 1), 16, "01/01/2501"},
      {"", 0, 0, ""},
      {"12/31/1999   ", day_number(1999, 12, 31), 0, "12/31/1999"}};
  for (const auto& k : cases) {
    clear_error();
    EXPECT_EQ(day_of(k.text), k.day) << k.text;
    EXPECT_EQ(error_number(), k.error) << k.text;
    clear_error();
    // A null text marks a case whose way back is not checked.
    if (k.back) {
      EXPECT_EQ(text_of(int32_t(k.day)), k.back) << k.text;
    }
  }
  // A text longer than the work buffer is read from its first 81 characters.
  std::string long_text = "01/02/03" + std::string(200, 'x');
  EXPECT_EQ(day_of(long_text.c_str()), day_number(3, 1, 2));
  for (int32_t d : {0, -1, -400000}) EXPECT_EQ(text_of(d), "") << d;
}

TEST(Dates, ScanDatePart) {
  // Characters that are not digits are skipped while the value is still 0 and end the part
  // afterwards, without being consumed. So 0/5 reads on to 5 and uses three characters, while
  // 00/05 stops at 0 because its two digits are used up.
  struct Case { const char* text; int count; int32_t want; size_t used; } cases[] = {
      {"12/31", 2, 12, 2}, {"/7/", 2, 7, 2}, {"0/5", 2, 5, 3}, {"00/05", 2, 0, 2},
      {"1234567", 4, 1234, 4}, {"ab", 2, 0, 2}, {"9x1", 2, 9, 1}};
  for (const auto& k : cases) {
    const char* p = k.text;
    EXPECT_EQ(scan_date_part(&p, k.text + strlen(k.text), k.count), k.want) << k.text;
    EXPECT_EQ(size_t(p - k.text), k.used) << k.text;
  }
}

// The day number of a month/day/year text, worked out with 64-bit years.
int64_t day_of_text(const char* text) {
  int m = 0, d = 0;
  // The largest day number falls in a year above 270 thousand million, far beyond 32 bits.
  long long y = 0;
  EXPECT_EQ(sscanf(text, "%d/%d/%lld", &m, &d, &y), 3) << text;
  EXPECT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31) << text;
  return day_number(y, m, d);
}

TEST(Dates, HugeDayNumbersGiveDefinedBoundedTexts) {
  uint8_t n[12] = {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0};
  char b[DATE_TEXT_SIZE];
  memset(b, '#', sizeof b);
  date_to_text(n, b, sizeof b);
  EXPECT_LT(strlen(b), sizeof b);
  // The nines in the decimal bytes are ignored; only the 14 integer digits count as days.
  EXPECT_EQ(day_of_text(b), 99999999999999LL) << b;
  char small[9];
  memset(small, '#', sizeof small);
  date_to_text(n, small, sizeof small);
  // A buffer too small for the text gets as much as fits, here 8 characters and the closing zero.
  EXPECT_EQ(strlen(small), 8u);
  int32_t max = INT32_MAX;
  uint8_t m[12];
  number_from_long(max, m);
  date_to_text(m, b, sizeof b);
  EXPECT_EQ(day_of_text(b), INT32_MAX) << b;
  // Damaged digit bytes read as 00.
  uint8_t bad[12] = {0, 0, 0, 0, 0xAA, 0x07, 0x30, 0, 0, 0, 0, 0};
  // The 0xAA pair drops out and 07 30 remain, which is day 730.
  EXPECT_EQ(std::string(date_to_text(bad, b, sizeof b)), text_of(730));
}

LOCAL_TIME_T fake_time;
LOCAL_TIME_T read_fake_time() { return fake_time; }

TEST(Dates, TodayCountsItsYearFrom1900) {
  auto saved = local_time_hook;
  local_time_hook = read_fake_time;
  // The second field is the day of the year counted from 0, so 364 is 31 December in a year of 365
  // days, and 59 further down is 1 March, after 31 + 28 days.
  fake_time = {1999, 364, 23, 59, 58};
  uint8_t n[12];
  int32_t h = -1, mi = -1, s = -1, hu = -1;
  today(n, &h, &mi, &s, &hu);
  EXPECT_EQ(number_to_long(n), day_number(99, 12, 31));
  EXPECT_EQ(h, 23);
  EXPECT_EQ(mi, 59);
  EXPECT_EQ(s, 58);
  EXPECT_EQ(hu, 0);
  EXPECT_STREQ(date_time_text().c_str(), "12/31/99 23:59:58");
  fake_time = {2000, 0, 7, 5, 3};
  char b[40];
  // Years are counted from 1900 and not cut to two digits, so 2000 prints as 100.
  EXPECT_STREQ(date_time_text(b, sizeof b), "01/01/100 07:05:03");
  fake_time = {2005, 59, 0, 0, 0};  // 1 March 2005
  today(n, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(text_of(number_to_long(n)), "03/01/105");
  local_time_hook = saved;
  today(n, nullptr, nullptr, nullptr, nullptr);  // the real clock: a year from 100 on
  std::string now = text_of(number_to_long(n));
  // A date with a three-digit year has 9 characters; one with two digits would have 8.
  EXPECT_GE(now.size(), 9u) << now;
}

TEST(Dates, TodayComesFromThePlatformClock) {
  plat::FakeClock clock;
  clock.install();
  // This clock gives month and day, so the day of the year has to be worked out with the right
  // leap years: 1 March comes one day later in 2024 than in 2023. Counting from 1900 keeps them
  // aligned, as 2024 becomes 124, also divisible by 4.
  struct Case {
    int year, month, day;
    const char* text;
  } cases[] = {{2024, 3, 1, "03/01/124"}, {2023, 3, 1, "03/01/123"}, {2000, 12, 31, "12/31/100"},
               {2026, 1, 1, "01/01/126"}};
  for (const Case& c : cases) {
    plat::LOCAL_TIME_T t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = 8;
    clock.set_local_time(t);
    uint8_t n[12];
    int32_t h = -1;
    today(n, &h, nullptr, nullptr, nullptr);
    EXPECT_EQ(text_of(number_to_long(n)), c.text) << c.year;
    EXPECT_EQ(h, 8);
  }
}

}  // namespace
}  // namespace qx
