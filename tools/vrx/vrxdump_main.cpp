// vrxdump: prints the listing of a compiled program file on the standard output.
//   vrxdump FILE
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/vrx/vrxlist.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vrxdump FILE\n");
    return 2;
  }
  const auto& ops = qx::plat::file_ops();
  int h = ops.open(argv[1], qx::plat::OPEN_READ, nullptr);
  int64_t size = h >= 0 ? ops.size(h) : -1;
  std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
  bool ok = size >= 0 && ops.read_at(h, bytes.data(), bytes.size(), 0) == size;
  if (h >= 0) ops.close(h);
  if (!ok) {
    std::fprintf(stderr, "vrxdump: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text = qx::vrx::list_program(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
