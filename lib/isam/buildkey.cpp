// Key building: each segment of an index turned into bytes that sort as unsigned strings:
// A fields through the collating table, N fields with their sign folded in, RECNUM as three
// bytes, descending segments inverted.
#include "lib/isam/buildkey.h"

#include "lib/errstat.h"
#include "lib/isam/collate.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"

namespace qx {

int index_key_length(const FCB_T* f, int i) {
  int total = 0;
  for (int s = 0; s < index_segment_count(f, i) && s < MAX_SEGMENTS; ++s) {
    int m = index_segment_field(f, i, s);
    total += m == 0 ? 3 : field_length(f, m);
  }
  return total;
}

int build_key_into(const FCB_T* f, int n, uint8_t* out) {
  if (n < 1 || n > MAX_INDEXES || index_segment_count(f, n) == 0 || !f->record) {
    set_error(79);
    return 0;
  }
  int length = 0;
  const int record_length = fcb_record_length(f);
  for (int s = 0; s < index_segment_count(f, n) && s < MAX_SEGMENTS; ++s) {
    int m = index_segment_field(f, n, s), flags = index_segment_flags(f, n, s);
    uint8_t* seg = out + length;
    int seg_length;
    if (m == 0) {
      if (length + 3 > MAX_KEY_LENGTH) {
        set_error(79);
        return 0;
      }
      uint32_t recno = uint32_t(fcb_current_record(f));
      seg[0] = uint8_t(recno >> 16);
      seg[1] = uint8_t(recno >> 8);
      seg[2] = uint8_t(recno);
      seg_length = 3;
    } else {
      seg_length = field_length(f, m);
      int pos = field_position(f, m) - 1;
      // Checked when the header was read; a definition changed in memory is refused here.
      if (m > fcb_nf(f) || pos < 0 || pos + seg_length > record_length ||
          length + seg_length > MAX_KEY_LENGTH) {
        set_error(79);
        return 0;
      }
      const uint8_t* src = f->record + pos;
      int type = field_type(f, m);
      if (type == FT_A) {
        for (int k = 0; k < seg_length; ++k)
          seg[k] = collate_weight((flags & SEG_NO_CASE) ? key_upper_case(src[k]) : src[k]);
      } else if (type == FT_N && seg_length > 0 && src[0] < 0x10) {
        // A negative value: larger magnitudes first, all before zero and positives.
        seg[0] = uint8_t(0x0F - src[0]);
        for (int k = 1; k < seg_length; ++k) seg[k] = uint8_t(~src[k]);
      } else {
        for (int k = 0; k < seg_length; ++k) seg[k] = src[k];
      }
    }
    if (flags & SEG_DESCENDING)
      for (int k = 0; k < seg_length; ++k) seg[k] = uint8_t(~seg[k]);
    length += seg_length;
  }
  return length;
}

int build_key(int n) {
  if (!cfile) {
    set_error(79);
    return 0;
  }
  int length = build_key_into(cfile, n, isam_keyp());
  if (length > 0) fcb_set_byte(cfile, H_LAST_INDEX, uint8_t(n));
  return length;
}

}  // namespace qx
