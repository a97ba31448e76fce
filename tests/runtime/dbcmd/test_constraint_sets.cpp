// The records of constraint sets: the MATCHES rules as a table, relation constraints from the
// definitions, the set list with selection and the visited-file set kept per set, freeing
// (the current set among them) and the hand-over of a nested run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/interp.h"
#include "tests/runtime/dbcmd/cnsfix.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::ConstraintEngine;

struct ADDED_T {
  int op;
  std::string value;
  bool operator==(const ADDED_T&) const = default;
};

std::vector<ADDED_T> constraints_of(const CONSTRAINT_SET_T* set, int file) {
  std::vector<ADDED_T> out;
  const CONSTRAINT_FILE_NODE_T* node = find_constraint_node(set, file);
  for (const CONSTRAINT_T* c = node ? node->first : nullptr; c; c = c->next)
    out.push_back({c->op, c->value ? c->value : ""});
  return out;
}

class ConstraintSets : public ConstraintEngine {};

TEST_F(ConstraintSets, MatchesRules) {
  const struct {
    int op;
    const char* text;
    std::vector<ADDED_T> added;
  } cases[] = {
      {CO_MATCHES, "A*", {{CO_BEGINS, "A"}}},
      {CO_MATCHES, "A*C", {{CO_BEGINS, "A"}}},      // the text after the first "*" is dropped
      {CO_MATCHES, "*", {{CO_BEGINS, ""}}},
      {CO_MATCHES, "?B", {{CO_MATCHES, "?B"}}},     // a leading "?" adds nothing
      {CO_MATCHES, "AB?D", {{CO_MATCHES, "AB?D"}, {CO_BEGINS, "AB"}}},
      {CO_MATCHES, "A*B?C", {{CO_MATCHES, "A*B?C"}, {CO_BEGINS, "A"}}},
      {CO_MATCHES, "SMITH", {{CO_EQ, "SMITH"}}},
      {CO_MATCHES, "", {{CO_EQ, ""}}},
      {CO_EQ, "A*?", {{CO_EQ, "A*?"}}},             // only MATCHES is rewritten
      {CO_CONTAINS, "x", {{CO_CONTAINS, "x"}}},
  };
  for (const auto& k : cases) {
    CONSTRAINT_SET_T* set = new_constraint_set(7);
    ASSERT_NE(set, nullptr);
    add_value_constraint(set, 1, test::C_NAME, k.op, k.text);
    EXPECT_EQ(constraints_of(set, 1), k.added) << k.text;
    free_constraint_set(set);
  }
  EXPECT_FALSE(error_pending());
}

TEST_F(ConstraintSets, AddingMakesTheSetOptimiseAgain) {
  CONSTRAINT_SET_T* set = get_constraint_set(3);
  set->optimised = 1;
  set->option = 1;
  add_expression_constraint(set, 1, 40);
  EXPECT_EQ(set->optimised, 0);
  EXPECT_EQ(set->option, 0);
  EXPECT_EQ(find_constraint_node(set, 1)->first->expression, 40);
}

// Relations come from the definitions; a field that relates to nothing names itself; a
// second relation constraint on the same field is not added.
TEST_F(ConstraintSets, RelationConstraints) {
  CONSTRAINT_SET_T* set = get_constraint_set(1);
  add_relation_constraint(set, 2, test::O_CUST);
  add_relation_constraint(set, 2, test::O_CUST);
  add_relation_constraint(set, 2, test::O_STATUS);
  const CONSTRAINT_T* c = find_constraint_node(set, 2)->first;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, CK_RELATION);
  EXPECT_EQ(c->op, CO_EQ);
  EXPECT_EQ(c->second_file, 1);
  EXPECT_EQ(c->second_field, test::C_NO);
  ASSERT_NE(c->next, nullptr);
  EXPECT_EQ(c->next->second_file, 2);
  EXPECT_EQ(c->next->second_field, test::O_STATUS);
  EXPECT_EQ(c->next->next, nullptr);
  EXPECT_EQ(has_relation_constraint(set, 2, 1), 1);
  EXPECT_EQ(has_relation_constraint(set, 2, 3), 0);
  EXPECT_EQ(has_relation_constraint(set, 3, 2), 0);

  // 217's form: every field of f related to p, f marked visited; 1 when none or f not open.
  clear_visited_files();
  CONSTRAINT_SET_T* other = get_constraint_set(2);
  EXPECT_EQ(add_relation_constraints(other, 2, 1), 0);
  EXPECT_TRUE(visited_file(2));
  int n = 0;
  for (const CONSTRAINT_T* k = find_constraint_node(other, 2)->first; k; k = k->next) {
    EXPECT_EQ(k->second_file, 1);
    ++n;
  }
  EXPECT_EQ(n, 2);  // CUSTNO and CUSTREC
  EXPECT_EQ(add_relation_constraints(other, 2, 3), 1);
  EXPECT_EQ(add_relation_constraints(other, 9, 1), 1);
}

