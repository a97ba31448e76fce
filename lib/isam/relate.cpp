// Relations between files: positioning parents (relate), copying parent values into the
// relating fields (attach) and finding a path of relations between two files, over the
// visited-file set shared with the record layer's refresh.
#include "lib/isam/relate.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/fieldnum.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"

namespace qx {

namespace {

// The bytes of field m of f in its record buffer, null when the definition lies outside it.
uint8_t* field_bytes(FCB_T* f, int m) {
  int pos = field_position(f, m) - 1;
  int size = field_length(f, m);
  if (m < 1 || pos < 0 || size <= 0 || pos + size > fcb_record_length(f)) return nullptr;
  return f->record + pos;
}

bool is_active(FCB_T* f) { return fcb_byte(f, H_ACTIVE) != 0; }
bool is_changed(FCB_T* f) { return fcb_byte(f, H_CHANGED) != 0; }

// A record number as a 12-byte packed NUMBER.
void record_number_to_number(int32_t v, uint8_t* num) {
  std::memset(num, 0, NUMBER_SIZE);
  uint32_t u = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
  for (int i = 6; i >= 0 && u; i--) {
    num[i] = uint8_t((u % 10) | ((u / 10 % 10) << 4));
    u /= 100;
  }
  if (v < 0) num[11] = 0xFF;
}

// A parent find that failed: the error is dropped unless it is an abandoned change (82).
bool parent_find_failed() {
  if (error_number() == 82) return false;
  clear_error();
  return true;
}

}  // namespace

void clear_visited_files() { std::memset(visited_files, 0, sizeof visited_files); }

void mark_visited_file(int n) {
  if (n < 0 || n > 255) return;
  visited_files[n >> 3] = uint8_t(visited_files[n >> 3] | (1u << (n & 7)));
}

bool visited_file(int n) {
  return n >= 0 && n <= 255 && (visited_files[n >> 3] & (1u << (n & 7))) != 0;
}

bool find_parent_record(int a, int i) {
  FCB_T* fa = select_open_file(a);
  if (!fa) return false;
  if (i < 1 || i > fcb_nf(fa)) {
    set_error(77);
    return false;
  }
  int p = field_related_file(fa, i);
  int f = field_related_field(fa, i);
  FCB_T* fp = open_file_block(p);
  if (!fp) return true;  // a relation is followed only to an open file
  if (f != 0) {
    if (f > fcb_nf(fp)) {
      set_error(77);
      return false;
    }
    uint8_t* src = field_bytes(fa, i);
    uint8_t* dst = field_bytes(fp, f);
    if (!src || !dst || field_length(fa, i) != field_length(fp, f)) {
      set_error(86);
      return false;
    }
    size_t length = size_t(field_length(fa, i));
    if (is_active(fp) && !is_changed(fp) && std::memcmp(dst, src, length) == 0) return true;
    if (!db_clear(p)) return false;
    std::memcpy(dst, src, length);
    if (!db_find(p, -f, FIND_EQ)) {
      if (!parent_find_failed()) return false;
      clear_record_buffer(fp);
      std::memcpy(dst, src, length);
    }
    return true;
  }
  uint8_t number[NUMBER_SIZE];
  if (!get_field_number(a, i, number)) return false;
  if (!put_field_number(p, 0, number)) return false;
  if (is_active(fp) && !is_changed(fp)) return true;
  int32_t wanted = fcb_current_record(fp);
  if (!db_find(p, 0, FIND_EQ)) {
    if (!parent_find_failed()) return false;
    clear_record_buffer(fp);
    fcb_set_current_record(fp, wanted);
  }
  return true;
}

bool relate_parents(int a, bool with_finds) {
  FCB_T* fa = open_file_block(a);
  if (!fa) {
    set_error(72);
    return false;
  }
  for (int i = 1; i <= fcb_nf(fa); ++i) {
    int p = field_related_file(fa, i);
    FCB_T* fp = open_file_block(p);
    if (!fp || visited_file(p)) continue;
    int f = field_related_field(fa, i);
    if (f != 0 && (f > fcb_nf(fp) || field_main_index(fp, f) == 0)) continue;
    if (with_finds && !find_parent_record(a, i)) return false;
    mark_visited_file(p);
    if (!relate_parents(p, with_finds)) return false;
  }
  return true;
}

bool relate_file(int a) {
  clear_visited_files();
  mark_visited_file(a);
  return relate_parents(a, true) && !error_pending();
}

bool copy_parent_fields(int a) {
  FCB_T* fa = select_open_file(a);
  if (!fa) return false;
  for (int i = 1; i <= fcb_nf(fa); ++i) {
    int p = field_related_file(fa, i);
    FCB_T* fp = p == a ? nullptr : open_file_block(p);
    if (!fp) continue;
    int f = field_related_field(fa, i);
    if (f == 0) {
      // put_field_number compares, refuses a change of a protected record and removes the
      // old keys itself.
      uint8_t number[NUMBER_SIZE];
      record_number_to_number(fcb_current_record(fp), number);
      if (!put_field_number(a, i, number)) return false;
      continue;
    }
    if (f > fcb_nf(fp)) continue;
    uint8_t* dst = field_bytes(fa, i);
    uint8_t* src = field_bytes(fp, f);
    if (!dst || !src) continue;
    int la = field_length(fa, i), lp = field_length(fp, f);
    size_t length = size_t(la < lp ? la : lp);
    if (std::memcmp(dst, src, length) == 0) continue;
    if (is_active(fa) && (fcb_mode(fa) & MODE_FIXED)) {
      set_error(66);
      return false;
    }
    if (field_index_mask(fa, i) != 0 && !remove_changed_keys(fa, i)) return false;
    std::memcpy(dst, src, length);
    fcb_set_byte(fa, H_CHANGED, 1);
  }
  return true;
}

int find_relation_path(int a, int b, int c, int mode, bool with_finds) {
  if (error_pending()) return 0;
  mark_visited_file(a);
  FCB_T* fa = open_file_block(a);
  if (!fa) return -1;
  int result = -1;
  if (a == b) {
    result = c;
  } else {
    int upper_mode = mode == FIND_LT ? FIND_LE : mode == FIND_GT ? FIND_GE : mode;
    int m = 0, r = -1;
    for (int i = 1; i <= fcb_nf(fa) && result < 0; ++i) {
      int p = field_related_file(fa, i);
      if (!open_file_block(p) || visited_file(p) || field_main_index(fa, i) == 0) continue;
      if (error_pending()) break;
      int found = find_relation_path(p, b, c, upper_mode, with_finds);
      if (found >= 0) {
        result = i;
        m = p;
        r = found;
      }
    }
    // A later field with the very same relation starts the path instead; it must be one a
    // find can use.
    for (int j = result + 1; result > 0 && j <= fcb_nf(fa); ++j) {
      if (field_related_file(fa, j) == m && field_related_field(fa, j) == r &&
          field_main_index(fa, j) != 0) {
        result = j;
        break;
      }
    }
  }
  if (with_finds && result >= 0 && !error_pending()) {
    deactivate_record(a);
    copy_parent_fields(a);
    db_find(a, -result, mode);
  }
  return result;
}

}  // namespace qx
