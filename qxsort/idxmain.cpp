// The QXINDEX executable.
#include "platform/plat.h"
#include "qxsort/qxindex.h"

int main(int argc, char** argv) {
  // Must come first, before qxindex_main can open files or use the screen.
  qx::plat::ensure_standard_descriptors();
  return qx::qxindex_main(argc, argv);
}
