// The definition save after a restructure, and the header, record 0, .TAG and index writers
// that the restructure, the emptying and the header repair share.
#include "qxfutil/savehdr.h"

#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "qxfutil/defrept.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"
#include "qxfutil/rebuild.h"

namespace qx {

namespace {

// Reports only: no error is set here, so a caller that wants the failure to count sets its own
// error number afterwards.
void status_text(int text, const char* value) {
  maint_hooks.status_line(maint_format(text, "s", {FORMAT_ARG_T::of(value)}));
}
void status_number(int text, int value) {
  maint_hooks.status_line(maint_format(text, "d", {FORMAT_ARG_T::of(int64_t(value))}));
}

// The .DAT's name with its extension replaced.
std::string side_name(FCB_T* f, const char* extension) {
  // Accepts a null definition or one without a .DAT, because delete_side_file passes the block on
  // unchecked.
  return with_extension(f && f->dat ? f->dat->name : "", extension);
}

}  // namespace

RESTRUCTURE_FN restructure_entry = restructure_file;

int save_header_data(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  // A missing definition or .DAT counts as a failed write. Whatever error the write left is
  // cleared first, so that 78 is the one left pending.
  if (!f || !f->dat || write_header_to(f, f->dat)) {
    clear_error();
    status_text(16467, logical_name(ref));
    set_error(78);
    return 1;
  }
  return 0;
}

int save_header_copy(FILE_REF_T ref, const char* extension) {
  FCB_T* f = definition_block(ref);
  bool ok = f && f->dat;
  if (ok) {
    std::vector<uint8_t> image(FCB_IMAGE_SIZE);
    size_t size = encode_header_image(f, image.data());
    std::string name = side_name(f, extension);
    const plat::FILE_OPS_T& fo = plat::file_ops();
    // Only ".HDR" may replace an existing file. Any other extension is created exclusively, so a
    // leftover file of that name makes the save fail.
    bool temporary = std::string(extension) != ".HDR";
    unsigned flags = plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_TRUNCATE;
    if (temporary) flags = plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_EXCLUSIVE | plat::OPEN_PRIVATE;
    int h = fo.open(name.c_str(), flags, nullptr);
    // A short write fails too: the count returned must equal the encoded size, which may differ
    // from the buffer's.
    ok = h >= 0 && fo.write_at(h, image.data(), size, 0) == int64_t(size);
    if (h >= 0 && fo.close(h) != 0) ok = false;
    // Removes the incomplete copy, but only if this call opened it. When an exclusive create fails
    // because the name exists, that file stays.
    if (!ok && h >= 0) fo.unlink(name.c_str());
  }
  if (!ok) {
    clear_error();
    status_text(24601, logical_name(ref));
    set_error(4148);
    return 1;
  }
  return 0;
}

// The .DAT comes first and the copy is skipped if it fails. A failing copy returns 1 although the
// .DAT's header is already written.
int save_header(FILE_REF_T ref) {
  if (save_header_data(ref)) return 1;
  FCB_T* f = definition_block(ref);
  if (f && fcb_checksums_on(f)) return save_header_copy(ref, ".HDR");
  return 0;
}

int write_record_zero(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  bool ok = f && f->dat;
  if (ok) {
    // The zeros go directly behind the header: an uncompressed file with 128-byte records gets 128
    // of them, a compressed one gets 4.
    size_t count = fcb_compression(f) ? 4 : size_t(fcb_record_length(f));
    std::vector<uint8_t> zeros(count, 0);
    ok = dbfile_write_at(f->dat, zeros.data(), count, fcb_header_bytes(f)) == 0;
  }
  if (!ok) {
    clear_error();
    status_text(16468, logical_name(ref));
    set_error(78);
    return 1;
  }
  return 0;
}

bool delete_side_file(FILE_REF_T ref, const char* extension) {
  std::string name = side_name(definition_block(ref), extension);
  return delete_file(name.c_str()) != 0;
}

// The name comes from the root name, not from the .DAT's name as for the other side files.
int write_tag_file(FILE_REF_T ref) {
  std::string name = std::string(root_name(ref)) + ".TAG";
  CHANNEL_T tag;
  channel_reset(&tag);
  open_channel(&tag, name.c_str(), CHANNEL_OUTPUT);
  if (channel_status(&tag)) {
    close_channel(&tag);
    clear_error();
    set_error(8223);
    set_error_detail(name.c_str());
    return 1;
  }
  int nf = def_field_count(ref);
  for (int k = 1; k <= nf; ++k) channel_write_line(&tag, field_name(file_ref(ref.file, k)));
  // A failed write gives the same 8223 as a failed open. The status is read once for the whole
  // loop, before the channel is closed.
  bool bad = channel_status(&tag) != 0;
  close_channel(&tag);
  if (bad) {
    clear_error();
    set_error(8223);
    set_error_detail(name.c_str());
  }
  return bad ? 1 : 0;
}

int create_index_file(const char* name, int i, int key_length, uint32_t capacity, bool has_records) {
  for (;;) {
    if (index_create(name, key_length, int32_t(capacity)) > 0) {
      status_number(20482, i);
      if (has_records) status_number(20485, i);
      return 0;
    }
    int answer = maint_hooks.error_box(0, name, 1009);
    // Both answers return 1, so the caller tells them apart by the pending error: 8225 after 1009,
    // none after 1172.
    if (answer == 1009 || answer == 1172) {
      clear_error();
      status_number(20486, i);
      if (answer == 1009) set_error(8225);
      return 1;
    }
    // The failed attempt's error is dropped before the same creation is tried again.
    clear_error();
  }
}

int release_after_save(FILE_REF_T ref) {
  // Number and detail are copied out before the clear, and the release then starts with no error
  // pending. If the save left 78 and the release raises 72, the 72 is cleared and 78 is put back
  // with its detail.
  int kept = error_number();
  std::string detail = err_state.detail;
  if (kept) clear_error();
  release_definition(ref);
  if (kept) {
    clear_error();
    set_error(kept);
    set_error_detail(detail.c_str());
  }
  return error_pending() ? 1 : 0;
}

int save_definition(FILE_REF_T ref, bool in_place, const char* dir) {
  int n = ref.file;
  set_current_file(n);
  // Stopping here leaves the index marks and the status word as they were. A pending error stops
  // the save even when the restructure returned 0.
  if (restructure_entry(ref, in_place, dir) || error_pending()) return 1;
  // From here on the file is already restructured, so a failing .TAG, .FD or filelist.cfg is
  // reported and its error cleared, which keeps it out of the final result.
  if (write_tag_file(ref)) {
    clear_error();
    status_text(16469, logical_name(ref));
  }
  std::string fd = std::string(logical_name(ref)) + ".FD";
  if (write_fd_file(ref, fd.c_str())) {
    clear_error();
    status_text(16464, logical_name(ref));
  }
  set_current_file(n);
  if (FCB_T* f = definition_block(ref); f && f->dat) dbfile_flush(f->dat);
  for (int i = 1; i <= 15; ++i)
    for (int type : {IX_REBUILD, IX_CREATE, IX_DELETE}) SetIndexStatusBit(ref, i, 0, type, 0);
  DD_WORK_T* w = lpDDFiles[n];
  // Without a work record there are no names to write, and the entry is left as it is.
  if (w && write_filelist_entry(n, w->lpszRootName.c_str(), w->lpszDisplayName.c_str(),
                                w->lpszVornName.c_str())) {
    clear_error();
    status_text(16422, "filelist.cfg");
  }
  reset_status(n);
  return error_pending() ? 1 : 0;
}

}  // namespace qx
