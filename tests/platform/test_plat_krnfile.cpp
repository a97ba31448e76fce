// The graphics kernel file's header check at its bounds, and the DOS error codes that the
// loader's results carry for the seam's failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/doserr.h"
#include "platform/krnfile.h"

namespace qx::plat {
namespace {

// Builds a zero-filled header with 16-bit fields stored low byte first at offsets 2, 6, 10 and 12;
// the bytes between them stay zero. `sig` must hold at least two characters.
std::string header(const char* sig, int version, int format, int code, int data) {
  std::string h(KRN_HEADER_SIZE, '\0');
  h[0] = sig[0], h[1] = sig[1];
  // Masking keeps the two's complement bits of a negative version: -310 is stored as CA FE.
  h[2] = char(version & 0xFF), h[3] = char((version >> 8) & 0xFF);
  h[6] = char(format & 0xFF), h[7] = char(format >> 8);
  h[10] = char(code & 0xFF), h[11] = char(code >> 8);
  h[12] = char(data & 0xFF), h[13] = char(data >> 8);
  return h;
}

TEST(PlatKrnFile, HeaderCheckBounds) {
  // The first row holds the lowest accepted values, and each refused row spoils one thing in it.
  // The 0xFFFF row needs code and data compared unsigned, since as signed words they would be -1.
  // The 13-byte row ends before the high byte of data.
  struct { std::string bytes; bool ok; } cases[] = {
      {header("GK", 310, 0x8901, 2, 3710), true},
      {header("GK", 0x7FFF, 0x8901, 0xFFFF, 0xFFFF), true},
      {header("GK", 309, 0x8901, 2, 3710), false},
      {header("GK", -310, 0x8901, 2, 3710), false},   // signed: a negative version is old
      {header("GK", 310, 0x0189, 2, 3710), false},
      {header("KG", 310, 0x8901, 2, 3710), false},
      {header("GK", 310, 0x8901, 1, 3710), false},
      {header("GK", 310, 0x8901, 2, 3709), false},
      {header("GK", 310, 0x8901, 2, 3710).substr(0, 13), false},
  };
  for (const auto& c : cases) {
    KRN_HEADER_T h;
    EXPECT_EQ(check_kernel_header(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &h), c.ok)
        << testing::PrintToString(c.bytes);
  }
}

TEST(PlatKrnFile, DosErrorsOfTheSeamsFailures) {
  // EIO is listed twice because `writing` decides its result: 30 for a read, 29 for a write.
  struct { int err, writing, dos; } cases[] = {
      {ENOENT, 0, 2},  {ENOTDIR, 0, 3}, {ELOOP, 0, 3},  {ENAMETOOLONG, 0, 3}, {EMFILE, 0, 4},
      {ENFILE, 0, 4},  {EACCES, 0, 5},  {EISDIR, 0, 5}, {EPERM, 1, 5},        {EROFS, 1, 19},
      {EIO, 0, 30},    {EIO, 1, 29},    {ENXIO, 0, 21}, {EINVAL, 0, 31},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos_error_for_errno(c.err, c.writing), c.dos) << c.err << " " << c.writing;
}

}  // namespace
}  // namespace qx::plat
