// Finds: a record of an open file by one of its indexes or in record-number order, with the
// five relations LT, LE, EQ, GE and GT, from the record buffer or from a clear buffer.
#pragma once
#include <cstdint>

namespace qx {

enum : int { FIND_LT = 0, FIND_LE = 1, FIND_EQ = 2, FIND_GE = 3, FIND_GT = 4 };

// The mode of the last find (record-number finds that run past the end make it LT).
extern int last_find_mode;

// Finds in file n by designator b (0 record-number order, i > 0 index i, -f the main index of
// field f) with `mode`. Success: the record found is active and unchanged. Errors: 64 finds
// barred, 82 an abandoned change, 79 index not defined or not open, 77 field beyond nf, 25,
// 41, 42 not found, and read errors; after a failure no record is active (the buffer as
// described for the find), the error detail is the file's logical name.
bool db_find(int n, int b, int mode);

}  // namespace qx
