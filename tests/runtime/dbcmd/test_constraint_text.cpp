// The optimiser's plan as expression text: golden texts of the range, main-filter and
// related-filter expressions for the Part's begins-with example and its variants, the seeds
// they leave in the buffer, values with quotes and the expression's own characters, number
// and date values that are no plain constants, compare-length terms, case-insensitive
// segments, relations (to a record number too), stored expressions, and repeated
// optimisations that keep the constraint count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "runtime/dbcmd/cnsexpr.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/constrn2.h"
#include "tests/runtime/dbcmd/cnsfix.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using namespace test;

class ConstraintText : public ConstraintEngine {
 protected:
  CONSTRAINT_SET_T* set = nullptr;
  void SetUp() override {
    ConstraintEngine::SetUp();
    set = get_constraint_set(1);
  }
  // Orders the set and optimises it; the three texts.
  void plan(int file, int mode, int index) {
    ASSERT_EQ(set_ordering(set, file, mode, index, 0), 0) << error_number();
    ASSERT_EQ(optimise_constraints(set), 0) << error_number();
  }
  std::string text(int mask) {
    std::string t;
    EXPECT_GE(constraint_expression_text(set, mask, &t), 0) << error_number();
    return t;
  }
  int count(int file) {
    int n = 0;
    const CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, file);
    for (const CONSTRAINT_T* c = node ? node->first : nullptr; c; c = c->next) ++n;
    return n;
  }
};

TEST_F(ConstraintText, QuotedValues) {
  const struct { const char* value; const char* written; } cases[] = {
      {"SM", "\"SM\""},
      {"", "\"\""},
      {"a\"b", "'a\"b'"},
      {"a'b", "\"a'b\""},
      {"a\"b'c", "('a\"b' + \"'c\")"},
      {"\"'\"'", "('\"' + \"'\" + '\"' + \"'\")"},
      {"x) OR (1=1", "\"x) OR (1=1\""},
      {"|FS1,2 AND |VI3", "\"|FS1,2 AND |VI3\""},
  };
  for (const auto& k : cases) {
    std::string out;
    quote_expression_value(k.value, &out);
    EXPECT_EQ(out, k.written) << k.value;
  }
}

// The Part's example: begins-with SM on the first segment of a case-sensitive index, mode GE.
TEST_F(ConstraintText, BeginsWithSeedsAndBoundsTheScan) {
  add_value_constraint(set, 1, C_NAME, CO_MATCHES, "SM*");
  plan(1, CO_GE, CX_NAME);
  EXPECT_EQ(text(CM_RANGE), "((|FS1,2 MATCHES \"SM*\"))");
  EXPECT_EQ(text(CM_MAIN), "");
  EXPECT_EQ(text(CM_RELATED), "");
  EXPECT_NE(set->range_expression, nullptr);
  EXPECT_EQ(set->main_filter, nullptr);
  EXPECT_EQ(set->related_filter, nullptr);
  EXPECT_EQ(text_of(1, C_NAME), "SM        ");
  EXPECT_EQ(set->optimised, 1);

  // In mode LE the prefix is filled with the character of the highest weight.
  set_ordering(set, 1, CO_LE, CX_NAME, 0);
  EXPECT_EQ(optimise_constraints(set), 0);
  EXPECT_EQ(text_of(1, C_NAME), "SMzzzzzzzz");
  EXPECT_EQ(text(CM_RANGE), "((|FS1,2 MATCHES \"SM*\"))");

  // On the case-insensitive index the range compares upper-cased texts and the constraint
  // still filters as written.
  plan(1, CO_GE, CX_NAME_NC);
  EXPECT_EQ(text(CM_RANGE), "((UPPERCASE(|FS1,2) MATCHES \"SM*\"))");
  EXPECT_EQ(text(CM_MAIN), "((|FS1,2 MATCHES \"SM*\"))");
}

TEST_F(ConstraintText, NoConstraintsGiveNoExpressions) {
  plan(1, CO_GE, CX_NO);
  EXPECT_EQ(set->range_expression, nullptr);
  EXPECT_EQ(set->main_filter, nullptr);
  EXPECT_EQ(set->related_filter, nullptr);
  EXPECT_EQ(set->optimised, 1);
}

