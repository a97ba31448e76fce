// The index definitions of a definition record: their status bits by type, their segments and
// key lengths, and the number of levels a B-tree of a key length needs for a capacity.
#include <cstdio>

#include "lib/errstat.h"
#include "lib/isam/filetab.h"
#include "qxfutil/ddwork.h"

namespace qx {

namespace {

// Each helper here that goes through index_block leaves its index number in this one variable, and
// the file number is not kept with it. A caller that wants to set types 2-4 therefore queries the
// wanted index first, with no other index query in between.
int last_index = 1;  // the index of the last status or segment query

// Any nonzero `value` sets the bits. The cast narrows the result back to T after integer
// promotion: clearing mask 4 in a byte holding 5 leaves 1.
template <typename T>
void change_bits(T& v, unsigned mask, int value) {
  v = T(value ? (v | mask) : (v & ~mask));
}

// The range check keeps the shift by i - 1 inside the 16-bit masks the callers build. A null
// result leaves last_index as it was, and a found block also makes the file the current one
// through definition_block.
FCB_T* index_block(FILE_REF_T ref, int i) {
  if (i < 1 || i > DD_MAX_INDEX) {
    set_error(8215);
    show_error();
    return nullptr;
  }
  FCB_T* f = definition_block(ref);
  if (f) last_index = i;
  return f;
}

}  // namespace

int GetIndexStatusBit(FILE_REF_T ref, int i, int segment, int type) {
  // work_model_stop does not return, so the `default` of the switch below is reached by IX_DELETE
  // alone.
  if (type < IX_UNDEFINED || type > IX_DELETE) {
    char line[96];
    std::snprintf(line, sizeof line, "ERROR:GetIndexStatusBit( %d, %d, %d ): Invalid bit\n",
                  ref.file, i, type);
    work_model_stop(line);
  }
  FCB_T* f = index_block(ref, i);
  if (!f) return 0;
  // Index 1 is bit 0 and index 16 is bit 15; index 3 gives 0x0004.
  const uint16_t bit = uint16_t(1u << (i - 1));
  const uint8_t* d = index_def(f, i);
  const DD_WORK_T* w = lpDDFiles[ref.file];
  bool in_segments = segment >= 1 && segment <= MAX_SEGMENTS;
  switch (type) {
    case IX_UNDEFINED: return (d[0] & INDEX_COUNT_MASK) == 0;
    case IX_REBUILD: return (fcb_u16(f, H_REBUILD_MASK) & bit) != 0;
    case IX_BATCH: return (d[0] & INDEX_BATCH) != 0;
    // Segments count from 1, so the flags of segment 1 are byte 17 of the index definition. A
    // segment number out of range reads as 0.
    case IX_NO_CASE: return in_segments && (d[16 + segment] & SEG_NO_CASE) != 0;
    case IX_DESCENDING: return in_segments && (d[16 + segment] & SEG_DESCENDING) != 0;
    case IX_CREATE: return w && (w->indexes_to_create & bit) != 0;
    default: return w && (w->index_files_to_delete & bit) != 0;
  }
}

void SetIndexStatusBit(FILE_REF_T ref, int i, int segment, int type, int value) {
  // IX_UNDEFINED can be queried but not set, because it is derived from the segment count.
  if (type < IX_REBUILD || type > IX_DELETE) {
    char line[112];
    std::snprintf(line, sizeof line, "ERROR:SetIndexStatusBit( %d, %d, %d, %d ): Invalid bit\n",
                  ref.file, i, type, value);
    work_model_stop(line);
  }
  mark_changed(ref.file);
  // Types 2-4 act on the index of the last query.
  int target = (type >= IX_BATCH && type <= IX_DESCENDING) ? last_index : i;
  FCB_T* f = index_block(ref, target);
  if (!f) return;
  const uint16_t bit = uint16_t(1u << (target - 1));
  uint8_t* d = index_def(f, target);
  DD_WORK_T* w = lpDDFiles[ref.file];
  bool in_segments = segment >= 1 && segment <= MAX_SEGMENTS;
  switch (type) {
    case IX_REBUILD: {
      uint16_t m = fcb_u16(f, H_REBUILD_MASK);
      change_bits(m, bit, value);
      fcb_set_u16(f, H_REBUILD_MASK, m);
      break;
    }
    case IX_BATCH: change_bits(d[0], INDEX_BATCH, value); break;
    case IX_NO_CASE: if (in_segments) change_bits(d[16 + segment], SEG_NO_CASE, value); break;
    case IX_DESCENDING: if (in_segments) change_bits(d[16 + segment], SEG_DESCENDING, value); break;
    // Types 5 and 6 live in the work record, not in the definition, and without a record the call
    // changes nothing there.
    case IX_CREATE: if (w) change_bits(w->indexes_to_create, bit, value); break;
    default: if (w) change_bits(w->index_files_to_delete, bit, value); break;
  }
}

int segment_count(FILE_REF_T ref, int i) {
  FCB_T* f = index_block(ref, i);
  return f ? index_segment_count(f, i) : 0;
}

// `c` counts from 1, while index_segment_field counts from 0. A file or index that cannot be found
// gives {0, 0}, but a segment number out of range ends the program.
FILE_REF_T hfieldGetIndexSegment(FILE_REF_T ref, int i, int c) {
  FCB_T* f = index_block(ref, i);
  if (!f) return {};
  if (c < 1 || c > index_segment_count(f, i)) {
    char line[64];
    std::snprintf(line, sizeof line, "ERROR:  hfieldGetIndexSegment(), iSegment = %d\n", c);
    work_model_stop(line);
  }
  return file_ref(ref.file, index_segment_field(f, i, c - 1));
}

int key_length(FILE_REF_T ref, int i) {
  FCB_T* f = index_block(ref, i);
  if (!f) return 0;
  int total = 0;
  for (int c = 0; c < index_segment_count(f, i); ++c) {
    int m = index_segment_field(f, i, c);
    // A segment on field 0 takes 3 bytes, another its field's length byte: field 0 followed by a
    // 15-byte field makes a key of 18. A field number above the field count adds nothing.
    if (m == 0) total += 3;
    else if (m <= fcb_nf(f)) total += field_def(f, m)[3];
  }
  return total;
}

int field_in_index(FILE_REF_T ref, int i) {
  FCB_T* f = index_block(ref, i);
  if (!f || !f->field_index_map || ref.item > fcb_nf(f)) return 0;
  return (f->field_index_map[ref.item] >> (i - 1)) & 1;
}

int index_levels(int k, uint32_t r) {
  if (k <= 0) return 0;
  // The divisor is half the number of keys that fit in 1020 bytes. With k = 20 it is 25, so a
  // capacity of 10000 goes to 400 and then 16, which gives 3 levels. Keys longer than 510 bytes
  // make it 0 and the result 0.
  int c = 1020 / k / 2;
  if (c <= 0) return 0;
  // Dividing by 1 would never shrink `r` and the loop would not end; this happens for keys of 256
  // to 510 bytes.
  if (c == 1) c = 2;
  int levels = 1;
  while (r >= uint32_t(c)) {
    r /= uint32_t(c);
    ++levels;
  }
  return levels;
}

}  // namespace qx
