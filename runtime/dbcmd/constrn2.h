// The constraint optimiser and the constrained find: the ordering of a set (with the
// automatic index choice), the plan over the ordering index (seeds, range ends, filters and
// their three compiled expressions), the find that steps through the index, the test of every
// constraint, the priming of the buffer for a scan from either end, and the constraint values
// put into the buffers.
#pragma once

#include "runtime/dbcmd/constrn1.h"

namespace qx {

// Results of constrained_find.
enum : int { CF_FOUND = 0, CF_NO_MATCH = 1, CF_OUT_OF_RANGE = 2, CF_END = 3 };

// Sets the main file, find mode, ordering index and option of the set; a negative index lets
// choose_ordering_index pick one. Any change clears the optimised flag. A mode outside 0..4 is
// kept as FIND_MODE_NONE. Returns 0; 1 with error 72 (main file not open), 79 (index above 16)
// or 77 (a constraint's field beyond the definitions), nothing changed.
int set_ordering(CONSTRAINT_SET_T* set, int main_file, int mode, int index, int option);

// The index of the main file that the set's constraints use best (0, record-number order,
// when none scores). The main file must be open.
int choose_ordering_index(CONSTRAINT_SET_T* set, int main_file);

// Whether file b can be reached from file a through relations to open files, never through a
// file whose node is marked; the visited-file set is reset to {a} first.
bool constraint_reach(CONSTRAINT_SET_T* set, int a, int b);

// Seeds the main file's buffer for the ordering (every call) and, when the set is not
// optimised, classifies the constraints and compiles the three expressions. Returns 0; 1 when
// an error is pending (72 main file not open, 77, the compiler's errors, the seeds' 16, 17,
// 66, 82, 4155) or no node can be had for the main file.
int optimise_constraints(CONSTRAINT_SET_T* set);

// One step of the scan: the next record of the ordering index that passes the range and the
// filters. CF_FOUND, CF_NO_MATCH (EQ mode), CF_OUT_OF_RANGE or CF_END (errors 25, 41 and 42
// cleared; any other error stays pending). A set whose mode is outside 0..4 answers CF_END
// without a find, as does a call in EQ mode while the main file still holds, active and
// unchanged, the record the previous call returned.
int constrained_find(CONSTRAINT_SET_T* set);

// 1 when any constraint of the set fails for the current buffers (or an error is pending), 0
// otherwise.
int test_all_constraints(CONSTRAINT_SET_T* set);

// Clears the main file's buffer and fills the key fields of the ordering index with the
// lowest or highest values for the scan's direction.
void prime_ordering_index(CONSTRAINT_SET_T* set);

// Puts the values of EQ, GE and GT constraints (and the other field's value of field against
// field constraints with those operators, and the parents' values of relations) into the
// record buffers as they stand.
void put_constraint_values(CONSTRAINT_SET_T* set);

}  // namespace qx
