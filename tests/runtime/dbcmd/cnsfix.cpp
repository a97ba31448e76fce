// The three related files of the constraint-set tests, written with the fixture encoder and
// opened through filelist.cfg, and the field helpers.
#include "tests/runtime/dbcmd/cnsfix.h"

#include <cstring>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/isam/field.h"
#include "lib/isam/record.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "tests/isam/isam_fixture.h"
#include "tests/runtime/support/rtfix.h"

namespace qx::test {

namespace {

// A field's place in the list is its number, so the entries must stay in the order of the C_ enum:
// C_NO = 1 is the first. Offsets count from 1. Storing NAME also changes NAME5 and storing CITY
// also changes CODE, because they share bytes.
FIX_HEADER_T customers() {
  FIX_HEADER_T h;
  h.logical = "CUST";
  h.fields = {
      {1, 4, FT_N, 0, CX_NO},       // CUSTNO
      {5, 10, FT_A, 0, CX_NAME},    // NAME
      {5, 5, FT_A, 0, CX_NAME5},    // NAME5: the first five bytes of NAME
      {15, 8, FT_A, 0, CX_CITY},    // CITY
      {23, 3, FT_D, 0, CX_SINCE},   // SINCE
      {26, 5, FT_N, 1, 0},          // BALANCE, one decimal byte
      {15, 2, FT_O, 0, CX_CODE},    // CODE: the first two bytes of CITY
  };
  // Places here give the CX_ numbers in the same way. Each entry pairs the segments' fields with
  // their flags, and field 0 stands for the record number. In the fourth, only CITY descends;
  // CUSTNO ascends within a city.
  h.indexes = {
      {{C_NO}, {}},
      {{C_NAME}, {}},
      {{C_NAME5, 0}, {}},
      {{C_CITY, C_NO}, {SEG_DESCENDING, 0}},
      {{C_CODE, 0}, {}},
      {{C_SINCE, C_BAL}, {}},
      {{C_NAME}, {SEG_NO_CASE}},
  };
  return h;
}

// The last two values of a relating field are the file and the field it points to; field 0 there
// means the record number.
FIX_HEADER_T orders() {
  FIX_HEADER_T h;
  h.logical = "ORD";
  h.fields = {
      {1, 4, FT_N, 0, 1},                // ORDNO
      {5, 4, FT_N, 0, 2, 1, C_NO},       // CUSTNO relates to the customer's number
      {9, 4, FT_N, 0, 3, 1, 0},          // CUSTREC relates to the customer's record number
      {13, 6, FT_A, 0, 4},               // STATUS
  };
  // The record number as last segment keeps keys distinct when several orders share a customer or
  // a status.
  h.indexes = {{{O_NO}, {}}, {{O_CUST, 0}, {}}, {{O_CUSTREC, 0}, {}}, {{O_STATUS, 0}, {SEG_NO_CASE}}};
  return h;
}

// With ORDNO first and LINENO second in the key, the lines of an order lie together, sorted by
// line number.
FIX_HEADER_T lines() {
  FIX_HEADER_T h;
  h.logical = "LINE";
  h.fields = {
      {1, 4, FT_N, 0, 1, 2, O_NO},  // ORDNO relates to the order
      {5, 2, FT_N, 0, 0},           // LINENO
      {7, 8, FT_A, 0, 0},           // ITEM
  };
  h.indexes = {{{L_ORD, L_LINE}, {}}};
  return h;
}

// The value is narrowed to 32 bits first, so callers must stay within that range.
void number(long v, uint8_t* n) {
  number_from_long(int32_t(v), n);
}

}  // namespace

// Order matters: the data files and the file list must exist before db_open looks for them. The
// evaluation stack outlives a single test, so it is set up just when it has no base yet.
void ConstraintEngine::SetUp() {
  EngineOnFakeFiles::SetUp();
  reset_interpreter();
  install_expression_hooks();
  if (!evalstk.base) init_eval_stack();
  ASSERT_TRUE(make_data_file("CUST", customers()));
  ASSERT_TRUE(make_data_file("ORD", orders()));
  ASSERT_TRUE(make_data_file("LINE", lines()));
  fake.put("filelist.cfg", fixture_filelist({{1, "CUST", "Customers", "CUST"},
                                              {2, "ORD", "Orders", "ORD"},
                                              {3, "LINE", "Lines", "LINE"}},
                                             8));
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(db_open(n, 0, 8, 0), 0) << n << " " << error_number();
}

// Constraint sets are kept by number outside the fixture, so without this a later test would find
// the terms of an earlier one.
void ConstraintEngine::TearDown() {
  free_all_constraint_sets();
  EngineOnFakeFiles::TearDown();
}

// Clearing first makes the save create a record instead of editing an active one. NAME5 and CODE
// are filled through the overlap: "SMITH" in "Bolzano" gives NAME5 "SMITH" and the CODE bytes
// "Bo".
void ConstraintEngine::add_customer(long no, const std::string& name, const std::string& city,
                                    const std::string& since, long balance_tenths) {
  db_clear(1);
  put_number(1, C_NO, no);
  put_text(1, C_NAME, name);
  put_text(1, C_CITY, city);
  uint8_t d[NUMBER_SIZE];
  text_to_date(since.c_str(), d);
  put_field_number(1, C_SINCE, d);
  // The balance comes as whole tenths because number() takes integers; 1003 divided by ten is
  // stored as 100.3.
  uint8_t b[NUMBER_SIZE], ten[NUMBER_SIZE];
  number(balance_tenths, b);
  number(10, ten);
  number_div(b, ten, b);
  put_field_number(1, C_BAL, b);
  ASSERT_TRUE(db_save(1)) << error_number();
  db_clear(1);
}

// Both links are stored as given, so the caller must pass a customer number and a record number
// that belong together.
void ConstraintEngine::add_order(long no, long customer, long customer_record,
                                 const std::string& status) {
  db_clear(2);
  put_number(2, O_NO, no);
  put_number(2, O_CUST, customer);
  put_number(2, O_CUSTREC, customer_record);
  put_text(2, O_STATUS, status);
  ASSERT_TRUE(db_save(2)) << error_number();
  db_clear(2);
}

// Order and line number form the whole key, with no record number to tell equal pairs apart; give
// each line its own pair.
void ConstraintEngine::add_line(long order, long line, const std::string& item) {
  db_clear(3);
  put_number(3, L_ORD, order);
  put_number(3, L_LINE, line);
  put_text(3, L_ITEM, item);
  ASSERT_TRUE(db_save(3)) << error_number();
  db_clear(3);
}

// A failed read yields -999999, which makes a comparison with an expected value fail visibly.
long ConstraintEngine::number_of(int file, int field) {
  uint8_t n[NUMBER_SIZE];
  if (!get_field_number(file, field, n)) return -999999;
  return number_to_long(n);
}

// Trailing blanks stay: CITY with "Trento" reads back as eight characters. A failed read looks
// like an empty text.
std::string ConstraintEngine::text_of(int file, int field) {
  char buffer[300];
  int n = get_field_text(file, field, buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, size_t(n));
}

// A failed store is reported, but the helper carries on, so a later save may fail too.
void ConstraintEngine::put_number(int file, int field, long value) {
  uint8_t n[NUMBER_SIZE];
  number(value, n);
  EXPECT_TRUE(put_field_number(file, field, n)) << error_number();
}

void ConstraintEngine::put_text(int file, int field, const std::string& value) {
  EXPECT_TRUE(put_field_text(file, field, value.data(), value.size())) << error_number();
}

}  // namespace qx::test
