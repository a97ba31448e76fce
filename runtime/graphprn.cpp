// The print helpers of the graphics screen.
#include "runtime/graphprn.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "lib/strutil.h"
#include "runtime/graphkrn.h"

namespace qx {

namespace {

// int() of the print scaling: toward zero, saturated to 16 bits.
int to_int16(double v) {
  // NaN fails both comparisons below, so it is caught before the conversion to int, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  if (v >= 32767) return 32767;
  if (v <= -32768) return -32768;
  return int(std::trunc(v));
}

// a * b / c, or false when c is 0 or the quotient is not finite.
bool scaled(double a, double b, double c, double* out) {
  if (c == 0) return false;
  double v = a * b / c;
  // The result place is written only on success; after a failure it keeps the caller's value.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

void set_graphics_print_option(int option, int value) { graphics_kernel_fn115(option, value); }

void apply_graphics_print_options(const char* text) {
  if (!text) return;
  size_t at = 0, length = std::strlen(text);
  for (;;) {
    int option = text_to_long(text + at);
    const char* comma = std::strchr(text + at, ',');
    const char* bar = std::strchr(text + at, '|');
    if (bar && comma && bar > comma) bar = nullptr;  // that "|" belongs to a later pair
    int value = bar ? text_to_long(bar + 1) : option;
    set_graphics_print_option(option, value);
    if (!comma) break;
    at = size_t(comma - text) + 1;
    if (at > length) break;
  }
}

void set_graphics_aspect(int width, int height) {
  // The kernel is asked twice: word 2 of the first record goes into word 4 of the second, whose
  // words give the limits and resolutions.
  int16_t first[10] = {};
  graphics_kernel_fn215(first);
  int16_t record[10] = {};
  record[3] = 1;
  record[4] = first[2];
  graphics_kernel_fn215(record);
  const int colour = record[1], rx = record[7], ry = record[8];
  double W = record[5] == -1 ? 10.0 * rx : record[5];
  double H = record[6] == -1 ? 10.0 * ry : record[6];
  float aspect;
  graphics_kernel_fn73(&aspect);
  double A = aspect;
  int16_t w;
  int rotated = graphics_kernel_fn116(2, &w) == 1;
  if (rotated) {
    std::swap(width, height);
    // The fit is worked out in turned axes, so px and py trade options again at the end. An aspect
    // of 0 becomes infinite here and fails the finite test.
    A = 1 / A;
  }
  double x = W, y = H;
  const bool finite = std::isfinite(A) && rx != 0 && std::isfinite(double(ry) / rx);
  const double B = finite ? double(ry) / rx : 0;
  bool ok = finite;
  // Fill the height first, then fall back to the width if that overflows. With A = B = 1, a 640 x
  // 480 picture and limits 2400 x 3000, x = 640 * 3000 / 480 = 4000 exceeds 2400, so x = 2400 and
  // y = 2400 * 480 / 640 = 1800.
  if (ok && A >= B) {
    y = H;
    ok = scaled(width * A, y, height * B, &x);
    if (ok && x > W) {
      x = W;
      ok = scaled(x * B, height, width * A, &y);
    }
  } else if (ok) {
    x = W;
    ok = scaled(height * B, x, width * A, &y);
    if (ok && y > H) {
      y = H;
      ok = scaled(y * A, width, height * B, &x);
    }
  }
  // Both sizes are replaced together, since a failed second step leaves one already changed.
  if (!ok) x = W, y = H;
  const int px = to_int16(x), py = to_int16(y);
  set_graphics_print_option(0, rotated ? py : px);
  set_graphics_print_option(1, rotated ? px : py);
  if (colour == 0) set_graphics_print_option(19, 0);
}

}  // namespace qx
