// QXRUN's main: memory options, the run time's own path and the joined arguments, the start-up,
// the run loop over the programs, and the end of the run with its exit code.
#include <algorithm>
#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/isam/filetab.h"
#include "lib/isam/lock.h"
#include "lib/memopts.h"
#include "platform/exits.h"
#include "platform/patchmark.h"
#include "platform/plat.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/runloop.h"
#include "runtime/start.h"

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
  if (qx::plat::executable_path(&qx::run_time_path) < 0 && argc > 0 && argv[0])
    qx::run_time_path = argv[0];
  qx::join_arguments(argc, argv);
  std::memcpy(qx::joined_arguments, qx::command_line, qx::COMMAND_LINE_SIZE);
  qx::install_expression_hooks();
  qx::install_database_commands();
  qx::runtime_start();
  qx::program_run_loop();
  // The run loop ends only with the exit value -1: the leave state, the shut-down, exit 223.
  if (qx::intvar[qx::IV_EXIT_VALUE] == -1) qx::fatal_exit();
  qx::exit_program_keep_screen();
}
