/*
 * Checks the pending error as one shared record: the first number and its line stay until
 * clear_error, while the detail text is replaced by each later copy and cut to its buffer.
 */
#include "lib/errstat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace qx;

TEST(ErrState, FirstErrorWinsAndDetailFollowsLastCopy) {
  clear_error();
  err_state.current_line = 12;
  set_error(25);
  set_error_detail("CUSTOMER");
  set_error(41);  // ignored: 25 is pending
  set_error_detail("ORDERS");
  EXPECT_TRUE(error_pending());
  EXPECT_EQ(error_number(), 25);
  EXPECT_EQ(err_state.line, 12);
  EXPECT_STREQ(err_state.detail, "ORDERS");
  clear_error();
  EXPECT_FALSE(error_pending());
  err_state.current_line = 0;
}

TEST(ErrState, FatalListIsExact) {
  struct { int number; int fatal; } cases[] = {
      {3, 1}, {10, 1}, {43, 1}, {97, 1}, {4131, 1}, {4134, 1},
      {4130, 0}, {4135, 0}, {1, 0}, {11, 0}, {0, 0}, {-3, 0}, {32767, 0}};
  // The neighbours 4130 and 4135 show that the fatal range is exactly 4131 to 4134 at its ends.
  for (auto c : cases) EXPECT_EQ(error_is_fatal(c.number), c.fatal) << c.number;
}

TEST(ErrState, DetailIsCutToItsBuffer) {
  clear_error();
  set_error(7);
  std::string long_text(300, 'x');
  set_error_detail(long_text.c_str());
  EXPECT_EQ(std::strlen(err_state.detail), ERROR_DETAIL_SIZE - 1);
  // The optional length limits the copy before the buffer size does.
  set_error_detail("abcdefghij", 4);
  EXPECT_STREQ(err_state.detail, "abcd");
  clear_error();
}
