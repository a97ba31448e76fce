// The pending-error record and its setters; the display and the error-text files are in
// vornerrs.cpp, the internal-error stop in interr.cpp.
#include "lib/errstat.h"

#include <cstring>

namespace qx {

ERROR_STATE_T err_state;

void set_error(int number) {
  if (err_state.pending) return;
  err_state.line = err_state.current_line;
  err_state.detail[0] = '\0';
  err_state.pending = 1;
  err_state.number = static_cast<int16_t>(number);
}

void set_error_detail(const char* text, size_t limit) {
  if (limit > ERROR_DETAIL_SIZE - 1) limit = ERROR_DETAIL_SIZE - 1;
  size_t n = 0;
  if (text)
    while (n < limit && text[n]) ++n;
  std::memcpy(err_state.detail, text ? text : "", n);
  err_state.detail[n] = '\0';
}

void clear_error() {
  err_state.detail[0] = '\0';
  err_state.number = 0;
  err_state.critical_code = 0;
  err_state.dos_ext_error = 0;
  err_state.pending = 0;
}

// Ascending, so the scan can stop at the first entry above the number.
static const int16_t fatal_list[] = {3,  10, 18, 19, 20, 21, 22, 43, 70,   72,
                                     74, 75, 78, 80, 97, 4131, 4132, 4133, 4134};

int error_is_fatal(int number) {
  for (int16_t f : fatal_list) {
    if (f == number) return 1;
    if (f > number) break;
  }
  return 0;
}

}  // namespace qx
