// vrxdump: prints the listing of a compiled program file on the standard output.
//   vrxdump FILE
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/vrx/vrxlist.h"

// Reads the named file whole into memory and prints the text that list_program makes of it,
// returning 2 for wrong usage, 1 for a failed read and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vrxdump FILE\n");
    return 2;
  }
  const auto& ops = qx::plat::file_ops();
  int h = ops.open(argv[1], qx::plat::OPEN_READ, nullptr);
  std::vector<uint8_t> bytes;
  bool ok = h >= 0;
  uint8_t buf[65536];
  while (ok) {
    // The bytes gathered so far give the next offset, so short reads are harmless; zero marks the
    // end.
    int64_t n = ops.read_at(h, buf, sizeof buf, int64_t(bytes.size()));
    if (n < 0) ok = false;
    else if (n == 0) break;
    else bytes.insert(bytes.end(), buf, buf + n);
  }
  if (h >= 0) ops.close(h);
  if (!ok) {
    std::fprintf(stderr, "vrxdump: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text = qx::vrx::list_program(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
