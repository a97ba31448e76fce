// QXRUN's main: the start-up of the database programs, then the end of the run.
#include "lib/dmdsetup.h"
#include "platform/exits.h"
#include "platform/plat.h"

int main(int argc, char** argv) {
  qx::plat::ensure_standard_descriptors();
  qx::join_arguments(argc, argv);
  qx::runtime_startup();
  qx::finish_run();
  qx::plat::exit_process(qx::EXIT_OK);
}
