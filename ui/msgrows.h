// A handler's message rows as a table indexed by message number (0..461), built once from
// the rows as the handler lists them.
#pragma once
#include <cstddef>

#include "ui/msgdesc.h"

namespace qx {

template <class ANSWER>
struct MESSAGE_ROWS_T {
  ANSWER answer[LAST_BUILTIN_MESSAGE + 1] = {};
  template <class ROW, size_t N>
  explicit MESSAGE_ROWS_T(const ROW (&rows)[N]) {
    for (const ROW& r : rows) answer[r.message] = r.answer;
  }
  // The row's answer for message m, null when the handler has none.
  ANSWER find(int m) const { return m >= 0 && m <= LAST_BUILTIN_MESSAGE ? answer[m] : nullptr; }
};

}  // namespace qx
