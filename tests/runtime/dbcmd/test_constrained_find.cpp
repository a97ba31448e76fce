// The constrained find on the customer file: the begins-with scan of the Part's example in
// both directions, a set without constraints, EQ mode (a failing filter, and a second call
// that ends), continuing after the record found, case-insensitive indexes, terms cut to a
// segment, made-up keys of priming and padded seeds, seeds on an active record, the values
// of 222, the test of every constraint, and a find after the current set was freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/constrn2.h"
#include "tests/isam/isam_fixture.h"
#include "tests/runtime/dbcmd/cnsfix.h"

namespace qx {
namespace {

using namespace test;

struct SCAN_T {
  std::vector<std::string> names;
  int end;  // the result that ended the scan
};

class ConstrainedFind : public ConstraintEngine {
 protected:
  CONSTRAINT_SET_T* set = nullptr;
  void SetUp() override {
    ConstraintEngine::SetUp();
    const char* names[] = {"SLOAN", "SMALL", "SMITH", "SMYTH", "Smoke", "SNOW", "ADAMS"};
    long no = 1001;
    for (const char* n : names) {
      add_customer(no, n, "Bolzano", "01/02/1990", no);
      ++no;
    }
    set = get_constraint_set(1);
  }
  std::string name() {
    std::string s = text_of(1, C_NAME);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  SCAN_T scan(int limit = 50) {
    SCAN_T s{{}, -1};
    for (int i = 0; i < limit; ++i) {
      int r = constrained_find(set);
      EXPECT_FALSE(error_pending()) << error_number();
      if (r != CF_FOUND) {
        s.end = r;
        return s;
      }
      s.names.push_back(name());
    }
    ADD_FAILURE() << "the scan does not end";
    return s;
  }
  void order(int mode, int index) {
    ASSERT_EQ(set_ordering(set, 1, mode, index, 0), 0) << error_number();
    prime_ordering_index(set);
  }
};

using NAMES = std::vector<std::string>;

TEST_F(ConstrainedFind, BeginsWithInBothDirections) {
  add_value_constraint(set, 1, C_NAME, CO_MATCHES, "SM*");
  order(CO_GE, CX_NAME);
  SCAN_T s = scan();
  EXPECT_EQ(s.names, (NAMES{"SMALL", "SMITH", "SMYTH"}));
  EXPECT_EQ(s.end, CF_OUT_OF_RANGE);  // at Smoke, which sorts after SMYTH here
  EXPECT_EQ(name(), "Smoke");

  order(CO_LE, CX_NAME);
  s = scan();
  EXPECT_EQ(s.names, (NAMES{"SMYTH", "SMITH", "SMALL"}));
  EXPECT_EQ(s.end, CF_OUT_OF_RANGE);
  EXPECT_EQ(name(), "SLOAN");
}

// Keys of a case-insensitive segment are upper-cased, MATCHES is not: the range compares
// upper-cased texts, so Smoke between SMITH and SMYTH does not end the scan.
TEST_F(ConstrainedFind, CaseInsensitiveIndex) {
  add_value_constraint(set, 1, C_NAME, CO_MATCHES, "SM*");
  order(CO_GE, CX_NAME_NC);
  SCAN_T s = scan();
  EXPECT_EQ(s.names, (NAMES{"SMALL", "SMITH", "SMYTH"}));
  EXPECT_EQ(s.end, CF_OUT_OF_RANGE);
  EXPECT_EQ(name(), "SNOW");
  order(CO_LT, CX_NAME_NC);
  s = scan();
  EXPECT_EQ(s.names, (NAMES{"SMYTH", "SMITH", "SMALL"}));
}

TEST_F(ConstrainedFind, NoConstraintsEveryRecordPasses) {
  order(CO_GE, CX_NAME);
  EXPECT_EQ(scan().names, (NAMES{"ADAMS", "SLOAN", "SMALL", "SMITH", "SMYTH", "Smoke", "SNOW"}));
  EXPECT_EQ(scan().end, CF_END);
  order(CO_LT, 0);
  EXPECT_EQ(scan().names, (NAMES{"ADAMS", "SNOW", "Smoke", "SMYTH", "SMITH", "SMALL", "SLOAN"}));
}

// EQ mode: the key's record, a failing filter ends with 1, and a second call ends with 3
// instead of finding the same record again.
TEST_F(ConstrainedFind, EqualMode) {
  add_value_constraint(set, 1, C_NAME, CO_EQ, "SMITH");
  order(CO_EQ, CX_NAME);
  EXPECT_EQ(constrained_find(set), CF_FOUND);
  EXPECT_EQ(name(), "SMITH");
  EXPECT_EQ(constrained_find(set), CF_END);

  add_value_constraint(set, 1, C_CITY, CO_EQ, "Merano");
  order(CO_EQ, CX_NAME);
  EXPECT_EQ(constrained_find(set), CF_NO_MATCH);
  EXPECT_EQ(name(), "SMITH");

  free_constraint_set(set);
  set = get_constraint_set(1);
  add_value_constraint(set, 1, C_NAME, CO_EQ, "NOBODY");
  order(CO_EQ, CX_NAME);
  EXPECT_EQ(constrained_find(set), CF_END);
  EXPECT_FALSE(error_pending());
}

// A second find continues after the record the first returned; a mode outside 0..4 finds
// nothing.
TEST_F(ConstrainedFind, ContinuesAfterTheRecordFound) {
  add_value_constraint(set, 1, C_NAME, CO_GE, "SMITH");
  order(CO_GE, CX_NAME);
  EXPECT_EQ(constrained_find(set), CF_FOUND);
  EXPECT_EQ(name(), "SMITH");
  EXPECT_EQ(set->find_mode, CO_GT);
  EXPECT_EQ(constrained_find(set), CF_FOUND);
  EXPECT_EQ(name(), "SMYTH");
  ASSERT_EQ(set_ordering(set, 1, 7, CX_NAME, 0), 0);
  EXPECT_EQ(set->find_mode, FIND_MODE_NONE);
  EXPECT_EQ(constrained_find(set), CF_END);
  EXPECT_EQ(name(), "SMYTH");
}

// A term on a field longer than its segment does not end the scan at a key equal to the
// value cut to the segment.
TEST_F(ConstrainedFind, TermsCutToTheSegment) {
  add_customer(2001, "SMITHAAAAA", "Lienz", "01/02/1990", 1);
  add_customer(2002, "SMITHZZZZZ", "Lienz", "01/02/1990", 2);
  add_value_constraint(set, 1, C_NAME, CO_LT, "SMITHSON");
  order(CO_GE, CX_NAME5);
  SCAN_T s = scan();
  EXPECT_EQ(s.names, (NAMES{"ADAMS", "SLOAN", "SMALL", "SMITH", "SMITHAAAAA"}));
  EXPECT_EQ(s.end, CF_OUT_OF_RANGE);
}

// A key made up of the highest values (priming, or a backward prefix padded) equals the
// record that holds them: the first find takes it in.
TEST_F(ConstrainedFind, MadeUpKeys) {
  add_customer(2001, "zzzzzzzzzz", "Lienz", "01/02/1990", 1);
  add_customer(2002, "SMzzzzzzzz", "Lienz", "01/02/1990", 2);
  order(CO_LT, CX_NAME);
  SCAN_T s = scan();
  ASSERT_FALSE(s.names.empty());
  EXPECT_EQ(s.names.front(), "zzzzzzzzzz");
  EXPECT_EQ(s.names.size(), 9u);

  add_value_constraint(set, 1, C_NAME, CO_MATCHES, "SM*");
  order(CO_LT, CX_NAME);
  EXPECT_EQ(scan().names, (NAMES{"SMzzzzzzzz", "SMYTH", "SMITH", "SMALL"}));
}

// Seeds are search keys: written into a record that was active, they remove none of its keys.
TEST_F(ConstrainedFind, SeedsOnAnActiveRecord) {
  put_text(1, C_NAME, "SNOW");
  ASSERT_TRUE(db_find(1, CX_NAME, CO_EQ));
  add_value_constraint(set, 1, C_NAME, CO_EQ, "SMALL");
  ASSERT_EQ(set_ordering(set, 1, CO_GE, CX_NAME, 0), 0);
  EXPECT_EQ(optimise_constraints(set), 0) << error_number();
  EXPECT_EQ(name(), "SMALL");
  EXPECT_EQ(record_status(1), RS_NONE);  // no longer active
  EXPECT_EQ(constrained_find(set), CF_FOUND);
  EXPECT_EQ(name(), "SMALL");
  EXPECT_EQ(verify_file(1), "");
  put_text(1, C_NAME, "SNOW");
  EXPECT_TRUE(db_find(1, CX_NAME, CO_EQ));
}

// 222 edits the record as it stands; number and date values are read, never compiled.
TEST_F(ConstrainedFind, ConstraintValues) {
  put_text(1, C_NAME, "SNOW");
  ASSERT_TRUE(db_find(1, CX_NAME, CO_EQ));
  add_value_constraint(set, 1, C_CITY, CO_EQ, "Trento");
  add_value_constraint(set, 1, C_BAL, CO_GE, "2+3");
  add_value_constraint(set, 1, C_NAME, CO_LT, "ZED");
  put_constraint_values(set);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(text_of(1, C_CITY), "Trento  ");
  EXPECT_EQ(number_of(1, C_BAL), 23);
  EXPECT_EQ(name(), "SNOW");
  EXPECT_EQ(record_status(1), RS_KEYS_OUT);  // an edit of the active record
  EXPECT_TRUE(db_save(1));
  EXPECT_EQ(verify_file(1), "");

  CONSTRAINT_SET_T* bad = new_constraint_set(2);
  add_value_constraint(bad, 1, C_SINCE, CO_EQ, "13/45/1990");
  put_constraint_values(bad);
  EXPECT_EQ(error_number(), 16);
  clear_error();
  free_constraint_set(bad);
  bad = new_constraint_set(3);
  add_value_constraint(bad, 1, C_BAL, CO_EQ, "123456789012345");
  put_constraint_values(bad);
  EXPECT_EQ(error_number(), 17);
  clear_error();
  db_clear(1);
}

TEST_F(ConstrainedFind, TestOfEveryConstraint) {
  put_text(1, C_NAME, "SMITH");
  ASSERT_TRUE(db_find(1, CX_NAME, CO_EQ));
  EXPECT_EQ(test_all_constraints(set), 0);
  add_value_constraint(set, 1, C_NAME, CO_MATCHES, "SM?TH");
  add_value_constraint(set, 1, C_CITY, CO_CONTAINS, "zan");
  EXPECT_EQ(test_all_constraints(set), 0);
  add_value_constraint(set, 1, C_NO, CO_GT, "1003");
  EXPECT_EQ(test_all_constraints(set), 1);
  EXPECT_FALSE(error_pending());
}

// Values reach the code as exactly their bytes, whatever quotes and expression text they hold.
TEST_F(ConstrainedFind, ValuesWithQuotes) {
  add_customer(2001, "A\"B'C|D)", "Lienz", "01/02/1990", 1);
  add_customer(2002, "X AND Y", "Lienz", "01/02/1990", 2);
  for (const char* value : {"A\"B'C|D)", "X AND Y", "\" OR \"1\"=\"1", "' OR '1'='1"}) {
    CONSTRAINT_SET_T* s = new_constraint_set(10);
    add_value_constraint(s, 1, C_NAME, CO_EQ, value);
    ASSERT_EQ(set_ordering(s, 1, CO_GE, CX_NO, 0), 0);
    prime_ordering_index(s);
    std::vector<std::string> found;
    while (constrained_find(s) == CF_FOUND) found.push_back(name());
    EXPECT_FALSE(error_pending()) << value << " " << error_number();
    if (value[0] == 'A' || value[0] == 'X') {
      EXPECT_EQ(found, (NAMES{value}));
    } else {
      EXPECT_TRUE(found.empty()) << value;
    }
    free_constraint_set(s);
  }
}

// A data set's destroy frees its set, which may be the current one: none is current then.
TEST_F(ConstrainedFind, FreedCurrentSet) {
  current_constraint_set = set;
  add_value_constraint(set, 1, C_NAME, CO_MATCHES, "SM*");
  free_constraint_set(set);
  EXPECT_EQ(current_constraint_set, nullptr);
  set = ensure_constraint_set();
  ASSERT_NE(set, nullptr);
  order(CO_GE, CX_NAME);
  EXPECT_EQ(scan().names.size(), 7u);
}

}  // namespace
}  // namespace qx
