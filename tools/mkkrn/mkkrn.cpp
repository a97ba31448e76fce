// mkkrn [options] OBJECT OUT.krn: writes a graphics kernel file: the 14-byte header ("GK",
// version, format word 8901h, code and data sizes), a code block and a data block of zeros,
// then the shared object. The file is checked as the loader checks it; --unchecked writes
// what the options say, so that tests can make the malformed files the loader must refuse.
//   --version N       kernel version (310)
//   --format HEX      format word (8901)
//   --signature XY    the two signature characters (GK)
//   --code-size N     code block size (16)
//   --data-size N     data block size (3712)
//   --truncate N      cut the file to N bytes
//   --unchecked       skip the checks
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "platform/krnfile.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "mkkrn: %s\n", what.c_str());
  return 2;
}

bool read_file(const char* name, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool number(const char* text, int base, long low, long high, long* out) {
  char* end;
  long v = std::strtol(text, &end, base);
  if (end == text || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long version = 310, format = 0x8901, code_size = 16, data_size = 3712, truncate = -1;
  std::string signature = "GK";
  bool unchecked = false;
  std::vector<const char*> names;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    bool ok = true;
    if (a == "--unchecked") unchecked = true;
    else if (a == "--version") ok = (v = value()) && number(v, 10, -32768, 32767, &version);
    else if (a == "--format") ok = (v = value()) && number(v, 16, 0, 0xFFFF, &format);
    else if (a == "--code-size") ok = (v = value()) && number(v, 10, 0, 0xFFFF, &code_size);
    else if (a == "--data-size") ok = (v = value()) && number(v, 10, 0, 0xFFFF, &data_size);
    else if (a == "--truncate") ok = (v = value()) && number(v, 10, 0, 1L << 30, &truncate);
    else if (a == "--signature") ok = (v = value()) && std::strlen(v) == 2 && (signature = v, true);
    else if (a.rfind("--", 0) == 0) return fail("unknown option " + a);
    else names.push_back(argv[i]);
    if (!ok) return fail("bad value for " + a);
  }
  if (names.size() != 2) return fail("usage: mkkrn [options] OBJECT OUT.krn");

  std::vector<uint8_t> object;
  if (!read_file(names[0], &object)) return fail(std::string("cannot read ") + names[0]);

  std::vector<uint8_t> file(qx::plat::KRN_HEADER_SIZE + size_t(code_size) + size_t(data_size), 0);
  file[0] = uint8_t(signature[0]);
  file[1] = uint8_t(signature[1]);
  qx::put_le16(&file[qx::plat::KRN_VERSION], uint16_t(int16_t(version)));
  qx::put_le16(&file[qx::plat::KRN_FORMAT_WORD], uint16_t(format));
  qx::put_le16(&file[qx::plat::KRN_CODE_SIZE], uint16_t(code_size));
  qx::put_le16(&file[qx::plat::KRN_DATA_SIZE], uint16_t(data_size));
  file.insert(file.end(), object.begin(), object.end());
  if (truncate >= 0 && size_t(truncate) < file.size()) file.resize(size_t(truncate));

  if (!unchecked && !qx::plat::check_kernel_file(file.data(), file.size(), nullptr, nullptr))
    return fail("the result would not load (header or object refused); --unchecked writes it");

  FILE* out = std::fopen(names[1], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
    return fail(std::string("cannot write ") + names[1]);
  return 0;
}
