// A small program with its own overlay-area marker (4096 paragraphs) that reads only the
// overlay word: it carries no stack-size marker.
#include <cstdio>

#include "platform/patchmark.h"

QX_DEFINE_OVRBUFFER(4096)

int main() {
  std::printf("%u\n", unsigned(qx::plat::ovrbuffer_word()));
  return 0;
}
