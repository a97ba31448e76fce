// File-name routines: splitting, the validity check and extension changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/fname.h"

namespace qx {
namespace {

TEST(Fname, SplitFileName) {
  // Traced: in "a.b.c" the last dot starts the extension and the earlier one is dropped, giving
  // root "ab". A dot inside a directory doesn't count, so "dir.x/file" has no extension. The drive
  // runs to the last colon, and a suffix ends at a second semicolon.
  struct Case { const char* name; const char* drive; const char* dir; const char* root;
                const char* ext; const char* suffix; } cases[] = {
      {"C:\\DATA\\CUST.DAT", "C:", "\\DATA\\", "CUST", "DAT", ""},
      {"cust", "", "", "cust", "", ""},
      {"cust.", "", "", "cust", "", ""},
      {".dat", "", "", "", "dat", ""},
      {"a.b.c", "", "", "ab", "c", ""},
      {"dir.x/file", "", "dir.x/", "file", "", ""},
      {"/usr/lib/x.so", "", "/usr/lib/", "x", "so", ""},
      {"DISK:[DIR.SUB]FILE.EXT;3", "DISK:", "[DIR.SUB]", "FILE", "EXT", "3"},
      {"FILE.EXT;1;2", "", "", "FILE", "EXT", "1"},
      {"FILE;", "", "", "FILE", "", ""},
      {"A:B:name", "A:B:", "", "name", "", ""},
      {"", "", "", "", "", ""}};
  for (const auto& k : cases) {
    FILE_NAME_PARTS_T p;
    split_file_name(k.name, &p);
    EXPECT_STREQ(p.node, "") << k.name;
    EXPECT_STREQ(p.drive, k.drive) << k.name;
    EXPECT_STREQ(p.directory, k.dir) << k.name;
    EXPECT_STREQ(p.root, k.root) << k.name;
    EXPECT_STREQ(p.extension, k.ext) << k.name;
    EXPECT_STREQ(p.suffix, k.suffix) << k.name;
  }
  std::string huge(1000, 'a');
  FILE_NAME_PARTS_T p;
  split_file_name(huge.c_str(), &p);
  // An overlong part is cut to 255 characters instead of running past its field.
  EXPECT_EQ(strlen(p.root), 255u);
}

TEST(Fname, ValidFileName) {
  // A root may have 8 characters and an extension 3, with trailing blanks ignored: CUSTOMERS has 9
  // and fails. A version suffix is refused. A drive of 18 characters with its colon passes, one of
  // 19 does not.
  struct Case { std::string name; int valid; } cases[] = {
      {"CUSTOMER.DAT", 1},           {"CUSTOMER.DAT   ", 1},    {"CUSTOMERS.DAT", 0},
      {"CUST.DATA", 0},              {"CUST.DA", 1},            {"CUST", 1},
      {"C:\\DATA\\CUST.DAT", 1},     {"X.Y;1", 0},              {"12345678.123", 1},
      {std::string(17, 'D') + ":A", 1}, {std::string(18, 'D') + ":A", 0},
      {"/" + std::string(76, 'd') + "/A", 1},
      {std::string(79, 'x'), 0},    {std::string(70, 'd') + "/ABC.DEF", 1},
      {std::string(71, 'd') + "/ABC.DEFG", 0}};
  for (const auto& k : cases) EXPECT_EQ(valid_file_name(k.name.c_str()), k.valid) << k.name;
  EXPECT_EQ(valid_file_name(nullptr), 0);
}

TEST(Fname, StripAndChangeExtension) {
  struct Case { const char* name; const char* stripped; const char* changed; } cases[] = {
      {"C:\\DATA\\CUST.DAT", "C:\\DATA\\CUST", "C:\\DATA\\CUST.VRX"},
      {"prog", "prog", "prog.VRX"},
      {"dir.d/prog.x;2", "dir.d/prog", "dir.d/prog.VRX"}};
  for (const auto& k : cases) {
    char b[100];
    // strip_extension shortens the name in place, so it needs a writable copy.
    strcpy(b, k.name);
    EXPECT_STREQ(strip_extension(b), k.stripped);
    char d[81];
    // The new extension is added to the name without its old extension and suffix, so ";2"
    // disappears too.
    EXPECT_STREQ(change_extension(k.name, d, ".VRX"), k.changed);
  }
  char same[81] = "a.b";
  // Source and destination may be the same buffer.
  EXPECT_STREQ(change_extension(same, same, ".c"), "a.c");
  std::string long_name(100, 'n');
  char d[81];
  change_extension(long_name.c_str(), d, ".VRX");
  // The result is limited to 80 characters and a terminator, which is what an 81-byte destination
  // holds.
  EXPECT_EQ(strlen(d), 80u);
  EXPECT_EQ(has_dot("a.b"), 1);
  EXPECT_EQ(has_dot("ab"), 0);
}

}  // namespace
}  // namespace qx
