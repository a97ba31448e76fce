// Fuzz target of QXSORT's option syntax: the input's lines parsed as a command line and then
// as list-file lines, as the job loop parses them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/errstat.h"
#include "qxsort/qxsort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  qx::sort_run = qx::SORT_RUN_T{};
  size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    qx::sort_run.reading_list = !first;
    qx::parse_sort_options(line.c_str());
    qx::clear_error();
    first = false;
    start = end + 1;
  }
  return 0;
}
