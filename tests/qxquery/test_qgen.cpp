// The 4GL source generator on in-memory database files: window images, the relation path
// search, and the program text of each form on small queries, compared with texts worked out
// by hand. The UI texts show their number and their arguments, so the expected texts show
// where each piece of 4GL goes and what is formatted into it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "qxquery/qgen.h"
#include "qxquery/qopen.h"
#include "qxquery/qrun.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/isam_fixture.h"

namespace qx {
namespace {

using test::FIX_HEADER_T;

// Text n: "<n>", with the conversions of the arguments the generator passes to it.
const char* gen_text(int n) {
  // Built once, on the first call, and kept for the life of the program, so the pointers handed
  // out below stay valid after the call returns.
  static std::array<std::string, 100> texts = [] {
    std::array<std::string, 100> t;
    for (int i = 0; i < 100; ++i) t[size_t(i)] = "<" + std::to_string(i) + ">";
    // The conversions must agree in number, order and type with the arguments the generator
    // formats into each text. Text 28, given an empty string, 2 and 1, comes out as "<28  2 1>".
    const std::pair<int, const char*> with_args[] = {
        {18, "<18 %d>"}, {20, "<20 %s>"}, {24, "<24 %s>"}, {25, "<25 %s %s>"}, {70, "<70 %s %s>"},
        {26, "<26 %s>"}, {71, "<71 %s>"}, {28, "<28 %s %d %d>"}, {29, "<29 %d>"}, {35, "<35 %d>"},
        {36, "<36 %d>"}, {68, "<68 %d>"}, {69, "<69 %d>"}, {72, "<72 %d>"},
        {38, "<38 %d %s %s>"}, {39, "<39 %s>"}, {49, "<49 %s>"}, {51, "<51 %s>"},
        {57, "<57 %s>"}, {54, "<54 %d %s %s>"}, {55, "<55 %s %s %d>"},
    };
    for (const auto& [n2, s] : with_args) t[size_t(n2)] = s;
    return t;
  }();
  // A number outside 0 to 99 gives a null pointer instead of a text.
  return n >= 0 && n < 100 ? texts[size_t(n)].c_str() : nullptr;
}

// Slot 0 is a filler, so that file numbers index the array directly; numbers outside 1 to 3 give
// "?".
std::string gen_file_name(int file) {
  static const char* const names[] = {"", "ORD", "CUST", "REG"};
  return file >= 1 && file <= 3 ? names[file] : "?";
}

// Field numbers count from 1 too. Slot 0 of each file holds an empty name, so field 0 gives ""
// while a field past the last gives "?".
std::string gen_field_name(int file, int field) {
  static const std::vector<std::vector<const char*>> names = {
      {},
      {"", "ORD_NO", "CUST_NO", "AMOUNT", "ODATE", "MEMO", "CODE", "XREF"},
      {"", "CUST_NO", "NAME", "REG_NO"},
      {"", "REG_NO", "REGNAME", "ORD_REF"},
  };
  // The test for a negative field has to come before the cast to size_t, which would turn it into
  // a huge number.
  if (file < 1 || file > 3 || field < 0 || size_t(field) >= names[size_t(file)].size()) return "?";
  return names[size_t(file)][size_t(field)];
}

// File 1 ORD: 1 ORDNO N4 (index 1), 2 CUSTNO N4 -> CUST, 3 AMOUNT N5 with 1 decimal byte,
// 4 ODATE D3, 5 MEMO T of 2 units, 6 CODE A6 (index 2; index 3 case-insensitive),
// 7 XREF N4 -> file 9, which does not exist.
// File 2 CUST: 1 CUSTNO N4 (index 1), 2 NAME A10, 3 REGNO N4 -> REG.
// File 3 REG: 1 REGNO N4 (index 1), 2 REGNAME A8, 3 ORDREF N4 -> ORD (a cycle).
class GeneratorTest : public test::EngineOnFakeFiles {
 protected:
  // The order matters: the hooks are set first, then an empty file list is opened, which
  // make_file() needs for its slots, then the three files are made, and last the query's files are
  // opened from main file 1. The assertion at the end stops a test whose installation did not open
  // cleanly.
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    register_dbms_device();
    query_ui = QUERY_UI_T{};
    query_ui.ui_text = gen_text;
    qgen_names = {gen_file_name, gen_field_name};
    // A fixed answer, so that the free memory of the machine plays no part in the results.
    qopen_free_memory = [] { return 32767; };
    fake.put("filelist.cfg", test::fixture_filelist({}, 20));
    ASSERT_EQ(filelist_open(), 1);
    FIX_HEADER_T ord;
    ord.fields = {{1, 4, FT_N, 0, 1}, {1, 4, FT_N, 0, 0, 2, 1}, {1, 5, FT_N, 1}, {1, 3, FT_D},
                  {1, 2, FT_T},       {1, 6, FT_A, 0, 2},       {1, 4, FT_N, 0, 0, 9, 1}};
    // Indexes 2 and 3 both run over field 6, CODE; the second list of index 3 sets it apart as the
    // case-insensitive one.
    ord.indexes = {{{1}}, {{6}}, {{6}, {2}}};
    make_file(1, "ORD", ord);
    FIX_HEADER_T cust;
    cust.fields = {{1, 4, FT_N, 0, 1}, {1, 10, FT_A}, {1, 4, FT_N, 0, 0, 3, 1}};
    cust.indexes = {{{1}}};
    make_file(2, "CUST", cust);
    FIX_HEADER_T reg;
    reg.fields = {{1, 4, FT_N, 0, 1}, {1, 8, FT_A}, {1, 4, FT_N, 0, 0, 1, 1}};
    reg.indexes = {{{1}}};
    make_file(3, "REG", reg);
    db_close_all();
    OpenQueryFiles(1);
    ASSERT_FALSE(error_pending()) << error_number();
  }
  // The query tables are freed while the engine still stands, before the base class takes it down.
  // The name hooks are global and are cleared for the next test.
  void TearDown() override {
    FreeQueryTables();
    qgen_names = {};
    EngineOnFakeFiles::TearDown();
  }

