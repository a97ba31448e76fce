// The restructure of a file: its records copied from the old files, opened again as the
// scratch file 251, into the form its control block now describes (current header layout,
// new compression or custom table), in place or through work files that replace the old ones
// only when the copy is complete; any failure before that puts everything back.
#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "platform/files.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"
#include "qxfutil/rebuild.h"
#include "qxfutil/savehdr.h"
#include "qxfutil/wrthuff.h"
#include "qxsort/iload.h"

namespace qx {

namespace {

// The names and undo marks of one restructure.
struct RESTRUCTURE_T {
  FCB_T* f = nullptr;       // the new descriptor (file n)
  FCB_T* g = nullptr;       // the old descriptor (file 251)
  std::string t, h, u;      // the old .DAT, its header copy, its .VLD
  std::string tdat, thdr, tvld;
  uint8_t saved[3] = {};    // bytes 28, 29 and 163
  bool checksums_before = false;
  bool old_compressed = false;
  DBFILE_T* new_vld = nullptr;   // a created ".VL!"
  DBFILE_T* new_dat = nullptr;   // a created ".DA!"
  CODE_TABLE_T* new_table = nullptr;
  bool copied = false;
};

[[noreturn]] void rebuild_stop(int line, const char* pointer) {
  char text[160];
  internal_check_text(text, sizeof text, "rebuild", line, pointer);
  internal_error(text);
}


std::string file_part(const std::string& name) {
  size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Puts slot r of the new file on its deleted chain without reading what the slot held.
bool chain_slot(FCB_T* f, int32_t r) {
  bool reuse = fcb_byte(f, H_REUSE) != 0;
  int32_t head = int32_t(fcb_u32(f, H_DELETED_HEAD));
  uint32_t place = record_place(f, r);
  bool ok;
  if (fcb_compression(f)) {
    uint8_t slot[4];
    put_le32(slot, uint32_t(reuse ? -head : 0));
    ok = dbfile_write_at(f->dat, slot, 4, place) == 0;
  } else {
    std::vector<uint8_t> zeros(size_t(fcb_record_length(f)), 0);
    if (reuse && zeros.size() >= 3) put_le24(zeros.data(), uint32_t(head));
    ok = dbfile_write_at(f->dat, zeros.data(), zeros.size(), place) == 0;
  }
  if (!ok) {
    set_error(6);
    return false;
  }
  if (reuse) fcb_set_u32(f, H_DELETED_HEAD, uint32_t(r));
  return true;
}

// The longest field of file n in bytes, at least the value buffer's least size.
size_t longest_field(FILE_REF_T ref) {
  size_t longest = VALUE_BUFFER_MIN;
  int nf = def_field_count(ref);
  for (int k = 1; k <= nf; ++k) {
    int length = field_length_of(file_ref(ref.file, k));
    if (length > 0 && size_t(length) > longest) longest = size_t(length);
  }
  return longest;
}

// Closes file 251 without closing the file records it shares with file n.
void close_scratch(RESTRUCTURE_T* s) {
  if (!s->g) return;
  if (s->g->dat == s->f->dat) s->g->dat = nullptr;
  if (s->g->vld == s->f->vld) s->g->vld = nullptr;
  if (s->g->code_table == s->f->code_table) s->g->code_table = nullptr;
  bool was = error_pending();
  int kept = error_number();
  db_close(SCRATCH_FILE);
  if (!was) clear_error();
  else if (error_number() != kept) {
    clear_error();
    set_error(kept);
  }
  s->g = nullptr;
}

void close_record(DBFILE_T*& d) {
  if (!d) return;
  dbfile_close(d);
  delete d;
  d = nullptr;
}

// Step 5: the compression of the new file and its code table.
void prepare_compression(RESTRUCTURE_T* s, FILE_REF_T ref, bool in_place) {
  FCB_T* f = s->f;
  int c = fcb_compression(f);
  if (c == 0) {
    fcb_set_u32(f, H_CODE_TABLE_OFFSET, 0);
    if (f->code_table && f->code_table != standard_code_table_block()) delete f->code_table;
    f->code_table = nullptr;
    return;
  }
  if (in_place && s->old_compressed) {
    f->vld = s->g->vld;
  } else {
    fcb_set_u32(f, H_CODE_TABLE_OFFSET, 0);
    s->new_vld = new DBFILE_T;
    if (create_work_file(s->new_vld, s->tvld)) {
      delete s->new_vld;
      s->new_vld = nullptr;
      set_error(4114);
      set_error_detail(s->tvld.c_str());
      return;
    }
    f->vld = s->new_vld;
    VLD_HEADER_T header;
    header.value[0] = VLD_FIRST_CHUNK;
    if (!vld_write_header(f->vld, header)) return;
  }
  if (c == 3) {
    if (f->code_table == standard_code_table_block()) f->code_table = nullptr;
    if (!f->code_table) f->code_table = s->new_table = new CODE_TABLE_T{};
    bool new_table = fcb_compression(s->g) != 3 || test_status(ref, ST_NEW_TABLE) || !s->g->code_table;
    if (new_table) {
      if (!gather_compression_stats(f->code_table->bytes, SCRATCH_FILE, logical_name(ref))) return;
      set_current_file(ref.file);
    } else {
      std::memcpy(f->code_table->bytes, s->g->code_table->bytes, CODE_TABLE_SIZE);
    }
    store_compression_table(ref.file);
    return;
  }
  if (f->code_table && f->code_table != standard_code_table_block()) delete f->code_table;
  fcb_set_u32(f, H_CODE_TABLE_OFFSET, 0);
  f->code_table = c == 2 ? standard_code_table_block() : nullptr;
}

// Steps 9-10: every record of file 251 copied to file n at its number.
void copy_records(RESTRUCTURE_T* s, FILE_REF_T ref, bool ascending, int mode) {
  FCB_T* f = s->f;
  FCB_T* g = s->g;
  int n = ref.file;
  int32_t highest = int32_t(fcb_u32(f, H_HIGHEST));
  size_t L = size_t(definition_record_length(ref));
  if (L > size_t(fcb_record_length(f))) L = size_t(fcb_record_length(f));
  if (L > size_t(fcb_record_length(g))) L = size_t(fcb_record_length(g));
  restructure_progress(PROGRESS_START, 0, maint_format(20540, "s", {FORMAT_ARG_T::of(logical_name(ref))}).c_str());
  restructure_progress(PROGRESS_TOTAL, highest);
  std::memset(f->record, 0, size_t(fcb_record_length(f)));
  clear_record_buffer(g);
  for (int32_t k = 0; k < highest && !error_pending(); ++k) {
    int32_t r = ascending ? k + 1 : highest - k;
    set_current_file(SCRATCH_FILE);
    fcb_set_current_record(g, r);
    bool live = read_record(g) && record_status_of(g) > RS_CHANGED;
    if (error_pending()) break;
    set_current_file(n);
    if (live) {
      clear_record_buffer(f);
      fcb_set_current_record(f, r);
      std::memcpy(f->record, g->record, L);
      fcb_set_byte(f, H_KEYS_DUE, 1);
      fcb_set_byte(f, H_CHANGED, 1);
      write_record(f, mode);
      fcb_set_byte(f, H_ACTIVE, 0);
    } else {
      if (chain_slot(f, r)) write_dynamic_header(f);
      fcb_set_current_record(f, 0);
      fcb_set_byte(f, H_CHANGED, 1);
      unlock_all_files();
    }
    restructure_progress(PROGRESS_STEP);
  }
  if (!error_pending()) s->copied = true;
}

// Steps 12-14: the work files put in place of the old ones.
void replace_files(RESTRUCTURE_T* s, bool checksums) {
  FCB_T* f = s->f;
  if (fcb_compression(f)) {
    if (s->new_vld) {
      dbfile_close(s->new_vld);
      f->vld = nullptr;
      put_in_place(s->tvld, s->u, 16433, 16407, 16401, 4117);
      delete s->new_vld;
      s->new_vld = nullptr;
    }
    // In place the old store's record, left open when file 251 was closed, serves on.
    if (!error_pending() && !f->vld) {
      f->vld = new DBFILE_T;
      if (dbfile_open(f->vld, s->u.c_str())) set_error(85);
    }
  }
  if (s->new_dat && !error_pending()) {
    dbfile_close(s->new_dat);
    f->dat = nullptr;
    put_in_place(s->tdat, s->t, 16432, 16406, 16400, 4117);
    delete s->new_dat;
    s->new_dat = nullptr;
    f->dat = new DBFILE_T;
    if (dbfile_open(f->dat, s->t.c_str()) && !error_pending()) set_error(75);
    if (checksums && !error_pending()) put_in_place(s->thdr, s->h, 24602, 24603, 24604, 4148);
  }
}

// Step 15's undo: the old files as they were, open again as file n's.
void undo(RESTRUCTURE_T* s) {
  FCB_T* f = s->f;
  int kept = error_number();
  std::string detail = err_state.detail;
  clear_error();
  f->image[H_LAYOUT_MARK] = s->saved[0];
  f->image[H_LAYOUT] = s->saved[1];
  f->image[H_HEADER_BLOCKS] = s->saved[2];
  if (s->new_dat) {
    if (f->dat == s->new_dat) f->dat = nullptr;
    close_record(s->new_dat);
    if (!s->copied) remove_work_file(s->tdat);
  }
  if (s->new_vld) {
    if (f->vld == s->new_vld) f->vld = nullptr;
    close_record(s->new_vld);
    if (!s->copied) remove_work_file(s->tvld);
  }
  if (!s->copied && work_file_exists(s->thdr) && s->thdr != s->h) {
    // A header copy of this run that was not put in place.
    remove_work_file(s->thdr);
  }
  close_scratch(s);
  if (s->new_table) {
    if (f->code_table == s->new_table) f->code_table = nullptr;
    delete s->new_table;
    s->new_table = nullptr;
  }
  if (f->dat && !dbfile_is_open(f->dat)) close_record(f->dat);
  if (!f->dat) {
    f->dat = new DBFILE_T;
    if (dbfile_open(f->dat, s->t.c_str())) rebuild_stop(1013, "rdDes->thefile");
  }
  if (s->old_compressed && !f->vld) {
    f->vld = new DBFILE_T;
    if (dbfile_open(f->vld, s->u.c_str())) rebuild_stop(1020, "rdDes->vl_file");
  }
  clear_error();
  set_error(kept);
  set_error_detail(detail.c_str());
}

}  // namespace

int restructure_file(FILE_REF_T ref, bool in_place, const char* dir) {
  int n = ref.file;
  RESTRUCTURE_T s;
  s.f = definition_block(ref);
  if (!s.f || !s.f->dat) {
    set_error(72);
    return 1;
  }
  FCB_T* f = s.f;
  set_current_file(n);
  // Step 2: the copy's memory besides the buffers it allocates.
  if (tool_mem_available() < uint32_t(fcb_record_length(f)) + RESTRUCTURE_MEMORY) {
    set_error(10);
    return 1;
  }
  s.saved[0] = f->image[H_LAYOUT_MARK];
  s.saved[1] = f->image[H_LAYOUT];
  s.saved[2] = f->image[H_HEADER_BLOCKS];
  s.checksums_before = test_status(ref, ST_CHECKSUMS);
  s.t = f->dat->name;
  s.h = with_extension(s.t, ".HDR");
  s.u = f->vld ? std::string(f->vld->name) : with_extension(s.t, ".VLD");
  std::string place = dir && *dir && !in_place ? std::string(dir) : std::string();
  auto temp = [&](const std::string& name, const char* ext) {
    return place.empty() ? with_extension(name, ext) : place + with_extension(file_part(name), ext);
  };
  s.tdat = temp(s.t, ".DA!");
  s.thdr = temp(s.h, ".HD!");
  s.tvld = temp(s.u, ".VL!");
  // Step 3: the old files closed under n and opened again as 251.
  close_record(f->dat);
  close_record(f->vld);
  if (open_file_by_path(SCRATCH_FILE, root_name(ref)) || !(s.g = open_file_block(SCRATCH_FILE))) {
    undo(&s);
    return 1;
  }
  if (resize_value_buffer(longest_field(ref))) {
    undo(&s);
    resize_value_buffer(VALUE_BUFFER_MIN);
    restructure_progress(PROGRESS_CLOSE);
    return 1;
  }
  s.g->image[H_MODE] = MODE_NO_WRITE_ACCESS;
  s.old_compressed = fcb_compression(s.g) != 0;
  set_current_file(n);
  prepare_compression(&s, ref, in_place);
  bool compressed = fcb_compression(f) != 0;
  bool new_data_file = !in_place || (compressed && !s.old_compressed);
  if (!error_pending()) {
    if (new_data_file) {
      s.new_dat = new DBFILE_T;
      if (create_work_file(s.new_dat, s.tdat)) {
        delete s.new_dat;
        s.new_dat = nullptr;
        set_error(4115);
        set_error_detail(s.tdat.c_str());
      } else {
        f->dat = s.new_dat;
      }
    } else {
      f->dat = s.g->dat;
    }
  }
  if (!error_pending()) {
    // Step 7: an older header is shorter, so its records move up: copied from the top.
    bool ascending = (s.saved[2] == HDR_NEW_BLOCKS && !s.old_compressed) || compressed;
    fcb_set_u32(f, H_DELETED_HEAD, 0);
    f->image[H_LAYOUT_MARK] = LAYOUT_MARK;
    f->image[H_LAYOUT] = LAYOUT_CURRENT;
    f->image[H_HEADER_BLOCKS] = HDR_NEW_BLOCKS;
    if (write_dynamic_header(f)) {
      clear_error();
      set_error(4115);
      set_error_detail(s.tdat.c_str());
    }
    int mode = (!compressed || (s.old_compressed && in_place)) ? 0 : -1;
    if (!error_pending()) copy_records(&s, ref, ascending, mode);
  }
  if (s.copied) {
    restructure_progress(PROGRESS_DONE);
    if (s.old_compressed && !compressed) {
      close_record(s.g->vld);
      s.g->image[H_COMPRESSION] = 0;
      fcb_set_u32(s.g, H_CODE_TABLE_OFFSET, 0);
      if (!remove_work_file(s.u)) {
        set_error(8270);
        set_error_detail(s.u.c_str());
      }
    }
    bool checksums = fcb_checksums_on(f);
    if (!error_pending() && !save_header_data(ref) && !write_record_zero(ref) && checksums)
      save_header_copy(ref, new_data_file ? ".HD!" : ".HDR");
    if (!error_pending()) {
      close_scratch(&s);
      replace_files(&s, checksums);
    }
  }
  // Step 15: the value buffer back to its least size, keeping the run's own error.
  {
    bool was = error_pending();
    int kept = error_number();
    std::string detail = err_state.detail;
    clear_error();
    resize_value_buffer(VALUE_BUFFER_MIN);
    if (was) {
      clear_error();
      set_error(kept);
      set_error_detail(detail.c_str());
    } else {
      clear_error();
    }
  }
  if (error_pending()) {
    undo(&s);
  } else if (DD_WORK_T* w = lpDDFiles[n]) {
    for (int k = 0; k < 256; ++k) w->field_map[k] = uint16_t(k);
  }
  restructure_progress(PROGRESS_CLOSE);
  return error_pending() ? 1 : 0;
}

}  // namespace qx
