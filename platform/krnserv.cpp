// The services table lent to graphics kernels: the file seam (so that DOS names resolve as
// everywhere else in the system) and the printer pipe, behind plain C signatures.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/krnload.h"
#include "platform/printer.h"

namespace qx::plat {

namespace {

int service_resolve(const char* name, char* path, size_t size) {
  if (!name || !path || size == 0) return -EINVAL;
  std::string resolved;
  if (int rc = file_ops().resolve(name, &resolved); rc < 0) return rc;
  if (resolved.size() >= size) return -ENAMETOOLONG;
  std::memcpy(path, resolved.c_str(), resolved.size() + 1);
  return 0;
}

int service_open(const char* name, unsigned flags) {
  if (!name || !name[0]) return -ENOENT;
  const unsigned allowed = OPEN_READ_WRITE | OPEN_CREATE | OPEN_TRUNCATE;
  int read_only = 0;
  int h = file_ops().open(name, flags & allowed, &read_only);
  if (h >= 0 && read_only && (flags & OPEN_WRITE)) {
    file_ops().close(h);  // a kernel that asked to write must not get a reading handle
    return -EACCES;
  }
  return h;
}

int64_t service_read_at(int handle, void* buffer, size_t count, int64_t offset) {
  return file_ops().read_at(handle, buffer, count, offset);
}
int64_t service_write_at(int handle, const void* buffer, size_t count, int64_t offset) {
  return file_ops().write_at(handle, buffer, count, offset);
}
int64_t service_size(int handle) { return file_ops().size(handle); }
int service_close(int handle) { return file_ops().close(handle); }
int service_printer_open() { return printer_open(); }
int64_t service_printer_write(int handle, const void* bytes, size_t count) {
  return printer_write(handle, bytes, count);
}
int service_printer_close(int handle) { return printer_close(handle); }

}  // namespace

GK_SERVICES_T kernel_services() {
  GK_SERVICES_T s{};
  s.version = GK_SERVICES_VERSION;
  s.struct_size = sizeof s;
  s.kernel_path = "";
  s.resolve = service_resolve;
  s.open = service_open;
  s.read_at = service_read_at;
  s.write_at = service_write_at;
  s.file_size = service_size;
  s.close = service_close;
  s.printer_open = service_printer_open;
  s.printer_write = service_printer_write;
  s.printer_close = service_printer_close;
  return s;
}

}  // namespace qx::plat
