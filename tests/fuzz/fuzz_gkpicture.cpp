// Fuzz target of picture files: any bytes loaded as a picture by the run time's loader with
// the framebuffer kernel expanding its rows (linked in here; the kernel file, its display
// driver and the picture live in an in-memory file system).
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "platform/krnload.h"
#include "runtime/graphimg.h"
#include "runtime/graphkrn.h"

extern "C" int gk_entry(uint8_t* control, uint8_t* data, size_t data_size,
                        const GK_SERVICES_T* services, GK_TABLE_T* table);

namespace {

int link_in_process(const uint8_t*, size_t, const char*, void** handle, GK_ENTRY* entry) {
  static int token;
  *handle = &token;
  *entry = gk_entry;
  return 0;
}
void unlink_in_process(void*) {}
const qx::plat::KERNEL_LINK_OPS_T in_process = {link_in_process, unlink_in_process};

// A kernel file around an object that only has to look like a shared object.
std::string kernel_file() {
  std::string f(14 + 16 + 3712, '\0');
  f[0] = 'G', f[1] = 'K';
  f[2] = char(310 & 0xFF), f[3] = char(310 >> 8);
  f[6] = 0x01, f[7] = char(0x89);
  f[10] = 16, f[12] = char(3712 & 0xFF), f[13] = char(3712 >> 8);
  std::string elf(64, '\0');
  elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[5] = 1, elf[16] = 3;
  return f + elf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    auto* f = new plat::FakeFiles;
    f->install();
    heap_init();
    register_standard_devices();
    file_pool_init();
    plat::set_kernel_link_ops(&in_process);
    f->put("/k/gk.krn", kernel_file());
    f->put("/k/small.dsp", "size 64 48\n");
    if (load_graphics_kernel_file("/k/gk.krn") != 0) __builtin_trap();
    graphics_kernel_fn133("/k/small.dsp");
    return f;
  }();
  fake->put("/k/p.pic", std::string(reinterpret_cast<const char*>(data), size));
  clear_error();
  int at = size ? data[0] % 80 - 8 : 0;
  load_graphics_image("/k/p.pic", at, at / 2, size > 1 ? data[1] % 9 : 1);
  clear_error();
  return 0;
}
