// The values of a definition and of its fields, read from the control block that is the
// file's definition record, and the record length the fields add up to.
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "qxfutil/ddwork.h"

namespace qx {

namespace {

// The block is handed out even when the field number is refused, so callers can tell field 0 of an
// open file from a file that is not open.
const uint8_t* field_definition(FILE_REF_T ref, FCB_T** out) {
  FCB_T* f = definition_block(ref);
  *out = f;
  if (!f || ref.item < 1 || ref.item > fcb_nf(f)) return nullptr;
  return field_def(f, ref.item);
}

}  // namespace

// Besides finding the block, this makes the file the current one; every reader below has that side
// effect. A file whose block is not found leaves the current file unchanged.
FCB_T* definition_block(FILE_REF_T ref) {
  if (ref.file < 1) {
    set_error(8194);
    show_error();
    return nullptr;
  }
  FCB_T* f = open_file_block(ref.file);
  if (f) set_current_file(ref.file);
  return f;
}

int def_field_count(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? fcb_nf(f) : 0;
}
uint32_t def_max_records(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? fcb_u32(f, H_MAX_RECORDS) : 0;
}
uint32_t def_records_in_use(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? fcb_u32(f, H_IN_USE) : 0;
}
int def_record_length(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? fcb_record_length(f) : 0;
}
int def_reuse_deleted(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? f->image[H_REUSE] : 0;
}
int def_reread(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? f->image[H_REREAD] : 0;
}
int def_compression(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? fcb_compression(f) : 0;
}
int def_checksums(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f && fcb_checksums_on(f) ? 1 : 0;
}
int def_format(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f ? f->image[H_LAYOUT] : 0;
}
void set_def_format(FILE_REF_T ref, int value) {
  // Changes the byte in the memory image only, cut to 8 bits; it reaches the disk when the
  // definition is saved.
  if (FCB_T* f = definition_block(ref)) f->image[H_LAYOUT] = uint8_t(value);
}
std::string def_dat_path(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  return f && f->dat && f->dat->opened ? std::string(f->dat->name) : std::string();
}

int field_offset(FILE_REF_T ref) {
  FCB_T* f;
  const uint8_t* d = field_definition(ref, &f);
  return d ? get_le16(d) : 0;
}

int field_type_of(FILE_REF_T ref) {
  FCB_T* f;
  const uint8_t* d = field_definition(ref, &f);
  // Field 0 has no definition bytes; it is answered as type FT_N here and as 4 bytes long in
  // field_length_of.
  if (ref.item == 0 && f) return FT_N;
  return d ? d[4] : -1;
}

int field_decimals_of(FILE_REF_T ref) {
  FCB_T* f;
  const uint8_t* d = field_definition(ref, &f);
  // The low four bits count decimals in pairs: a stored 2 means 4 decimals.
  return d ? 2 * (d[2] & 0x0F) : 0;
}

int field_length_of(FILE_REF_T ref) {
  FCB_T* f;
  const uint8_t* d = field_definition(ref, &f);
  if (!d) return ref.item == 0 && f ? 4 : 0;
  // These two types store their length in units of 16, with the low four bits of byte 2 as the
  // high part: 1 and 0x20 give 4096 + 512 = 4608. Other types use byte 3 alone, at most 255.
  if (d[4] == FT_T || d[4] == FT_B) return ((d[2] & 0x0F) << 12) | (d[3] << 4);
  return d[3];
}

FILE_REF_T related_field(FILE_REF_T ref) {
  FCB_T* f;
  const uint8_t* d = field_definition(ref, &f);
  if (!d || d[5] == 0) return {};
  return file_ref(d[5], d[6]);
}

// Returns 0 for no relation, 2 when the related file is not open or not loaded, 1 when it has too
// few fields for the related number, and 3 when the field is there.
int relation_state(FILE_REF_T ref) {
  FILE_REF_T r = related_field(ref);
  if (r.file == 0) return 0;
  FCB_T* g = open_file_block(r.file);
  if (!g || !(dd_status[r.file] & (1u << ST_LOADED))) return 2;
  if (fcb_nf(g) < r.item) return 1;
  return 3;
}

int main_index_of(FILE_REF_T ref) {
  // With an error already pending nothing is read, and -1 keeps that apart from 0, no main index.
  if (error_pending()) return -1;
  FCB_T* f;
  const uint8_t* d = field_definition(ref, &f);
  if (!d) return 0;
  int i = d[2] >> 4;
  if (i < 1 || i > 15 || !f->field_index_map) return 0;
  // The stored number counts only while that index really contains the field; otherwise the result
  // is 0.
  return (f->field_index_map[ref.item] & (1u << (i - 1))) ? i : 0;
}

FILE_REF_T make_field_reference(FILE_REF_T ref, int k) {
  if (ref.file != 0 || k != 0) {
    FCB_T* f = ref.file ? open_file_block(ref.file) : nullptr;
    bool loaded = f && (dd_status[ref.file] & (1u << ST_LOADED));
    // The field count is known only for a loaded file; before that any number up to 255 passes.
    // The test must come before file_ref, which cuts to a byte and would turn 256 into 0.
    int top = loaded ? fcb_nf(f) : 255;
    if (k < 0 || k > top) {
      set_error(77);
      return file_ref(ref.file, 0);
    }
  }
  return file_ref(ref.file, k);
}

int definition_record_length(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  if (!f) return 0;
  int total = 0;
  // Fields of type FT_O add nothing to the length. The report prints this sum beside the record
  // length stored in the definition.
  for (int m = 1; m <= fcb_nf(f); ++m)
    if (field_type(f, m) != FT_O) total += field_length_of(file_ref(ref.file, m));
  return total;
}

}  // namespace qx
