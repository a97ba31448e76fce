// Fuzz target of DIALCONV's readers: the first byte chooses the source format (KTF phone book,
// CSV, TSV, TXT, user data base or fax directory), the rest is the file, converted to CSV.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dialconv/dialconv.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    auto* f = new plat::FakeFiles;
    f->install();
    std::freopen("/dev/null", "w", stdout);  // the converter's messages are not the point
    return f;
  }();
  if (size < 1) return 0;
  static const char* const names[] = {"in.pb", "in.csv", "in.tsv", "in.txt", "in.dat", "in.fxd"};
  int format = data[0] % 6;
  fake->put(names[format], std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  std::string out = format == 1 ? "out.tsv" : "out.csv";
  plat::file_ops().unlink(out.c_str());
  dc::convert_phonebook(names[format], format, out.c_str(), format == 1 ? 2 : 1);
  plat::file_ops().unlink(names[format]);
  return 0;
}
