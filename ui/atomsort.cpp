// The order of ATOM array elements and their sort: by type number first, then within a type
// by the collating comparison (strings), the packed value (numbers, dates) or the value
// (reals, integers and the other 32-bit types).
#include <algorithm>
#include <cmath>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/isam/collate.h"
#include "ui/atomic.h"

namespace qx {

namespace {

// Reals in a total order: a NaN after every number, NaNs equal among themselves.
int compare_reals(double x, double y) {
  bool nx = std::isnan(x), ny = std::isnan(y);
  if (nx || ny) return int(nx) - int(ny);
  return x < y ? -1 : x > y ? 1 : 0;
}

int compare_strings(const VALUE_CELL_T& x, const VALUE_CELL_T& y) {
  auto bytes = [](const VALUE_CELL_T& c) {
    return c.block ? static_cast<const uint8_t*>(c.block) + 2 : nullptr;
  };
  auto length = [](const VALUE_CELL_T& c) {
    return c.block ? int(get_le16(static_cast<const uint8_t*>(c.block))) : 0;
  };
  static const uint8_t none = 0;
  const uint8_t* a = bytes(x);
  const uint8_t* b = bytes(y);
  return collate_compare(a ? a : &none, b ? b : &none, length(x), length(y)) - 2;
}

// A cell without a block counts as zero.
int compare_numbers(const VALUE_CELL_T& x, const VALUE_CELL_T& y) {
  uint8_t zero[12];
  number_clear(zero);
  const uint8_t* a = x.block ? static_cast<const uint8_t*>(x.block) : zero;
  const uint8_t* b = y.block ? static_cast<const uint8_t*>(y.block) : zero;
  return number_compare(a, b) - 2;
}

double real_of(const VALUE_CELL_T& c) { return c.block ? *static_cast<const double*>(c.block) : 0.0; }

}  // namespace

int atom_compare(const VALUE_CELL_T& x, const VALUE_CELL_T& y) {
  if (x.type != y.type) return x.type < y.type ? -1 : 1;
  switch (x.type) {
    case VT_STRING: return compare_strings(x, y);
    case VT_NUMBER:
    case VT_DATE: return compare_numbers(x, y);
    case VT_REAL: return compare_reals(real_of(x), real_of(y));
    default: return x.value < y.value ? -1 : x.value > y.value ? 1 : 0;
  }
}

void atom_sort(ATOM_T* a, int descending) {
  if (a->count < 2 || !a->data_ptr) return;
  int direction = descending ? -1 : 1;
  std::sort(a->data_ptr, a->data_ptr + a->count, [direction](const VALUE_CELL_T& x, const VALUE_CELL_T& y) {
    return atom_compare(x, y) * direction < 0;
  });
}

}  // namespace qx
