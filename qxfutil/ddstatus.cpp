// The status words of the work model: bits 1-3 as one group behind bit 0, bit 10 as the test
// for a missing work record, and the global change mark.
#include "qxfutil/ddwork.h"

namespace qx {

namespace {
constexpr uint32_t GROUP = (1u << ST_CHANGED) | (1u << ST_ALLOCATED) | (1u << ST_GROUP3);
}

bool test_status(FILE_REF_T ref, int b) {
  if (b == ST_ANY_CHANGE) return (dd_status[ref.file] & GROUP) != 0;
  if (b == ST_NO_RECORD) return lpDDFiles[ref.file] == nullptr;
  return b >= 0 && b < 32 && (dd_status[ref.file] & (1u << b)) != 0;
}

void set_status(FILE_REF_T ref, int b, bool value) {
  if (b < 0 || b >= 32) return;
  uint32_t& s = dd_status[ref.file];
  uint32_t mask = b == ST_ANY_CHANGE ? GROUP : 1u << b;
  if (b != ST_ANY_CHANGE && ((s & mask) != 0) == value) return;
  if (value) s |= mask;
  else s &= ~mask;
  if (b == ST_NEW_TABLE && value) s |= 1u << ST_CHANGED;
}

void mark_changed(int n) {
  if (n < 0 || n >= DD_TABLE_SIZE) return;
  dd_status[n] |= 1u << ST_CHANGED;
  dd_global_status |= 1u << ST_CHANGED;
}

int count_with_status(uint32_t mask) {
  int count = 0;
  for (int n = 1; n <= 255; ++n)
    if ((dd_status[n] & mask) == mask) ++count;
  return count;
}

}  // namespace qx
