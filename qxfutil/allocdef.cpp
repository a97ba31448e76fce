// A definition made in memory rather than read from a file: a zeroed work record and a
// zeroed control block of the current layout installed in the engine's file table.
#include <cstdio>

#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/memalloc.h"
#include "qxfutil/ddwork.h"

namespace qx {

namespace {
constexpr uint32_t DEFINITION_MEMORY = 4119;  // the work record and the control block
}

int allocate_definition(int n) {
  if (error_pending()) return 1;
  if (n < 1 || n > MAX_FILES) {
    set_error(8194);
    return 1;
  }
  if (mem_available() < DEFINITION_MEMORY) {
    set_error(10);
    return 1;
  }
  drop_work_record(n);
  lpDDFiles[n] = new DD_WORK_T{};
  dd_status[n] = 0x45;  // the change group's bit 0 mark, made in memory, loaded
  FCB_T* f = install_file_block(n);
  select_file(n);
  f->image[H_BYTE_ORDER] = 1;
  f->image[H_HEADER_BLOCKS] = HDR_NEW_BLOCKS;
  f->image[H_LAYOUT_MARK] = LAYOUT_MARK;
  f->image[H_LAYOUT] = LAYOUT_CURRENT;
  f->image[H_MODE] = MODE_NO_WRITE_ACCESS;
  return error_pending() ? 1 : 0;
}

}  // namespace qx