// 208: the visited-file set stays with the set that is left and comes back with it.
TEST_F(ConstraintSets, SelectionKeepsTheVisitedSetPerSet) {
  select_constraint_set(1);
  CONSTRAINT_SET_T* one = current_constraint_set;
  clear_visited_files();
  mark_visited_file(5);
  select_constraint_set(2);
  EXPECT_NE(current_constraint_set, one);
  EXPECT_FALSE(visited_file(5));
  mark_visited_file(9);
  select_constraint_set(2);  // already current: nothing
  EXPECT_TRUE(visited_file(9));
  select_constraint_set(1);
  EXPECT_EQ(current_constraint_set, one);
  EXPECT_TRUE(visited_file(5));
  EXPECT_FALSE(visited_file(9));
  EXPECT_EQ(constraint_sets->number, 2);  // newest first
}

// Freeing the current set leaves none current; a set not in the list is left alone (also a
// pointer already freed, which is never read).
TEST_F(ConstraintSets, Freeing) {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->number, 1);
  add_value_constraint(set, 1, test::C_NAME, CO_EQ, "X");
  add_relation_constraint(set, 2, test::O_CUST);
  free_constraint_set(set);
  EXPECT_EQ(current_constraint_set, nullptr);
  EXPECT_EQ(constraint_sets, nullptr);
  free_constraint_set(set);

  CONSTRAINT_SET_T stray;
  get_constraint_set(4);
  free_constraint_set(&stray);
  EXPECT_NE(find_constraint_set(4), nullptr);
  free_all_constraint_sets();
  EXPECT_EQ(constraint_sets, nullptr);
}

// A nested run: the child starts without sets; the parent gets its own back.
TEST_F(ConstraintSets, NestedRunHandOver) {
  CONSTRAINT_SET_T* parent = ensure_constraint_set();
  void *current = nullptr, *list = nullptr;
  take_constraint_sets(&current, &list);
  EXPECT_EQ(current_constraint_set, nullptr);
  EXPECT_EQ(constraint_sets, nullptr);
  ensure_constraint_set();
  get_constraint_set(8);
  give_constraint_sets(current, list);
  EXPECT_EQ(current_constraint_set, parent);
  EXPECT_EQ(constraint_sets, parent);
  EXPECT_EQ(parent->next, nullptr);
}

// Command 209 through the group's handler: trailing characters below 33 are cut, a text of
// blanks only is an empty value, the operator comes from variable 90; a set is ensured.
TEST_F(ConstraintSets, Command209) {
  test::MEMORY_PROGRAM_T program;
  uint16_t padded = program.add_string(20, "Mer  \t ");
  uint16_t blanks = program.add_string(20, "    ");
  program.install();
  for (uint16_t text : {padded, blanks}) {
    cmdregs.command = 209;
    std::memcpy(cmdregs.op1, test::field_operand(1, test::C_CITY, SC_FIELD_TEXT, VT_STRING).b, 3);
    std::memcpy(cmdregs.op2, test::operand(SC_DATA_STRING, VT_STRING, text).b, 3);
    intvar[90] = CO_CONTAINS;
    exec_database_command();
  }
  ASSERT_NE(current_constraint_set, nullptr);
  EXPECT_EQ(current_constraint_set->number, 1);
  EXPECT_EQ(constraints_of(current_constraint_set, 1),
            (std::vector<ADDED_T>{{CO_CONTAINS, "Mer"}, {CO_CONTAINS, ""}}));
  EXPECT_FALSE(error_pending());
}

}  // namespace
}  // namespace qx