  // Takes the header by value because it fills in the name and the field layout. The list is
  // changed by overwriting one record of 128 bytes: file 2 occupies bytes 256 to 383, cut from the
  // same place of a list made for that file alone. The list is closed before the rewrite and
  // opened again so that the new entry is read.
  void make_file(int n, const std::string& root, FIX_HEADER_T h) {
    h.logical = root;
    h.fields = test::laid_out(h.fields);
    ASSERT_TRUE(test::make_data_file(root, h));
    std::string list = file("filelist.cfg");
    list.replace(size_t(n) * 128, 128,
                 test::fixture_filelist({{n, root, root, root}}, n).substr(size_t(n) * 128, 128));
    filelist_close();
    fake.put("filelist.cfg", list);
    ASSERT_EQ(filelist_open(), 1);
  }

  // One printed column. The flags hold the line flags and the total flag together; generate()
  // takes them apart.
  struct Print {
    int file, field, width;
    int flags = 0;
    const char* heading = "";
  };
  // One selection criterion, its value given as text whatever the type of the field.
  struct Crit {
    int file, field, mode;
    const char* value;
  };

  // Generates form `form` of the query into OUT.SRC; its text with "\n" line ends.
  std::string generate(int form, int index, const std::vector<Print>& print,
                       const std::vector<Crit>& crit, const char* title, int width) {
    // The tables are sized here by the two counts, so this call precedes the setters, whose
    // positions count from 0.
    InitQueryTables(int(print.size()), int(crit.size()), title, width, 0);
    for (size_t i = 0; i < print.size(); ++i) {
      SetPrintField(int(i), print[i].heading, print[i].file, print[i].field, print[i].width,
                    print[i].flags & PF_LINE_FLAGS, print[i].flags & PF_TOTAL);
    }
    for (size_t i = 0; i < crit.size(); ++i)
      SetSelectField(int(i), crit[i].value, crit[i].file, crit[i].field, crit[i].mode, 0);
    GenerateProgram(form, "OUT.SRC", 1, index);
    EXPECT_FALSE(error_pending()) << error_number();
    std::string out, text;
    fake.get("OUT.SRC", &out);
    // Only a closing 0x1A, the end-of-file character, is taken off; one elsewhere would stay and
    // fail the comparison.
    if (!out.empty() && out.back() == '\x1a') out.pop_back();
    for (size_t i = 0; i < out.size(); ++i) {
      // A carriage return is dropped only in front of a line feed, so a stray one still shows as a
      // difference.
      if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
      text += out[i];
    }
    return text;
  }
};

TEST(QueryWindowImage, ByTypeWidthAndDecimals) {
  struct Case {
    int type, length, decimals, width;
    const char* image;
  };
  // An image has one cell less than the width. A decimal byte stands for two digits: length 5, one
  // decimal byte and width 9 give 8 cells, two for decimals, one for the separator and five before
  // it. Length 2 has four digits, so at width 12 the 11 cells are six blanks, "____" and the
  // separator. A date stops at 10 cells however wide the column.
  const Case cases[] = {
      {FT_N, 4, 0, 6, "____."},          // no decimals: the separator last
      {FT_N, 5, 1, 9, "_____.__"},
      {FT_N, 5, 2, 12, "______.____"},
      {FT_N, 2, 0, 12, "      ____."},   // the field's own digits, right-aligned
      {FT_N, 2, 2, 4, "___"},            // the separator would lie before the image
      {FT_N, 3, 1, 3, "__"},
      {FT_N, 4, 0, 2, "_"},              // one "_": no separator
      {FT_N, 4, 0, 1, ""},
      {FT_D, 3, 0, 6, "__/__"},
      {FT_D, 3, 0, 11, "__/__/____"},
      {FT_D, 3, 0, 20, "__/__/____"},
      {FT_A, 6, 0, 5, "____"},
      {FT_T, 32, 0, 3, "__"},
      {FT_O, 4, 0, 4, "___"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " w" + std::to_string(c.width));
    EXPECT_EQ(QueryWindowImage(c.type, c.length, c.decimals, c.width), c.image);
  }
}

TEST_F(GeneratorTest, RelationPathSearch) {
  // One bit per file number: file 9 is bit 1 of byte 1.
  auto used = [](int n) { return (qgen_used_files[n >> 3] >> (n & 7)) & 1; };
  // Both maps are cleared before each search, so that marks of the one before cannot count in the
  // next.
  auto clear = [] {
    std::memset(qgen_used_files, 0, sizeof qgen_used_files);
    std::memset(qgen_visited_files, 0, sizeof qgen_visited_files);
  };
  const uint8_t none[32] = {};
  // A grandparent: the parent joins the path, the start does not.
  clear();
  // ORD reaches REG only through CUST, by CUSTNO and then REGNO.
  EXPECT_EQ(FindRelationPath(1, 3), 1);
  EXPECT_TRUE(used(2) && used(3));
  EXPECT_FALSE(used(1));
  // Around the cycle REG -> ORD -> CUST.
  clear();
  // REG leads to ORD by ORDREF, and ORD to CUST by CUSTNO.
  EXPECT_EQ(FindRelationPath(3, 2), 1);
  EXPECT_TRUE(used(1) && used(2));
  // A file that did not open (9) is not followed; the dead ends are unmarked again.
  ASSERT_FALSE(query_file_used(9));
  clear();
  // XREF of ORD names file 9, but the search must fail, and must also end although ORD, CUST and
  // REG form a ring.
  EXPECT_EQ(FindRelationPath(1, 9), 0);
  EXPECT_EQ(std::memcmp(qgen_used_files, none, 32), 0);
  EXPECT_EQ(std::memcmp(qgen_visited_files, none, 32), 0);
}

// The title is centred in the page width: (20 - 6) / 2 gives 7 blanks before "Orders". A heading
// is cut to the column's width less one and its "_" becomes a blank, so "ORD_NO" at width 6 reads
// "ORD N". With index 0, text 21 stands where an ordered query has text 18 with its index number.
TEST_F(GeneratorTest, ReportWithoutCriteria) {
  const std::string got = generate(0, 0, {{1, 1, 6, 0, "ORD_NO"}, {1, 6, 8, 0, "CODE"}}, {},
                                   "Orders", 20);
  EXPECT_EQ(got,
            "<10>\n"
            "       Orders\n"
            "\n"
            "ORD N CODE    \n"
            "\n"
            "<11>\n"
            "____. _______ \n"
            "<12>\n"
            "<13>\n"
            "<16>\n"
            "<17>ORD\n"
            "<19>\n"
            "<20 ORD><21>\n"
            "<22>\n"
            "<23>\n"
            "<24 >\n"
            "<25 ORD ORD_NO>\n"
            "<25 ORD CODE>\n"
            "<26 >\n"
            "<27>\n"
            "<29 1>\n"
            "<30>\n"
            "<31>\n"
            "<32>\n"
            "<33>\n");
}

// The mode of a criterion picks two texts: equal gives 58 in the prompt and 48 in the test,
// greater or equal gives 62 and 45. The two criteria on NAME are joined by text 50, the others by
// blanks. Index 2 runs over CODE, so the equal criterion on it sets both the start (38, 39) and
// the stop (56, 57). The total stands 6 cells in, under AMOUNT, after the width of ORD_NO.
TEST_F(GeneratorTest, ReportWithGrandparentTextTotalsOrGroupAndStop) {
  const std::string got = generate(
      0, 2,
      {{1, 1, 6, 0, "ORD_NO"}, {1, 3, 9, PF_TOTAL, "AMOUNT"}, {3, 2, 9, PF_NEW_LINE, "REGNAME"},
       {1, 5, 11, 0, "MEMO"}},
      {{1, 6, QM_EQUAL, "AB"}, {2, 2, QM_EQUAL, "X"}, {2, 2, QM_EQUAL, "Y"},
       {1, 3, QM_GREATER_EQUAL, "10"}},
      "Orders", 40);
  EXPECT_EQ(got,
            "<10>\n"
            "                 Orders\n"
            "\n"
            "ORD N   AMOUNT \n"
            "REGNAME  MEMO       \n"
            "\n"
            "<11>\n"
            "____. _____.__ \n"
            "<69 1>\n"
            "________ __________ \n"
            "<12>\n"
            "      -------- \n"
            "      _____.__ \n"
            "<13>\n"
            "<14>\n"
            "                 Orders\n"
            "\n"
            "<15>CODE<58>______\n"
            "<15>NAME<58>__________\n"
            "<15>NAME<58>__________\n"
            "<15>AMOUNT<62>_______.__\n"
            "<16>\n"
            "<17>ORD <18 2>\n"
            "<17>CUST\n"
            "<17>REG\n"
            "<19>\n"
            "<34>\n"
            "<35 1>\n"
            "<36 1>\n"
            "<37><38 1 ORD.CODE //>\n"
            "<39 ORD.CODE>\n"
            "<35 2>\n"
            "<35 3>\n"
            "<35 4>\n"
            "<68 30>\n"
            "<20 ORD><18 2>\n"
            "             <53><54 1 <48> ORD.CODE>\n"
            "<56><57 //>\n"
            "<40>\n"
            "<49 ORD>\n"
            "             <53><54 2 <48> CUST.NAME>\n"
            "<51 <50>><53><54 3 <48> CUST.NAME>\n"
            "<51     ><53><55 ORD.AMOUNT <45> 4>\n"
            "<22>\n"
            "<23>\n"
            "<24 2>\n"
            "<25 ORD ORD_NO>\n"
            "<25 ORD AMOUNT>\n"
            "<26 >\n"
            "<72 1>\n"
            "<25 REG REGNAME>\n"
            "<70 ORD MEMO>\n"
            "<71 1>\n"
            "<27>\n"
            "<28  2 1>\n"
            "<29 2>\n"
            "<30>\n"
            "<31>\n"
            "<32>\n"
            "<33>\n");
}

// Each field has a line of its own, made of "_@" and its window image. The criterion "greater" on
// the field of index 1 gives a start (38) but neither text 39 nor a stop. MEMO, a text field, is
// put out by text 70 between 72 and 71, apart from the plain fields of text 25.
TEST_F(GeneratorTest, OnePerLineWithTextSection) {
  const std::string got =
      generate(1, 1, {{1, 1, 6}, {1, 5, 11}}, {{1, 1, QM_GREATER, "5"}}, "T", 20);
  EXPECT_EQ(got,
            "<11>\n"
            "_@____.\n"
            "_@__________\n"
            "<14>\n"
            "         T\n"
            "\n"
            "<15>ORD NO<59>_______.\n"
            "<16>\n"
            "<17>ORD <18 1>\n"
            "<19>\n"
            "<34>\n"
            "<35 1>\n"
            "  <38 1 ORD.ORD_NO //>\n"
            "<67>\n"
            "<20 ORD><18 1>\n"
            "             <53><55 ORD.ORD_NO <42> 1>\n"
            "<24 >\n"
            "<25 ORD ORD_NO>\n"
            "<26 >\n"
            "<72 1>\n"
            "<70 ORD MEMO>\n"
            "<71 1>\n"
            "<31>\n"
            "<32>\n"
            "<33>\n");
}

// The text and the date stand in quotes and the number does not. PF_NEW_LINE has no effect in this
// form, and the title is not printed as there are no criteria to ask for. At width 6 the date has
// no room for its year.
TEST_F(GeneratorTest, CommasWithTextNumberAndNarrowDate) {
  const std::string got =
      generate(2, 0, {{1, 6, 7}, {1, 3, 9}, {1, 4, 6, PF_NEW_LINE}}, {}, "T", 20);
  EXPECT_EQ(got,
            "<11>\n"
            "\"_@______\",_@_____.__,\"_@__/__\"\n"
            "<16>\n"
            "<17>ORD\n"
            "<19>\n"
            "<67>\n"
            "<20 ORD><21>\n"
            "<24 >\n"
            "<25 ORD CODE>\n"
            "<25 ORD AMOUNT>\n"
            "<25 ORD ODATE>\n"
            "<26 >\n"
            "<31>\n"
            "<32>\n"
            "<33>\n");
}

// The start comes from criterion 2, since "contains" gives no place in the index to begin at.
// Texts 56 and 57, the stop that an equal criterion on CODE has under index 2, are absent under
// index 3. Here too PF_NEW_LINE leaves both fields on one line.
TEST_F(GeneratorTest, BlanksOnCaseInsensitiveOrderNeverStop) {
  const std::string got = generate(3, 3, {{1, 6, 7}, {2, 2, 5, PF_NEW_LINE}},
                                   {{1, 6, QM_CONTAINS, "A"}, {1, 6, QM_EQUAL, "B"}}, "T", 20);
  EXPECT_EQ(got,
            "<11>\n"
            "_@______ _@____ \n"
            "<14>\n"
            "         T\n"
            "\n"
            "<15>CODE<64>______\n"
            "<15>CODE<58>______\n"
            "<16>\n"
            "<17>ORD <18 3>\n"
            "<17>CUST\n"
            "<19>\n"
            "<34>\n"
            "<35 1>\n"
            "<35 2>\n"
            "<36 2>\n"
            "<37><38 2 ORD.CODE //>\n"
            "<39 ORD.CODE>\n"
            "<67>\n"
            "<20 ORD><18 3>\n"
            "             <53><54 1 <47> ORD.CODE>\n"
            "<51     ><53><54 2 <48> ORD.CODE>\n"
            "<24 >\n"
            "<25 ORD CODE>\n"
            "<25 CUST NAME>\n"
            "<26 >\n"
            "<31>\n"
            "<32>\n"
            "<33>\n");
}

// An answer of 1 from the overwrite prompt cancels the generation. The file is put there
// beforehand so that there is something to overwrite, and its old content must survive.
TEST_F(GeneratorTest, CancelledOutputWritesNothing) {
  query_ui.overwrite_prompt = [](const char*) { return 1; };
  fake.put("OUT.SRC", "old");
  InitQueryTables(1, 0, "T", 20, 0);
  SetPrintField(0, "", 1, 1, 6, 0, 0);
  GenerateProgram(0, "OUT.SRC", 1, 0);
  std::string out;
  fake.get("OUT.SRC", &out);
  EXPECT_EQ(out, "old");
}

}  // namespace
}  // namespace qx
