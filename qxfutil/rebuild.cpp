// Work files of the restructure and the emptying, and the block copy that puts a temporary
// file in place of an original on another directory or drive.
#include "qxfutil/rebuild.h"

#include <cstdio>
#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/memalloc.h"
#include "platform/files.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"

namespace qx {

// Creates, removes and copies the work files that take the place of originals, and manages the
// value buffer for field copies. put_in_place ties the pieces together: it removes the original,
// copies the temporary onto its name and deletes the temporary last, so a failed copy still leaves
// the new data under the temporary name. Files are opened either through the platform layer
// directly or as a DBFILE_T registered with the file pool. Failures are left as a pending error,
// and some also add a line to the exit-status window.
std::string with_extension(const std::string& name, const char* extension) {
  std::string t = name;
  size_t dot = t.find_last_of('.');
  size_t slash = t.find_last_of("/\\:");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) t.resize(dot);
  return t + extension;
}

bool work_file_exists(const std::string& name) {
  return plat::file_ops().kind(name.c_str()) == plat::KIND_REGULAR;
}

bool remove_work_file(const std::string& name) {
  if (work_file_exists(name)) plat::file_ops().unlink(name.c_str());
  return !work_file_exists(name);
}

bool put_in_place(const std::string& temp, const std::string& original, int progress_text,
                  int leftover_text, int failed_text, int error) {
  const plat::FILE_OPS_T& fo = plat::file_ops();
  int h = fo.open(temp.c_str(), plat::OPEN_READ_WRITE, nullptr);
  if (h >= 0) {
    // The original is deleted before the copy is made, so its permission bits are parked on the
    // temporary, from which copy_file lends them to the new file.
    fo.copy_mode(original.c_str(), h);
    fo.close(h);
  }
  bool ok = remove_work_file(original);
  if (ok) {
    restructure_progress(PROGRESS_START, 0, maint_text(progress_text));
    ok = copy_file(temp.c_str(), original.c_str(), temp.c_str()) == 0;
    // A temporary that cannot be deleted is reported but does not make the replacement fail, since
    // the original's name already holds the new data.
    if (ok && !remove_work_file(temp))
      maint_hooks.status_line(maint_format(leftover_text, "s", {FORMAT_ARG_T::of(temp.c_str())}));
  }
  if (!ok) {
    if (!error_pending()) set_error(error);
    maint_hooks.status_line(maint_format(failed_text, "ss", {FORMAT_ARG_T::of(temp.c_str()),
                                                             FORMAT_ARG_T::of(original.c_str())}));
  }
  return ok;
}

int create_work_file(DBFILE_T* f, const std::string& name) {
  if (!set_file_block_name(f, name.c_str())) return 255;
  int h = plat::file_ops().open(name.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_CREATE |
                                                  plat::OPEN_EXCLUSIVE | plat::OPEN_PRIVATE,
                                nullptr);
  if (h < 0) return 255;
  f->mode = plat::OPEN_READ_WRITE;  // a reopen by the pool must not create it again
  file_pool_register(f, h);
  f->opened = 1;
  return 0;
}

char* maint_valstr = nullptr;
size_t maint_valstr_size = 0;

int resize_value_buffer(size_t size) {
  // Remembered for the fallback: the old buffer is freed before the new one is requested, so its
  // contents are lost and its size must be allocated afresh if the request fails.
  const size_t old = maint_valstr_size;
  if (maint_valstr) tool_free(maint_valstr);
  maint_valstr = static_cast<char*>(tool_calloc(size + 1));
  if (maint_valstr) {
    maint_valstr_size = size;
    return error_pending() ? 1 : 0;
  }
  set_error(10);
  maint_valstr = static_cast<char*>(tool_calloc(old + 1));
  if (!maint_valstr) {
    char text[160];
    internal_check_text(text, sizeof text, "rebuild", 1104, "valstr");
    internal_error(text);
  }
  maint_valstr_size = old;
  return 1;
}

int check_restructure_path(const std::string& typed, std::string* dir) {
  std::string value = typed.empty() ? std::string(maint_text(8195)) : typed;
  if (value.size() > 1) {
    // The extension of the last component goes; the separator is added unless typed.
    const char last = typed.empty() ? '\\' : typed.back();
    // For example "work.d" becomes "work" plus a separator, while "work.d/" stays as typed because
    // its dot lies before the last separator.
    value = with_extension(value, "");
    if (last != '\\' && last != '/') value += maint_text(8239)[0] ? maint_text(8239) : "/";
  }
  std::string probe = value + maint_text(8241);
  const plat::FILE_OPS_T& fo = plat::file_ops();
  // The exclusive create also refuses the directory when a file of the probe's name is already
  // there, so an existing file is not deleted below.
  int h = fo.open(probe.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_EXCLUSIVE |
                                     plat::OPEN_PRIVATE, nullptr);
  if (h < 0) return 1;
  fo.close(h);
  fo.unlink(probe.c_str());
  *dir = value;
  return 0;
}

int copy_file(const char* source, const char* destination, const char* mode_from) {
  DBFILE_T src, dst;
  std::vector<uint8_t> block(COPY_BLOCK_SIZE);
  if (dbfile_open(&src, source)) {
    set_error(75);
    set_error_detail(source);
    return 1;
  }
  if (dbfile_create(&dst, destination)) {
    dbfile_close(&src);
    // Whatever error the create left is replaced, so the caller finds 4115 with the destination's
    // name.
    clear_error();
    set_error(4115);
    set_error_detail(destination);
    return 1;
  }
  if (mode_from) {
    int h = dbfile_handle(&dst);
    if (h >= 0) plat::file_ops().copy_mode(mode_from, h);
  }
  uint8_t status = 255;
  int64_t remaining = file_size(&src, &status);
  if (status) remaining = 0;
  restructure_progress(PROGRESS_TOTAL, long(remaining / int64_t(COPY_BLOCK_SIZE)));
  while (!error_pending() && remaining > 0) {
    restructure_progress(PROGRESS_STEP);
    size_t count = remaining >= int64_t(COPY_BLOCK_SIZE) ? COPY_BLOCK_SIZE : size_t(remaining);
    // A file of 10000 bytes is copied as 4096 bytes at 5904, 4096 at 1808 and 1808 at 0: three
    // steps against a total of 2. The first write already gives the destination its full length.
    uint32_t at = uint32_t(remaining - int64_t(count));
    int st = 255;
    if (dbfile_read_at(&src, block.data(), count, at, &st) != count || st) {
      set_error(4116);
      set_error_detail(source);
    } else if (dbfile_write_at(&dst, block.data(), count, at)) {
      set_error(4117);
      set_error_detail(destination);
    }
    remaining = at;
  }
  if (!error_pending()) restructure_progress(PROGRESS_DONE);
  // Remembered so that a failing close of the destination gives 4117 only when no earlier error
  // explains the failure.
  bool was = error_pending();
  dbfile_close(&src);
  if (dbfile_close(&dst) && !was) {
    set_error(4117);
    set_error_detail(destination);
  }
  return error_pending() ? 1 : 0;
}

}  // namespace qx
