// Field access of the record buffer: selection, typed reads and writes, field types, file
// modes and record deactivation, removing a field's old index keys before its bytes change.
#include "lib/isam/field.h"

#include <cstring>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/fieldnum.h"
#include "lib/isam/record.h"
#include "lib/isam/recordio.h"

namespace qx {

// Field reads and writes pass through select_field, which makes the file current, refills this
// shared selection and fails while an error is pending. A field's offset and length then come from
// its definition and are checked against the record length before the buffer is touched. A write
// builds or compares the new bytes first, lets before_change remove the old index keys, and only
// then copies the bytes and sets H_CHANGED. Field 0 has no bytes in the record; its value is the
// current record number held in the control block.
FIELD_SELECTION_T selected_field;

namespace {

// Field 0: the record number, an N field of 4 bytes.
constexpr int RECNUM_LENGTH = 4;

// The bytes of field m in the buffer, or null when its definition lies outside the record.
uint8_t* field_bytes(FCB_T* f, int m) {
  // Definitions count positions from 1, so position 1 becomes offset 0 and an unset position 0
  // becomes -1, which is refused. In a 20-byte record, position 17 with length 4 still fits (16 +
  // 4 = 20), while position 18 does not.
  int pos = field_position(f, m) - 1;
  int size = field_length(f, m);
  if (pos < 0 || size <= 0 || pos + size > fcb_record_length(f)) return nullptr;
  return f->record + pos;
}

// An A, T or B field, or one over 11 bytes, has no number.
bool numeric_field(FCB_T* f, int m) {
  int t = field_type(f, m);
  if (t == FT_A || t == FT_T || t == FT_B || field_length_byte(f, m) > 11) {
    set_error(83);
    return false;
  }
  return true;
}

// The decimals nibble of a D field is ignored, so its value is packed and unpacked as a whole
// number.
int decimal_bytes(FCB_T* f, int m) { return field_type(f, m) == FT_D ? 0 : field_decimals(f, m); }

// Before the bytes of field m change: error 66 for an active record of a mode-0x08 file, and
// the old keys of the indexes the field touches removed.
bool before_change(FCB_T* f, int m) {
  if (fcb_byte(f, H_ACTIVE) && (fcb_mode(f) & MODE_FIXED)) {
    set_error(66);
    return false;
  }
  // Callers must run this while the buffer still holds the old bytes, and must leave them alone
  // when it returns false.
  if (field_index_mask(f, m) != 0) return remove_changed_keys(f, m);
  return true;
}

}  // namespace

bool select_field(int n, int m) {
  FCB_T* f = open_file_block(n);
  if (f) {
    set_current_file(n);
  } else {
    cfile = nullptr;
    cfile_number = 0;
  }
  // Resetting ahead of the checks means a failed selection leaves field 255, not the attributes of
  // the previous field.
  selected_field = FIELD_SELECTION_T{};
  if (error_pending()) return false;
  if (!f) {
    set_error(72);
    return false;
  }
  if (m > fcb_nf(f) || m < 0) {
    set_error(77);
    return false;
  }
  selected_field.field = uint8_t(m);
  if (m == 0) {
    selected_field.type = FT_N;
    selected_field.length = RECNUM_LENGTH;
    return true;
  }
  const uint8_t* d = field_def(f, m);
  selected_field.position = get_le16(d);
  // One byte holds two values: 0x32 gives 2 decimals and main index 3.
  selected_field.decimals = d[2] & 15;
  selected_field.main_index = d[2] >> 4;
  selected_field.length = d[3];
  selected_field.type = d[4];
  selected_field.related_file = d[5];
  selected_field.related_field = d[6];
  selected_field.last_byte = d[7];
  return true;
}

bool select_file(int n) { return select_field(n, 0); }

FCB_T* select_open_file(int n) { return select_file(n) ? open_file_block(n) : nullptr; }

void forget_selected_field() { selected_field = FIELD_SELECTION_T{}; }

int field_count(int n) {
  // Unlike select_field, this query leaves the current file and the selection as they were.
  FCB_T* f = (n >= 1 && n <= 255) ? open_file_block(n) : nullptr;
  return f ? fcb_nf(f) : 0;
}

int record_changed(int n) {
  FCB_T* f = (n >= 1 && n <= 255) ? open_file_block(n) : nullptr;
  return f ? fcb_byte(f, H_CHANGED) : 0;
}

void set_file_mode(int n, uint8_t flags) {
  FCB_T* f = (n >= 1 && n <= 255) ? open_file_block(n) : nullptr;
  // The whole mode byte is replaced, so flags to be kept must be passed again.
  if (f) fcb_set_byte(f, H_MODE, flags);
}

int get_field_type(int n, int m) {
  if (n == 0) return m == 0 ? FT_N : FT_A;
  FCB_T* f = (n >= 1 && n <= 255) ? open_file_block(n) : nullptr;
  if (!f || m < 0 || m > fcb_nf(f)) return FT_A;
  if (m == 0) return FT_N;
  int t = field_type(f, m);
  return t == FT_O ? FT_A : t;
}

uint16_t field_index_mask(FCB_T* f, int m) {
  uint16_t mask = 0;
  int lo = 0, hi = 0;
  if (m > 0) {
    lo = field_position(f, m);
    // The range is half-open: position 5 with length 4 gives 5 to 9. A segment starting at 8
    // overlaps it, one starting at 9 does not.
    hi = lo + field_length(f, m);
  }
  for (int i = 1; i <= 16; i++) {
    int segs = index_segment_count(f, i);
    for (int s = 0; s < segs && s < 16; s++) {
      int g = index_segment_field(f, i, s);
      bool touches;
      if (g == 0 || m == 0) {
        touches = g == m;
      } else if (g > fcb_nf(f)) {
        touches = false;
      } else {
        int glo = field_position(f, g), ghi = glo + field_length(f, g);
        touches = glo < hi && lo < ghi;
      }
      // Index i owns bit i - 1, so index 3 sets 0x0004.
      if (touches) mask = uint16_t(mask | (1u << (i - 1)));
    }
  }
  return mask;
}

bool get_field_number(int n, int m, uint8_t* number) {
  std::memset(number, 0, NUMBER_SIZE);
  if (!select_field(n, m)) return false;
  FCB_T* f = open_file_block(n);
  if (m == 0) {
    number_from_long(fcb_long(f, H_CURRENT_RECORD), number);
    return true;
  }
  if (!numeric_field(f, m)) return false;
  uint8_t* p = field_bytes(f, m);
  if (!p) {
    set_error(11);
    return false;
  }
  return unpack_field_number(p, field_length_byte(f, m), decimal_bytes(f, m), number);
}

bool put_field_number(int n, int m, const uint8_t* number) {
  if (!select_field(n, m)) return false;
  FCB_T* f = open_file_block(n);
  if (m == 0) {
    bool before = error_pending();
    int32_t v = number_to_long(number);
    // number_to_long reports an overflow only through the pending error, so a newly pending one is
    // what marks the failure.
    if (!before && error_pending()) return false;
    if (v == fcb_long(f, H_CURRENT_RECORD)) return true;
    // An active record whose keys are still due keeps its number; the call succeeds without
    // storing the new one.
    if (fcb_byte(f, H_ACTIVE) && fcb_byte(f, H_KEYS_DUE)) return true;
    fcb_set_long(f, H_CURRENT_RECORD, v);
    fcb_set_byte(f, H_ACTIVE, 0);
    fcb_set_byte(f, H_CHANGED, 1);
    return true;
  }
  if (!numeric_field(f, m)) return false;
  uint8_t* p = field_bytes(f, m);
  int len = field_length_byte(f, m);
  // numeric_field has limited the length to 11, so 16 bytes are enough. Packing here also keeps
  // the record intact when the number does not fit.
  uint8_t packed[16];
  if (!p) {
    set_error(11);
    return false;
  }
  if (!pack_field_number(number, packed, len, decimal_bytes(f, m))) return false;
  // Equal bytes return before before_change, so rewriting the same value removes no keys and
  // raises no error 66.
  if (std::memcmp(packed, p, size_t(len)) == 0) return true;
  if (!before_change(f, m)) return false;
  std::memcpy(p, packed, size_t(len));
  fcb_set_byte(f, H_CHANGED, 1);
  return true;
}

int get_field_text(int n, int m, char* buffer, size_t size) {
  if (size == 0) return -1;
  buffer[0] = 0;
  if (!select_field(n, m)) return -1;
  FCB_T* f = open_file_block(n);
  if (m == 0) {
    uint8_t num[NUMBER_SIZE], packed[RECNUM_LENGTH];
    number_from_long(fcb_long(f, H_CURRENT_RECORD), num);
    if (!pack_field_number(num, packed, RECNUM_LENGTH, 0)) return -1;
    size_t k = size - 1 < RECNUM_LENGTH ? size - 1 : RECNUM_LENGTH;
    std::memcpy(buffer, packed, k);
    buffer[k] = 0;
    return int(k);
  }
  const uint8_t* p = field_bytes(f, m);
  if (!p) {
    set_error(11);
    return -1;
  }
  int t = field_type(f, m);
  size_t k;
  if (t == FT_T || t == FT_B) {
    size_t capacity = size_t(field_length(f, m)) - 2;
    k = get_le16(p);
    // The stored length word is capped, so a wrong one cannot make the copy run past the field.
    if (k > capacity) k = capacity;
    if (k > size - 1) k = size - 1;
    std::memcpy(buffer, p + 2, k);
  } else {
    k = size_t(field_length_byte(f, m));
    if (k > size - 1) k = size - 1;
    std::memcpy(buffer, p, k);
  }
  // N and D bytes may contain zeros, so the returned length, not the terminator, tells where the
  // data ends.
  buffer[k] = 0;
  return int(k);
}

bool put_field_text(int n, int m, const char* text, size_t length) {
  if (!select_field(n, m)) return false;
  if (m == 0) {
    set_error(77);
    return false;
  }
  FCB_T* f = open_file_block(n);
  uint8_t* p = field_bytes(f, m);
  if (!p) {
    set_error(11);
    return false;
  }
  int t = field_type(f, m);
  if (t == FT_T || t == FT_B) {
    size_t size = size_t(field_length(f, m));
    size_t capacity = size - 2;
    // Cutting precedes the comparison, so overlong text whose kept part is already stored counts
    // as unchanged.
    if (length > capacity) length = capacity;
    if (get_le16(p) == length && std::memcmp(p + 2, text, length) == 0) return true;
    if (!before_change(f, m)) return false;
    put_le16(p, uint16_t(length));
    std::memcpy(p + 2, text, length);
    // Clearing the tail leaves nothing of a longer earlier text behind the new one.
    std::memset(p + 2 + length, 0, capacity - length);
    fcb_set_byte(f, H_CHANGED, 1);
    return true;
  }
  size_t len = size_t(field_length_byte(f, m));
  std::vector<uint8_t> padded(len, ' ');
  std::memcpy(padded.data(), text, length < len ? length : len);
  if (std::memcmp(padded.data(), p, len) == 0) return true;
  if (!before_change(f, m)) return false;
  std::memcpy(p, padded.data(), len);
  fcb_set_byte(f, H_CHANGED, 1);
  return true;
}

bool put_field_string(int n, int m, const char* text) {
  return put_field_text(n, m, text, std::strlen(text));
}

bool deactivate_record(int n) {
  FCB_T* f = select_open_file(n);
  if (!f) return false;
  finish_keys(f);
  // This must be computed before H_ACTIVE is cleared, because an active record counts as changed
  // even if no field was written.
  bool now_changed = fcb_byte(f, H_CHANGED) || fcb_byte(f, H_ACTIVE);
  fcb_set_byte(f, H_CHANGED, now_changed ? 1 : 0);
  fcb_set_byte(f, H_ACTIVE, 0);
  fcb_set_byte(f, H_KEYS_DUE, 1);
  // All 16 index bits are set, in the same layout as field_index_mask.
  fcb_set_u16(f, H_CHANGED_INDEXES, 0xFFFF);
  return now_changed;
}

}  // namespace qx
