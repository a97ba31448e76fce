// The QXQUERY executable.
#include "platform/plat.h"
#include "qxquery/qmain.h"

// Prepares the standard descriptors first, then returns QueryToolMain's result as exit status.
int main(int argc, char** argv) {
  qx::plat::ensure_standard_descriptors();
  return qx::QueryToolMain(argc, argv);
}
