// A small program that carries the size markers and prints the words it reads from them:
// the stack word, a blank and the overlay word.
#include <cstdio>

#include "platform/patchmark.h"

int main() {
  std::printf("%u %u\n", unsigned(qx::plat::stack_size_word()), unsigned(qx::plat::ovrbuffer_word()));
  return 0;
}
