// QXRUN's main: the start-up of the database programs, then the end of the run.
#include <algorithm>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/filetab.h"
#include "lib/isam/lock.h"
#include "lib/memopts.h"
#include "lib/seqdev.h"
#include "platform/exits.h"
#include "platform/patchmark.h"
#include "platform/plat.h"

namespace {

// The engine's part of the start-up.
const qx::ENGINE_HOOKS_T engine_hooks = {qx::multiuser_init, qx::filelist_open, qx::filelist_close,
                                         qx::file_table_clear};

}  // namespace

int main(int argc, char** argv) {
  qx::plat::ensure_standard_descriptors();
  qx::memory_startup();
  // The stack word may have been patched with QXOVL; a value below 512 is raised to 512.
  qx::run_stack_size = std::max<uint32_t>(qx::plat::stack_size_word(), 512);
  qx::set_engine_hooks(&engine_hooks);
  qx::join_arguments(argc, argv);
  qx::runtime_startup();
  qx::register_dbms_device();
  qx::register_dir_device();
  qx::finish_run();
  qx::plat::exit_process(qx::EXIT_OK);
}
