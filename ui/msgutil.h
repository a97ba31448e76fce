// Short forms of the sends the built-in handlers make with integer arguments.
#pragma once
#include "ui/object.h"
#include "ui/ui_send.h"

namespace qx {

inline int32_t send_ints(OBJECT_T* o, int message, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send_message(o, message, mv_int(a1), mv_int(a2)));
}
// 1 while the object is still the live object of its id (a send may have destroyed it).
inline bool still_alive(const OBJECT_T* o, int id) { return live_object(id) == o; }
inline int32_t pack_words(int hi, int lo) {
  return int32_t(uint32_t(hi) << 16 | (uint32_t(lo) & 0xFFFF));
}

}  // namespace qx
