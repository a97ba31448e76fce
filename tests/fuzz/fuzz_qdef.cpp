// Fuzz target of QXQUERY's definition files: any text is split into lines and read as a kept
// query; whatever is accepted is written again and must read back as the same definition.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qxquery/qsubs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = char(data[i]);
    if (c == '\n') {
      if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  QUERY_DEFINITION_T d;
  if (!ParseQueryDefinition(lines, &d)) return 0;
  QUERY_DEFINITION_T again;
  if (!ParseQueryDefinition(FormatQueryDefinition(d), &again)) std::abort();
  if (FormatQueryDefinition(again) != FormatQueryDefinition(d)) std::abort();
  return 0;
}
