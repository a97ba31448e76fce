// What the benchmarks that run assembled programs under qxrun share: a program assembled into
// a file, and a private scratch directory with the demo's terminal list and an empty file list.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchio.h"
#include "tools/vrx/vrxasm.h"

namespace qx::bench {

// Assembles `source` into the file `path`; the builder's messages go to standard error.
inline bool assemble_program(const char* bench, const std::string& source, const std::string& path) {
  std::vector<uint8_t> out;
  std::string errors;
  if (!qx::vrx::assemble(source, out, errors)) {
    std::fprintf(stderr, "%s: %s\n", bench, errors.c_str());
    return false;
  }
  return write_file(path, std::string(out.begin(), out.end()));
}

// A new directory /tmp/<bench>.XXXXXX, readable by this user alone, holding termlist.cfg from
// the demo installation and a file list with no entries; empty when it cannot be made.
inline std::string make_scratch(const char* bench) {
  std::string pattern = std::string("/tmp/") + bench + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return "";
  std::string dir = name.data();
  chmod(dir.c_str(), 0700);
  if (!write_file(dir + "/termlist.cfg", read_file(std::string(QX_DEMO_DIR) + "/termlist.cfg")) ||
      !write_file(dir + "/filelist.cfg", std::string(128, '\0'))) {
    remove_scratch(dir, bench);
    return "";
  }
  return dir;
}

}  // namespace qx::bench
