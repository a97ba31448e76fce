// Fuzz target of the graphics kernel file's checks: any bytes as a whole .krn file and as a
// header, without a crash or a read past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/krnfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx::plat;
  std::vector<uint8_t> copy(data, data + size);  // exactly the input: overruns are seen
  KRN_HEADER_T header;
  size_t at = 0;
  if (check_kernel_file(copy.data(), copy.size(), &header, &at) &&
      (at > copy.size() || !check_kernel_header(copy.data(), copy.size(), nullptr)))
    __builtin_trap();
  check_kernel_header(copy.data(), copy.size(), &header);
  return 0;
}
