// The graphics screen's two ways to the user: a sixel image for terminals that draw them, and
// a PNG file (the display driver's picture file, else one in the user's private directory)
// for those that do not. Both are written from the kernel's picture of PC colours.
#include <fcntl.h>
#include <sixel/sixel.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/gkernel/gkpng.h"
#include "platform/mailbox.h"

namespace qx::plat {

namespace {

int append_to_string(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, size_t(size));
  return 0;
}

// Writes n bytes to a new private file beside `path`, then puts it in place in one step.
int replace_file(const std::string& path, const uint8_t* bytes, size_t n) {
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);  // exclusive, mode 0600
  if (fd < 0) return -errno;
  size_t done = 0;
  int rc = 0;
  while (done < n) {
    ssize_t w = write(fd, bytes + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      rc = w < 0 ? -errno : -EIO;
      break;
    }
    done += size_t(w);
  }
  if (close(fd) != 0 && rc == 0) rc = -errno;
  if (rc == 0 && rename(tmp.c_str(), path.c_str()) != 0) rc = -errno;
  if (rc != 0) unlink(tmp.c_str());
  return rc;
}

}  // namespace

int append_sixel(std::string* out, const GK_PICTURE_T& p) {
  if (!p.pixels || p.width <= 0 || p.height <= 0) return -1;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, append_to_string, out, nullptr))) return -1;
  int rc = -1;
  if (SIXEL_SUCCEEDED(sixel_dither_new(&dither, 16, nullptr))) {
    unsigned char palette[16 * 3];
    for (int i = 0; i < 16; ++i)
      for (int k = 0; k < 3; ++k) palette[i * 3 + k] = gk_pc_palette[i][k];
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    // The pixels are only read; the library's signature lacks the const.
    unsigned char* pixels = const_cast<unsigned char*>(p.pixels);
    if (SIXEL_SUCCEEDED(sixel_encode(pixels, p.width, p.height, 8, dither, output))) rc = 0;
    sixel_dither_unref(dither);
  }
  sixel_output_unref(output);
  return rc;
}

std::string console_picture_file(const GK_PICTURE_T& p) {
  if (p.picture_path && p.picture_path[0] == '/') return p.picture_path;
  std::string dir = mailbox_directory();
  if (dir.empty()) return {};
  return dir + "/graphics-" + mailbox_session_name() + ".png";
}

int write_picture_file(const GK_PICTURE_T& p) {
  std::string path = console_picture_file(p);
  if (path.empty()) return -EACCES;
  uint8_t* png = nullptr;
  size_t n = 0;
  if (gk_png_encode(p.pixels, p.width, p.height, p.width, gk_pc_palette, 16, &png, &n) != 0)
    return -ENOMEM;
  int rc = replace_file(path, png, n);
  std::free(png);
  return rc;
}

}  // namespace qx::plat
