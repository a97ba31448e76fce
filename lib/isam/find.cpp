// Finds by index through the B-tree driver, or in record-number order stepping over deleted
// slots, and the state of the record buffer after a find that failed.
#include "lib/isam/find.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/recordio.h"

namespace qx {

// Moves a file to one record and loads it, either through an index or by walking record numbers.
// db_find chooses the path, and both helpers store the candidate in H_CURRENT_RECORD before
// reading it. They report through read_any whether a read was started, which decides how db_find
// leaves the record buffer after a failure.
int last_find_mode = FIND_EQ;

namespace {

bool find_by_index(FCB_T* f, int x, int mode, bool clear, bool* read_any) {
  if (x < 1 || x > 16 || index_segment_count(f, x) == 0) {
    set_error(79);
    return false;
  }
  ICB_T* icb = fcb_index(f, x);
  if (!icb) {
    set_error(79);  // the index file is not open
    return false;
  }
  // The step from the last position is tried only while the buffer still holds an unchanged record
  // that was reached through this same index.
  bool neighbour = fcb_byte(f, H_ACTIVE) && !fcb_byte(f, H_CHANGED) && fcb_byte(f, H_LAST_INDEX) == x;
  int operation = neighbour ? BT_NEIGHBOUR : BT_SEARCH;
  if (clear && mode != FIND_EQ) {
    // From a clear buffer: the last entry of the index (LT, LE) or the first (GE, GT), so
    // that no key of all 00h or all FFh bytes is passed over.
    operation = (mode == FIND_LT || mode == FIND_LE) ? BT_LAST : BT_FIRST;
    std::memset(isam_keyp(), 0, MAX_KEY_LENGTH);
    // build_key is skipped on this branch, so the index number is recorded here for the neighbour
    // test of the next find.
    fcb_set_byte(f, H_LAST_INDEX, uint8_t(x));
  } else if (build_key(x) == 0) {
    return false;
  }
  int32_t r = 0;
  if (!index_access(icb, &r, operation, mode)) return false;
  fcb_set_long(f, H_CURRENT_RECORD, r);
  *read_any = true;
  return read_record(f);
}

bool find_by_number(FCB_T* f, int mode, bool clear, bool* read_any) {
  // Index numbers start at 1, so 0 makes the next index find search from the root.
  fcb_set_byte(f, H_LAST_INDEX, 0);
  int64_t num = fcb_long(f, H_CURRENT_RECORD);
  for (bool first = true;; first = false) {
    if (first && clear && (mode == FIND_LT || mode == FIND_LE)) num = 0xFFFFFF;
    switch (mode) {
      case FIND_LT: num--; break;
      case FIND_LE: if (!first) num--; break;
      case FIND_EQ:
        if (!first) {
          set_error(25);
          return false;
        }
        break;
      // Record 0 is not a candidate, so GE from 0 starts at 1.
      case FIND_GE: if (!first || num == 0) num++; break;
      default: num++; break;
    }
    // The highest number in memory may be out of date, so the header is read again under lock
    // before the number counts as past the end.
    if ((mode == FIND_LT || mode == FIND_LE || mode == FIND_GE) && num > fcb_long(f, H_HIGHEST)) {
      lock_all_files();
      bool ok = !error_pending() && refresh_header(f) == 0;
      unlock_all_files();
      if (!ok) return false;
      if (num > fcb_long(f, H_HIGHEST)) {
        // The search turns round here. With a highest record of 50, GE from 60 tries 50, then 49
        // and so on down to the first slot in use.
        num = fcb_long(f, H_HIGHEST);
        mode = FIND_LT;
        last_find_mode = FIND_LT;
      }
    }
    if (num <= 0) {
      set_error(42);
      return false;
    }
    fcb_set_long(f, H_CURRENT_RECORD, int32_t(num));
    *read_any = true;
    if (!read_record(f)) return false;
    // A slot with any other status was read without error but holds no usable record, so the loop
    // steps on.
    int st = record_status_of(f);
    if (st == RS_CHANGED || st == RS_UNCHANGED) return true;
  }
}

}  // namespace

bool db_find(int n, int b, int mode) {
  last_find_mode = mode;
  FCB_T* f = select_open_file(n);
  if (!f) return false;
  if (fcb_mode(f) & MODE_NO_FIND) {
    set_error(64);
    return false;
  }
  if (!finish_keys(f)) return false;
  int32_t remembered = fcb_long(f, H_CURRENT_RECORD);
  bool clear = !fcb_byte(f, H_CHANGED) && !fcb_byte(f, H_ACTIVE);
  bool read_any = false;
  bool ok;
  if (b != 0) {
    int x = b;
    if (b < 0) {
      // A designator of -5 means the main index of field 5. If that lookup gives a number below 1,
      // find_by_index refuses it with error 79.
      if (-b > fcb_nf(f)) {
        set_error(77);
        ok = false;
        x = 0;
      } else {
        x = field_main_index(f, -b);
      }
    }
    ok = !error_pending() && find_by_index(f, x, mode, clear, &read_any);
  } else {
    ok = find_by_number(f, mode, clear, &read_any);
  }
  if (!ok) {
    char name[17];
    std::memcpy(name, f->image + H_LOGICAL_NAME, 16);
    name[16] = 0;
    set_error_detail(name, 16);
    // If the buffer was clear or a read was started, it is emptied and the old record number
    // restored. Otherwise the caller's values are still intact, so they stay and are marked
    // changed.
    if (clear || read_any) {
      clear_record_buffer(f);
      fcb_set_long(f, H_CURRENT_RECORD, remembered);
    }
    fcb_set_byte(f, H_ACTIVE, 0);
    fcb_set_byte(f, H_CHANGED, (!clear && !read_any) ? 1 : 0);
  }
  fcb_set_byte(f, H_KEYS_DUE, 0);
  fcb_set_u16(f, H_CHANGED_INDEXES, 0);
  return ok;
}

}  // namespace qx
