// The definition report and the .FD writer: a listing that the engine's listing reader reads
// back to the same definitions, its paging, and the .FD lines of the engine's own format.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "lib/isam/fdef.h"
#include "lib/isam/filetab.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/defrept.h"
#include "qxfutil/mtext.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"
#include "tests/qxsort/support/sortrun.h"

namespace qx::test {
namespace {

class MaintReport : public MaintEngineTest {
 protected:
  // File 5 "CUSTOMER" with `fields` (the .TAG naming them F1, F2, ...), related file 2 "REGION".
  void make_files(const FIX_HEADER_T& customer) {
    FIX_HEADER_T region;
    region.logical = "REGION";
    region.fields = laid_out({{1, 4, FT_A}, {1, 20, FT_A}});
    ASSERT_TRUE(make_data_file("REGION", region));
    FIX_HEADER_T h = customer;
    h.fields = laid_out(h.fields);
    ASSERT_TRUE(make_data_file("CUSTOMER", h));
    std::string tag;
    for (size_t m = 1; m <= h.fields.size(); ++m) tag += "F" + std::to_string(m) + "\r\n";
    fake.put("CUSTOMER.TAG", tag);
    fake.put("REGION.TAG", "CODE\r\nTITLE\r\n");
    fake.put("filelist.cfg", fixture_filelist({{2, "REGION", "Regions", "REGION"},
                                               {5, "CUSTOMER", "Customers", "CUSTOMER"}}, 20));
    ASSERT_EQ(allocate_tables(), 0);
    ASSERT_EQ(open_definition(file_ref(2), false), 2);
    ASSERT_EQ(open_definition(file_ref(5), false), int(h.fields.size())) << error_number();
    ASSERT_FALSE(error_pending()) << error_number();
  }
};

FIX_HEADER_T sixteen_indexes() {
  FIX_HEADER_T h;
  h.logical = "CUSTOMER";
  h.max_records = 5000;
  h.compression = 0;
  h.reuse = 1;
  h.reread = 0;
  h.fields = {{1, 10, FT_A, 0, 1}, {1, 4, FT_N, 1}, {1, 3, FT_D}, {1, 2, FT_T},
              {1, 4, FT_A, 0, 0, 2, 1}, {1, 6, FT_B}, {1, 5, FT_N, 0}};
  for (int i = 0; i < 16; ++i) {
    FIX_INDEX_T x;
    x.fields = {1 + i % 3, 0};
    x.flags = {i % 4, 0};
    x.batch = i == 7;
    h.indexes.push_back(x);
  }
  h.indexes[15].fields = {1, 2, 3, 5, 7};  // five segments in index 16
  return h;
}

TEST_F(MaintReport, ListingReadsBackToTheSameDefinition) {
  make_files(sixteen_indexes());
  ASSERT_EQ(write_definition_report(file_ref(5), "CUSTOMER.DEF", 0), 0) << error_number();
  std::string text = file("CUSTOMER.DEF");
  EXPECT_EQ(text.find('\f'), std::string::npos);
  FILE_DEFINITION_T def;
  ASSERT_EQ(parse_definition_lines(lines_of(text), &def), 5) << error_number() << "\n" << text;
  const FCB_T* f = open_file_block(5);
  EXPECT_EQ(def.header[H_NF], 7);
  EXPECT_EQ(get_le16(def.header + H_RECORD_LENGTH), fcb_record_length(f));
  EXPECT_EQ(get_le32(def.header + H_MAX_RECORDS), 5000u);
  EXPECT_EQ(def.header[H_REUSE], 1);
  EXPECT_EQ(def.header[H_REREAD], 0);
  EXPECT_EQ(def.header[H_CHECKSUMS], 'i');
  // Every field definition and every index definition, the sixteenth included.
  EXPECT_EQ(std::memcmp(def.header + H_FIELD_DEFS, f->image + H_FIELD_DEFS, 7 * FIELD_DEF_SIZE), 0);
  for (int i = 1; i <= 16; ++i)
    EXPECT_EQ(std::memcmp(def.header + H_INDEX_DEFS + INDEX_DEF_SIZE * (i - 1), index_def(f, i),
                          INDEX_DEF_SIZE), 0) << "index " << i;
  EXPECT_EQ(def.names, (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6", "F7"}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(def.entry)), "CUSTOMER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(def.entry + 41)), "Customers");
  // The N field of 4 bytes with one decimal byte shows 6 integer and 2 decimal digits.
  EXPECT_NE(text.find("  2  F2              N          6.2"), std::string::npos) << text;
  EXPECT_NE(text.find("REGION.CODE (2,1)"), std::string::npos) << text;
}

TEST_F(MaintReport, PagesOfTwentyLines) {
  FIX_HEADER_T h;
  h.logical = "CUSTOMER";
  for (int m = 0; m < 27; ++m) h.fields.push_back({1, 2, FT_A});
  h.indexes.push_back({{1, 2, 3, 4, 5}, {}, false});
  make_files(h);
  ASSERT_EQ(write_definition_report(file_ref(5), "PAGED.TXT", 20), 0);
  std::vector<std::string> pages;
  std::string text = file("PAGED.TXT"), page;
  for (char c : text) {
    if (c == '\f') { pages.push_back(page); page.clear(); }
    else page += c;
  }
  EXPECT_EQ(page, "") << "the report ends with a form feed";
  ASSERT_EQ(pages.size(), 4u) << text;
  auto page_lines = [&](size_t p) { return lines_of(pages[p]); };
  EXPECT_EQ(page_lines(0).size(), 20u);  // 18 heading lines and 2 fields
  EXPECT_EQ(page_lines(0)[18].substr(0, 8), "  1  F1 ");
  EXPECT_EQ(page_lines(1).size(), 20u);  // 6 heading lines and 14 fields
  EXPECT_EQ(page_lines(1)[6].substr(0, 8), "  3  F3 ");
  EXPECT_EQ(page_lines(1)[19].substr(0, 8), " 16  F16");
  // Page 3: 6 heading lines, fields 17..27 and the blank line; the five-segment index needs
  // six lines and only two are left, so it opens page 4 under the page header.
  EXPECT_EQ(page_lines(2).size(), 18u);
  std::vector<std::string> last = page_lines(3);
  ASSERT_EQ(last.size(), 4u + 2u + 5u + 1u);
  EXPECT_NE(last[1].find("Page 4"), std::string::npos);
  EXPECT_EQ(last[6].substr(0, 8), "  1  F1 ");
  EXPECT_EQ(last[10].substr(0, 8), "     F5 ");
}

TEST_F(MaintReport, FdFileHasTheEngineLines) {
  make_files(sixteen_indexes());
  ASSERT_EQ(write_fd_file(file_ref(5), "CUSTOMER.FD"), 0);
  ASSERT_EQ(write_definition_report(file_ref(5), "CUSTOMER.DEF", 0), 0);
  FILE_DEFINITION_T def;
  ASSERT_EQ(parse_definition_lines(lines_of(file("CUSTOMER.DEF")), &def), 5);
  EXPECT_EQ(lines_of(file("CUSTOMER.FD")), fd_file_lines(def, 5));
}

TEST_F(MaintReport, WriteFailureIsError1) {
  make_files(sixteen_indexes());
  fake.put("LOCKED.DEF", "");
  fake.set_read_only("LOCKED.DEF", true);
  EXPECT_EQ(write_definition_report(file_ref(5), "LOCKED.DEF", 0), 1);
  EXPECT_EQ(error_number(), 1);
}

}  // namespace
}  // namespace qx::test
