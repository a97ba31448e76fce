// QXRUN's main: the start-up of the database programs, then the end of the run.
#include <algorithm>

#include "lib/dmdsetup.h"
#include "platform/exits.h"
#include "platform/patchmark.h"
#include "platform/plat.h"

int main(int argc, char** argv) {
  qx::plat::ensure_standard_descriptors();
  // The stack word may have been patched with QXOVL; a value below 512 is raised to 512.
  qx::run_stack_size = std::max<uint32_t>(qx::plat::stack_size_word(), 512);
  qx::join_arguments(argc, argv);
  qx::runtime_startup();
  qx::finish_run();
  qx::plat::exit_process(qx::EXIT_OK);
}
