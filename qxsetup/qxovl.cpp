// QXOVL: changes the overlay-area or stack-size word of an executable. The word follows its
// marker text and the text's zero byte; the file is searched in a sliding window and only the
// first marker found is patched. It reads and writes through the platform's file seam.

#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace qx {
namespace {

const char kUsage[] =
    "\nQXOVL - Change the overlay area or stack size in a program.\n\n"
    "     QXOVL <size> <program> {-S}\n"
    "     <size>    = size in K, 10-200K for overlay, 9-63K for stack\n"
    "     <program> = program file ( Default is qxrun )\n"
    "     -S        = patch stack size ( Default is overlay area ) \n\n";

// The executable of the run time on this system.
const char kDefaultProgram[] = "qxrun";

const int kMarkerLength = 11;  // the text; its zero byte and the word follow
const int kWindow = 4096;
const int kHalf = 2048;

// The size argument as the 32-bit text-to-long conversion reads it: leading blanks, a sign
// and digits; no number gives 0; a value beyond 32 bits saturates.
int32_t text_to_long32(const char* text) {
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

bool equals_ignore_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
  return *a == *b;
}

// The file being patched and where its next read starts; a read error is remembered.
struct PROGRAM_FILE_T {
  int handle;
  int64_t next;
  bool failed;
};

// Reads up to `count` bytes; the bytes not read are set to zero. Returns the bytes read.
size_t read_block(PROGRAM_FILE_T* f, unsigned char* buf, size_t count) {
  int64_t n = plat::file_ops().read_at(f->handle, buf, count, f->next);
  if (n < 0) {
    f->failed = true;
    n = 0;
  }
  f->next += n;
  std::memset(buf + n, 0, count - size_t(n));
  return size_t(n);
}

// Searches the file for `marker` followed by its zero byte and two more bytes for the word.
// Returns the file offset of the word, or -1 when no such marker lies in the file.
int64_t find_word(PROGRAM_FILE_T* f, const char* marker) {
  static unsigned char window[kWindow];
  int64_t base = 0;
  size_t valid = read_block(f, window, kWindow);  // bytes of the window that hold file data
  bool at_end = valid < size_t(kWindow);
  for (;;) {
    // Every position of the first half (and 2048 itself); at the end of the file, every
    // position that is left, so that a marker in the final part is found too.
    size_t last = at_end ? valid : size_t(kHalf) + 1;
    for (size_t i = 0; i < last; ++i) {
      if (window[i] != (unsigned char)marker[0]) continue;
      if (i + kMarkerLength + 1 > valid) continue;  // text and zero byte must be file data
      if (std::memcmp(window + i, marker, kMarkerLength + 1) != 0) continue;
      // The first marker found decides: without room for its word it cannot be patched.
      if (i + kMarkerLength + 3 > valid) return -1;
      return base + int64_t(i) + kMarkerLength + 1;
    }
    if (at_end) return -1;
    base += kHalf;
    std::memmove(window, window + kHalf, kHalf);
    size_t n = read_block(f, window + kHalf, kHalf);
    valid = kHalf + n;
    if (n < size_t(kHalf)) at_end = true;
  }
}

int run(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const char* program = argc >= 3 ? argv[2] : kDefaultProgram;
  bool stack = argc >= 4 && equals_ignore_case(argv[3], "-s");
  int32_t min = stack ? 9 : 10;
  int32_t max = stack ? 63 : 200;
  int32_t size = text_to_long32(argv[1]);
  if (size < min || size > max) {
    std::fprintf(stderr, "Size \"%s\" must be between %d and %d\n", argv[1], int(min), int(max));
    return 1;
  }
  uint32_t value = uint32_t(size) * 1024u;
  if (!stack) value /= 16;  // overlay area in 16-byte paragraphs
  unsigned char word[2] = {(unsigned char)(value & 0xFF), (unsigned char)((value >> 8) & 0xFF)};

  // Only a regular file is searched: a device would feed the search without end. A file
  // that cannot be written is refused (the seam would otherwise open it for reading only).
  const plat::FILE_OPS_T& ops = plat::file_ops();
  int read_only = 0;
  int handle = ops.kind(program) == plat::KIND_REGULAR
                   ? ops.open(program, plat::OPEN_READ_WRITE, &read_only)
                   : -1;
  if (handle >= 0 && read_only) {
    ops.close(handle);
    handle = -1;
  }
  if (handle < 0) {
    std::fprintf(stderr, "Can't open file %s\n", program);
    return 1;
  }
  PROGRAM_FILE_T f{handle, 0, false};
  int64_t at = find_word(&f, stack ? "STACKSIZE>>" : "OVRBUFFER>>");
  bool ok = at >= 0 && !f.failed;
  if (ok) ok = ops.write_at(handle, word, 2, at) == 2 && ops.commit(handle) == 0;
  // The close is checked too.
  if (ops.close(handle) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "Can't patch file %s\n", program);
    return 1;
  }
  std::fputs("New size patched\n", stderr);
  return 0;
}

}  // namespace
}  // namespace qx

int main(int argc, char** argv) { return qx::run(argc, argv); }
