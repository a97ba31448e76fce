// The graphics kernel loader: finds a kernel file by the kernel search rule, reads and checks
// it through the file seam, keeps its code and data blocks, and links its object (a sealed
// in-memory copy, opened by the dynamic linker) so that its entry can fill the function
// table. Results are the loader's codes: 8 no memory, 10 + the DOS error of a failed open or
// read, 16 not a kernel (also an object that cannot be linked or lacks a function).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gkabi.h"
#include "platform/krnfile.h"

namespace qx::plat {

enum KERNEL_RESULT {
  KERNEL_UNLOADED = 0,
  KERNEL_BUSY = 2,         // unload refused: the control block's busy word is set
  KERNEL_WRONG_STATE = 3,  // load while loaded, unload while none is loaded
  KERNEL_NO_MEMORY = 8,
  KERNEL_FILE_ERROR = 10,  // + the DOS error code
  KERNEL_NOT_A_KERNEL = 16,
  KERNEL_NONE_LOADED = 180,
};

// The Linux path of kernel file `name`: a name without a directory is looked for in the
// running executable's directory (never the current directory or the search path); an
// absolute name (also with a DOS drive) stands as it is; a relative name with a directory is
// refused with -EACCES. 0 or -errno.
int kernel_file_path(const char* name, std::string* path);

// How a kernel object becomes callable. The Linux table copies the object into a sealed
// memory file and opens it with the dynamic linker; tests install one that hands out a
// kernel linked into the test.
struct KERNEL_LINK_OPS_T {
  // Links `object` (n bytes, checked as an ELF object), named `name` for diagnostics: 0 with
  // *handle and *entry set, or -1 when it cannot be linked or exports no entry.
  int (*link)(const uint8_t* object, size_t n, const char* name, void** handle, GK_ENTRY* entry);
  // Gives a linked object back.
  void (*unlink)(void* handle);
};
const KERNEL_LINK_OPS_T& kernel_link_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_kernel_link_ops(const KERNEL_LINK_OPS_T* ops);

// A kernel in memory.
struct GK_KERNEL_T {
  KRN_HEADER_T header;
  uint8_t header_bytes[KRN_HEADER_SIZE] = {};
  uint8_t* code = nullptr;   // 16-byte aligned, header.code_size bytes (a paragraph multiple)
  uint8_t* data = nullptr;   // 16-byte aligned, header.data_size bytes (a paragraph multiple)
  void* object = nullptr;    // the linked object
  GK_ENTRY entry = nullptr;
  GK_TABLE_T table{};
  GK_SERVICES_T services{};
  std::string path;          // the kernel file's Linux path
  bool started = false;
};

// Reads kernel file `name` (kernel_file_path) into `k`: header, code and data blocks, the
// linked object. 0, or a loader result (8, 10 + DOS error, 16) with nothing kept.
// REQUIRES: `k` holds no kernel.
int kernel_read(const char* name, GK_KERNEL_T* k);

// Calls the kernel's entry with the control block and the data block, then checks that each
// of the `n` function numbers in `required` has a function. 0, or 16 (the entry failed or a
// function is missing; the kernel is not released).
int kernel_start(GK_KERNEL_T* k, uint8_t* control, const uint16_t* required, size_t n);

// Gives everything of `k` back (object, blocks) and empties it.
void kernel_release(GK_KERNEL_T* k);

// The services table that kernels get (kernel_path empty: set per kernel by kernel_start).
GK_SERVICES_T kernel_services();

}  // namespace qx::plat
