// The common main of the ZEP tools.
#include "zeptools/zepmain.h"

#include "platform/plat.h"
#include "platform/zepcon.h"

namespace qx::zep {

int run_zep_tool(int argc, char** argv, int (*run)(int argc, char** argv)) {
  plat::ensure_standard_descriptors();
  con_open();
  int rc = run(argc, argv);
  con_close();
  return rc;
}

}  // namespace qx::zep