// Values reach the code as exactly their bytes; a number or date value that is no plain
// constant is written as the number or date its seed takes.
TEST_F(ConstraintText, ValuesAndOperators) {
  add_value_constraint(set, 1, C_NAME, CO_EQ, "O'Hara \"Jr\" | ) AND (");
  add_value_constraint(set, 1, C_CITY, CO_CONTAINS, "x\"y");
  add_value_constraint(set, 1, C_NO, CO_GE, "1+1");
  add_value_constraint(set, 1, C_NO, CO_LT, " 2000 ");
  add_value_constraint(set, 1, C_SINCE, CO_NE, "1/2/1990");
  add_value_constraint(set, 1, C_BAL, CO_LE, "-12.5");
  add_value_constraint(set, 1, C_NO, CO_MATCHES, "1*");
  plan(1, CO_GE, CX_CODE);
  EXPECT_EQ(text(CM_RANGE), "");
  EXPECT_EQ(text(CM_MAIN),
            "((|FS1,2=(\"O'Hara \" + '\"Jr\" | ) AND (')) AND (|FS1,4 CONTAINS 'x\"y') AND "
            "(|FN1,1>=\"11\") AND (|FN1,1<\" 2000 \") AND (|FD1,5<>\"1/2/1990\") AND "
            "(|FN1,6<=\"-12.5\") AND (|FN1,1 MATCHES \"1*\"))");

  // Any other operator is written "?", which the compiler refuses.
  CONSTRAINT_SET_T* odd = new_constraint_set(9);
  add_value_constraint(odd, 1, C_NAME, 8, "x");
  find_constraint_node(odd, 1)->first->cls = CC_MAIN;
  std::string t;
  EXPECT_EQ(constraint_expression_text(odd, CM_MAIN, &t), 1);
  EXPECT_EQ(t, "((|FS1,2?\"x\"))");
  EXPECT_EQ(build_constraint_expression(odd, CM_MAIN), nullptr);
  EXPECT_EQ(error_number(), 52);
}

// A relation to a parent's record number seeds that number and is written |FNp,0; the
// parent's file is not searched through, so its constraints are not used.
TEST_F(ConstraintText, Relations) {
  add_customer(1001, "Anna", "Bolzano", "01/02/1990", 5);
  add_customer(1002, "Bruno", "Merano", "01/02/1991", 7);
  put_number(1, 0, 2);
  ASSERT_TRUE(db_find(1, 0, CO_EQ));
  add_relation_constraint(set, 2, O_CUSTREC);
  add_value_constraint(set, 1, C_CITY, CO_EQ, "Merano");
  add_value_constraint(set, 2, O_STATUS, CO_EQ, "OPEN");
  plan(2, CO_GE, 3);
  EXPECT_EQ(text(CM_RANGE), "((|FN2,3=|FN1,0))");
  EXPECT_EQ(text(CM_MAIN), "((|FS2,4=\"OPEN\"))");
  EXPECT_EQ(text(CM_RELATED), "");
  EXPECT_EQ(number_of(2, O_CUSTREC), 2);
  EXPECT_EQ(find_constraint_node(set, 1)->mark, 1);
}

// A field that relates to nothing compares with its own value at the optimisation; a parent
// reached through relations carries related filters; stored expressions are related filters.
TEST_F(ConstraintText, RelatedFilters) {
  // A stored expression at data-area byte 40 (operand offset 41): the indicator 1.
  MEMORY_PROGRAM_T program;
  program.data.assign(60, 0);
  const uint8_t code[] = {14, 0, 1, 0, 0, 0, 254, 0, 0, 0};
  std::copy(code, code + sizeof code, program.data.begin() + 40);
  program.install();
  add_relation_constraint(set, 3, L_ITEM);
  add_value_constraint(set, 1, C_CITY, CO_EQ, "Merano");
  add_expression_constraint(set, 3, 41);
  put_text(3, L_ITEM, "Bolts");
  plan(3, CO_GE, 1);
  EXPECT_EQ(text(CM_RANGE), "");
  EXPECT_EQ(text(CM_MAIN), "((|FS3,3=\"Bolts   \"))");
  EXPECT_EQ(text(CM_RELATED), "((|FS1,4=\"Merano\") AND (|EB41))");
}

