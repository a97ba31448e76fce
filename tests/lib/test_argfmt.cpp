// Texts with arguments from outside: each conversion checked against the kind of its argument
// once, conversions that do not fit written as they stand, and the output bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/argfmt.h"

namespace qx {
namespace {

std::string format(const char* text, const char* signature, const std::vector<FORMAT_ARG_T>& args,
                   size_t size = 256) {
  TEXT_FORMAT_T f = check_text_format(text, signature);
  std::vector<char> out(size);
  format_text(f, args, out.data(), out.size());
  return out.data();
}

TEST(TextFormat, ConversionsAgainstTheirArguments) {
  const std::vector<FORMAT_ARG_T> sds = {FORMAT_ARG_T::of("CUSTOMER"), FORMAT_ARG_T::of(int64_t(522)),
                                         FORMAT_ARG_T::of("Index 15")};
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"ERROR %s: error %d: %s", "ERROR CUSTOMER: error 522: Index 15"},
      {"%-10s|%5d|%.5s", "CUSTOMER  |  522|Index"},
      {"%s %ld %s", "CUSTOMER 522 Index 15"},
      {"%s %x %s", "CUSTOMER 20a Index 15"},
      {"100%% %s", "100% CUSTOMER"},
      {"%d %d %s", "%d 522 Index 15"},         // a number conversion for the text
      {"%s %s %s", "CUSTOMER %s Index 15"},     // a text conversion for the number
      {"%s %d %s %s %n", "CUSTOMER 522 Index 15 %s %n"},  // past the arguments, and %n
      {"%*d %s", "%*d %s"},                     // each conversion keeps its place
      {"%999d", "%999d"},
      {"cut %", "cut %"},
      {"no conversions", "no conversions"},
  };
  for (const Case& c : cases) EXPECT_EQ(format(c.text, "sds", sds), c.want) << c.text;
  EXPECT_FALSE(check_text_format(nullptr, "s").defined);
  EXPECT_TRUE(check_text_format("", "s").defined);
}

TEST(TextFormat, OutputIsBounded) {
  std::string long_text(1000, 'x');
  EXPECT_EQ(format("%s!", "s", {FORMAT_ARG_T::of(long_text.c_str())}, 16), std::string(15, 'x'));
  EXPECT_EQ(format("%255d", "d", {FORMAT_ARG_T::of(int64_t(7))}, 300).size(), 255u);
  EXPECT_EQ(format("%s", "s", {FORMAT_ARG_T::of(static_cast<const char*>(nullptr))}), "");
  EXPECT_EQ(format("abc", "", {}, 1), "");
}

}  // namespace
}  // namespace qx
