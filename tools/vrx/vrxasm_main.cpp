// vrxasm: assembles a program source into a compiled program file.
//   vrxasm [--unchecked] SOURCE OUTPUT
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/vrx/vrxasm.h"

namespace {

// Reads the whole file into text in steps of up to 64 KiB. A failed read still leaves the earlier
// pieces in text, so the caller must go by the result.
bool read_file(const char* name, std::string& text) {
  const auto& ops = qx::plat::file_ops();
  int h = ops.open(name, qx::plat::OPEN_READ, nullptr);
  if (h < 0) return false;
  text.clear();
  char buf[65536];
  bool ok = true;
  for (;;) {
    // The length gathered so far doubles as the file position, so a short read simply continues
    // where it ended.
    int64_t n = ops.read_at(h, buf, sizeof buf, int64_t(text.size()));
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  ops.close(h);
  return ok;
}

bool write_file(const char* name, const std::vector<uint8_t>& bytes) {
  const auto& ops = qx::plat::file_ops();
  int h = ops.open(name, qx::plat::OPEN_WRITE | qx::plat::OPEN_CREATE | qx::plat::OPEN_TRUNCATE, nullptr);
  if (h < 0) return false;
  bool ok = ops.write_at(h, bytes.data(), bytes.size(), 0) == int64_t(bytes.size());
  // The close comes first in the expression so the handle is released even after a short write,
  // and a failing close also fails the write.
  return ops.close(h) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool unchecked = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--unchecked") == 0) { unchecked = true; ++first; }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: vrxasm [--unchecked] SOURCE OUTPUT\n");
    return 2;
  }
  std::string source;
  if (!read_file(argv[first], source)) {
    std::fprintf(stderr, "vrxasm: cannot read %s\n", argv[first]);
    return 1;
  }
  std::vector<uint8_t> out;
  std::string errors;
  // OUTPUT is opened, and so truncated, only after assembly succeeds; a faulty source leaves an
  // existing file as it was.
  if (!qx::vrx::assemble(source, out, errors, unchecked)) {
    std::fprintf(stderr, "%s: %s", argv[first], errors.c_str());
    return 1;
  }
  if (!write_file(argv[first + 1], out)) {
    std::fprintf(stderr, "vrxasm: cannot write %s\n", argv[first + 1]);
    return 1;
  }
  return 0;
}
