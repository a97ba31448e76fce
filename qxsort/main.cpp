// The QXSORT executable.
#include "platform/plat.h"
#include "qxsort/qxsort.h"

// Ensures the standard descriptors first, then runs qxsort_main, which ends the process itself.
int main(int argc, char** argv) {
  qx::plat::ensure_standard_descriptors();
  return qx::qxsort_main(argc, argv);
}
