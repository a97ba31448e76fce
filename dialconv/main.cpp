// DIALCONV, the fax phone-book converter: the program's entry point.
#include <cstdio>

#include "dialconv/dialconv.h"
#include "platform/plat.h"

int main(int argc, char** argv) {
  qx::plat::ensure_standard_descriptors();
  qx::plat::ignore_file_size_signal();  // a full file is a write error with its exit code
  int code = qx::dc::dialconv_main(argc, argv);
  std::fflush(stdout);
  return code;
}