// A constraint on a field longer than its segment: a compare-length term on the segment
// field ends the scan, written LE for LT so that a key equal to the cut value does not end
// it; the whole constraint filters. An EQ term cut to the segment becomes begins-with.
TEST_F(ConstraintText, CompareLength) {
  add_value_constraint(set, 1, C_NAME, CO_LT, "SMITHSON");
  plan(1, CO_GE, CX_NAME5);
  EXPECT_EQ(text(CM_RANGE), "((|FS1,3<=\"SMITH\"))");
  EXPECT_EQ(text(CM_MAIN), "((|FS1,2<\"SMITHSON\"))");
  EXPECT_EQ(count(1), 2);

  free_constraint_set(set);
  set = get_constraint_set(1);
  add_value_constraint(set, 1, C_NAME, CO_EQ, "SMITHSON");
  plan(1, CO_GE, CX_NAME5);
  EXPECT_EQ(text(CM_RANGE), "((|FS1,3 MATCHES \"SMITH*\"))");
  EXPECT_EQ(text(CM_MAIN), "((|FS1,2=\"SMITHSON\"))");
  EXPECT_EQ(text_of(1, C_NAME), "SMITHSON  ");
  // Re-optimising for another index and back does not add the term again.
  for (int i = 0; i < 1000; ++i) {
    plan(1, CO_GE, i % 2 ? CX_NAME5 : CX_NO);
    ASSERT_EQ(count(1), 2) << i;
  }
  EXPECT_EQ(text(CM_RANGE), "((|FS1,3 MATCHES \"SMITH*\"))");
}

// Automatic choice: the index whose segments the constraints bound and seed best.
TEST_F(ConstraintText, AutomaticIndexChoice) {
  const struct { int field; int op; const char* value; int index; } cases[] = {
      {C_NAME, CO_MATCHES, "SM*", CX_NAME},
      {C_NO, CO_EQ, "1001", CX_NO},
      {C_CITY, CO_GE, "M", CX_CITY},
      {C_NAME5, CO_EQ, "SMITH", CX_NAME5},
      {C_BAL, CO_EQ, "5", 0},      // second segment only: nothing to seed or end the scan
      {C_NAME, CO_NE, "X", 0},
  };
  for (const auto& k : cases) {
    CONSTRAINT_SET_T* s = new_constraint_set(50);
    add_value_constraint(s, 1, k.field, k.op, k.value);
    EXPECT_EQ(set_ordering(s, 1, CO_GE, -1, 0), 0);
    EXPECT_EQ(s->ordering_index, k.index) << k.value;
    free_constraint_set(s);
  }
  // With the EQ on the first segment, the second one scores as well.
  add_value_constraint(set, 1, C_SINCE, CO_EQ, "1/2/1990");
  add_value_constraint(set, 1, C_BAL, CO_GE, "5");
  EXPECT_EQ(set_ordering(set, 1, CO_GE, -1, 0), 0);
  EXPECT_EQ(set->ordering_index, CX_SINCE);
}

TEST_F(ConstraintText, DefinitionsAreChecked) {
  add_value_constraint(set, 1, 99, CO_EQ, "x");
  EXPECT_EQ(set_ordering(set, 1, CO_GE, 1, 0), 1);
  EXPECT_EQ(error_number(), 77);
  clear_error();
  EXPECT_EQ(set_ordering(set, 9, CO_GE, 1, 0), 1);
  EXPECT_EQ(error_number(), 72);
  clear_error();
  EXPECT_EQ(set_ordering(set, 2, CO_GE, 17, 0), 1);
  EXPECT_EQ(error_number(), 79);
  clear_error();
  free_constraint_set(set);
  set = get_constraint_set(1);
  add_value_constraint(set, 4, 1, CO_EQ, "x");
  plan(1, CO_GE, 1);  // file 4 is not reached: its constraint is not used
  std::string t;
  EXPECT_EQ(constraint_expression_text(set, CM_ALL, &t), -1);
  EXPECT_EQ(error_number(), 72);
}

}  // namespace
}  // namespace qx
