// Linking a kernel object on Linux: the object is copied into a sealed memory file (so that
// nothing can change it between the check and the link) and opened by the dynamic linker.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/krnload.h"

namespace qx::plat {

namespace {

struct LINKED_T {
  void* handle;
  int fd;
  char path[40];
};
std::vector<LINKED_T> linked;

int linux_link(const uint8_t* object, size_t n, const char* name, void** handle, GK_ENTRY* entry) {
  int fd = memfd_create(name && name[0] ? name : "graphics-kernel", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(fd, object + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      close(fd);
      return -1;
    }
    done += size_t(w);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  LINKED_T l{nullptr, fd, {}};
  std::snprintf(l.path, sizeof l.path, "/proc/self/fd/%d", fd);
  l.handle = dlopen(l.path, RTLD_NOW | RTLD_LOCAL);
  if (!l.handle) {
    close(fd);
    return -1;
  }
  void* sym = dlsym(l.handle, GK_ENTRY_SYMBOL);
  if (!sym) {
    dlclose(l.handle);
    close(fd);
    return -1;
  }
  linked.push_back(l);
  *handle = l.handle;
  *entry = reinterpret_cast<GK_ENTRY>(sym);
  return 0;
}

void linux_unlink(void* handle) {
  for (size_t i = 0; i < linked.size(); ++i) {
    if (linked[i].handle != handle) continue;
    LINKED_T l = linked[i];
    linked.erase(linked.begin() + long(i));
    dlclose(l.handle);
    // The dynamic linker knows an object by its path: while it stays resident the memory
    // file keeps its number, so that no later kernel is mistaken for it.
    if (void* still = dlopen(l.path, RTLD_NOW | RTLD_NOLOAD))
      dlclose(still);
    else
      close(l.fd);
    return;
  }
}

const KERNEL_LINK_OPS_T linux_link_ops = {linux_link, linux_unlink};
const KERNEL_LINK_OPS_T* current_link_ops = &linux_link_ops;

}  // namespace

const KERNEL_LINK_OPS_T& kernel_link_ops() { return *current_link_ops; }
void set_kernel_link_ops(const KERNEL_LINK_OPS_T* ops) {
  current_link_ops = ops ? ops : &linux_link_ops;
}

}  // namespace qx::plat
