// Reading a graphics kernel file through the file seam: the search rule, the header and block
// checks, the blocks, and handing the object to the link table; then the entry's start.
#include "platform/krnload.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/doserr.h"
#include "platform/files.h"
#include "platform/plat.h"

namespace qx::plat {

namespace {

// Loads a kernel in two steps, with one release that undoes both. kernel_read resolves the name,
// opens the file and lets read_kernel fill the caller's GK_KERNEL_T; kernel_start may follow only
// after that succeeded, since it needs the linked entry and the data block. The file seam reports
// failures as negative errno values, which are turned here into positive loader results. Whatever
// a failed read has already stored is given back by kernel_release.
int file_error(int64_t rc) { return KERNEL_FILE_ERROR + dos_error_for_errno(int(-rc), 0); }

bool has_directory(const char* name) { return std::strpbrk(name, "/\\:") != nullptr; }

// Index 1 is read only after a letter at 0, and index 2 only after the colon, so short names stay
// in bounds. OR with 0x20 folds case. "C:X.KRN" has no slash after the colon and so is not
// absolute.
bool is_absolute(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  return ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':' &&
         (name[2] == '/' || name[2] == '\\');
}

// aligned_alloc wants a size that is a multiple of the alignment: 3710 bytes become 3725 / 16 * 16
// = 3712. The padding is zeroed too.
uint8_t* alloc_block(size_t size) {
  size_t rounded = (size + 15) / 16 * 16;
  void* p = std::aligned_alloc(16, rounded);
  if (p) std::memset(p, 0, rounded);
  return static_cast<uint8_t*>(p);
}

// Reads exactly n bytes at offset: 0, a loader result for a failed read, 16 for a short one.
int read_exact(int handle, void* buffer, size_t n, int64_t offset) {
  size_t done = 0;
  while (done < n) {
    // One call may deliver less than asked, so the loop advances both buffer and offset until n
    // bytes are in.
    int64_t got = file_ops().read_at(handle, static_cast<uint8_t*>(buffer) + done, n - done,
                                     offset + int64_t(done));
    if (got < 0) return file_error(got);
    if (got == 0) return KERNEL_NOT_A_KERNEL;
    done += size_t(got);
  }
  return 0;
}

// Early returns leave blocks in k on purpose; kernel_read releases them.
int read_kernel(int handle, GK_KERNEL_T* k) {
  if (int rc = read_exact(handle, k->header_bytes, KRN_HEADER_SIZE, 0)) return rc;
  if (!check_kernel_header(k->header_bytes, KRN_HEADER_SIZE, &k->header))
    return KERNEL_NOT_A_KERNEL;
  k->code = alloc_block(k->header.code_size);
  if (!k->code) return KERNEL_NO_MEMORY;
  if (int rc = read_exact(handle, k->code, k->header.code_size, KRN_HEADER_SIZE)) return rc;
  k->data = alloc_block(k->header.data_size);
  if (!k->data) return KERNEL_NO_MEMORY;
  if (int rc = read_exact(handle, k->data, k->header.data_size,
                          int64_t(KRN_HEADER_SIZE) + k->header.code_size))
    return rc;
  int64_t size = file_ops().size(handle);
  if (size < 0) return file_error(size);
  int64_t at = int64_t(kernel_object_offset(k->header));
  // The difference is signed, so a file that ends before the object's offset gives a negative size
  // and is refused here, before the cast to size_t.
  if (size - at < int64_t(KRN_MIN_OBJECT_SIZE) || size - at > int64_t(KRN_MAX_OBJECT_SIZE))
    return KERNEL_NOT_A_KERNEL;
  size_t n = size_t(size - at);
  uint8_t* object = static_cast<uint8_t*>(std::malloc(n));
  if (!object) return KERNEL_NO_MEMORY;
  int rc = read_exact(handle, object, n, at);
  if (rc == 0 && !check_kernel_object(object, n)) rc = KERNEL_NOT_A_KERNEL;
  // Linking comes last, once the object has passed its check. The buffer is freed right after, so
  // a link function must not keep a pointer into it.
  if (rc == 0 && kernel_link_ops().link(object, n, k->path.c_str(), &k->object, &k->entry) != 0)
    rc = KERNEL_NOT_A_KERNEL;
  std::free(object);
  return rc;
}

}  // namespace

int kernel_file_path(const char* name, std::string* path) {
  if (!name || !name[0]) return -ENOENT;
  std::string candidate;
  if (!has_directory(name)) {
    if (int rc = executable_directory(&candidate); rc < 0) return rc;
    candidate += "/";
    candidate += name;
  } else if (is_absolute(name)) {
    candidate = name;
  } else {
    return -EACCES;  // neither beside the run time nor absolute: never the current directory
  }
  return file_ops().resolve(candidate.c_str(), path);
}

int kernel_read(const char* name, GK_KERNEL_T* k) {
  kernel_release(k);
  std::string path;
  if (int rc = kernel_file_path(name, &path); rc < 0) return file_error(rc);
  k->path = path;
  int handle = file_ops().open(path.c_str(), OPEN_READ, nullptr);
  if (handle < 0) {
    kernel_release(k);
    return file_error(handle);
  }
  int rc = read_kernel(handle, k);
  // The file is closed on success as well, as blocks and object are in memory by then.
  file_ops().close(handle);
  if (rc != 0) kernel_release(k);
  return rc;
}

int kernel_start(GK_KERNEL_T* k, uint8_t* control, const uint16_t* required, size_t n) {
  k->services = kernel_services();
  // This points into k->path, and the entry receives the addresses of services and table inside k,
  // so k must stay in place and its path unchanged while the kernel uses them.
  k->services.kernel_path = k->path.c_str();
  k->table = GK_TABLE_T{};
  if (!k->entry || k->entry(control, k->data, k->header.data_size, &k->services, &k->table) != 0)
    return KERNEL_NOT_A_KERNEL;
  // Set before the table is checked: a kernel that lacks a function still counts as started,
  // because its entry has run.
  k->started = true;
  if (!k->table.picture) return KERNEL_NOT_A_KERNEL;
  for (size_t i = 0; i < n; ++i)
    if (required[i] >= GK_FUNCTIONS || !k->table.functions[required[i]]) return KERNEL_NOT_A_KERNEL;
  return 0;
}

// The object is unlinked before the blocks are freed, as its entry was given the data block.
// Resetting k afterwards makes a second release harmless.
void kernel_release(GK_KERNEL_T* k) {
  if (k->object) kernel_link_ops().unlink(k->object);
  std::free(k->code);
  std::free(k->data);
  *k = GK_KERNEL_T{};
}

}  // namespace qx::plat
