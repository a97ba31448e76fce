// Test support of the runs of the real qxsort and qxindex: the places the build gives the
// tests, reading files and lines, and the definition listing of the STOCK file both run on.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qx::test {

inline std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
inline std::string demo_dir() { return env("QX_BUILD") + "/qxdemo"; }
inline std::string tool() { return env("QX_TOOLS") + "/qxdbtool"; }

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs qxdbtool with `args` in `dir`: its exit code (-1 when it did not end by itself).
inline int run_tool(const std::string& dir, const std::string& args) {
  std::string cmd = "cd '" + dir + "' && '" + tool() + "' " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines of a text, CR LF or LF ended.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// STOCK, file 5: three A fields; index 1 on CODE, 2 on NAME and the record number, 3 (batch)
// on GRP.
inline const char kStockDef[] =
    "                       TESSARIN FILE MAINTENANCE\n"
    "\n"
    "FILE DEFINITION FOR FILE # 5\n"
    "--------------------------------------------------------------\n"
    "Root name       : STOCK\n"
    "Display name    : Stock\n"
    "Logical name    : STOCK\n"
    "--------------------------------------------------------------\n"
    "Record length   : 32\n"
    "Maximum records : 1000\n"
    "Compression     : NONE\n"
    "Re-use deleted  : YES\n"
    "Re-read option  : YES\n"
    "Header checks   : YES\n"
    "\n"
    "No. Name       Type Length Offset Index Relation\n"
    " 1  CODE       A    6      1      1\n"
    " 2  NAME       A    20     7      2\n"
    " 3  GRP        A    6      27     3\n"
    "\n"
    "Index Field      Desc Case  Segs\n"
    " 1  CODE        NO   NO   -  -  1\n"
    " ----\n"
    " 2  NAME        NO   NO   -  -  2\n"
    "    RECNUM      NO   NO\n"
    " ----\n"
    " 3  GRP         NO   NO   -  -  1  BATCH\n"
    " ----\n";

}  // namespace qx::test
