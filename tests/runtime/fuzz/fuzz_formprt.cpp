// Fuzz target of the page texts that print_page and the IMAGE device read: the input holds a
// page table, a window table, an image buffer and the program file's bytes, any of them
// damaged (windows past the tables, slots outside the image buffer, texts outside the file,
// "_" runs longer than the text). Every page, and pages outside the table, is printed to a
// counting device and read line by line through IMAGE; nothing may read or write outside the
// blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "runtime/formprt.h"
#include "runtime/imagedev.h"
#include "runtime/interp.h"

namespace {

size_t written = 0;

size_t count_block(qx::CHANNEL_T*, const void*, size_t n) {
  written += n;
  return n;
}
int count_char(qx::CHANNEL_T*, int c) {
  ++written;
  return c;
}

qx::DEVICE_T* counting_device() {
  static qx::DEVICE_T* d = [] {
    qx::heap_init();
    qx::file_pool_init();
    qx::register_image_device();
    qx::DEVICE_T* dev = qx::register_device("COUNT");
    qx::init_channel_ops_unbuffered(dev);
    dev->ops.write_block = count_block;
    dev->ops.put_char = count_char;
    return dev;
  }();
  return d;
}

// The next n bytes of the input, zeros past its end.
std::vector<uint8_t> take(const uint8_t*& p, const uint8_t* end, size_t n) {
  std::vector<uint8_t> v(n, 0);
  size_t have = size_t(end - p) < n ? size_t(end - p) : n;
  if (have) std::memcpy(v.data(), p, have);
  p += have;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::DEVICE_T* counter = counting_device();
  static qx::plat::FakeFiles files;
  files.install();
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  std::vector<uint8_t> head = take(p, end, 4);
  int pages = head[0] % 5, windows = head[1] % 17;
  size_t image_size = qx::get_le16(&head[2]) % 4096;
  std::vector<uint8_t> page_table = take(p, end, size_t(pages + 1) * qx::PAGE_RECORD_SIZE);
  std::vector<uint8_t> window_table = take(p, end, size_t(windows + 1) * qx::WINDOW_RECORD_SIZE);
  std::vector<uint8_t> image = take(p, end, image_size);
  files.put("fuzz.vrx", std::string(reinterpret_cast<const char*>(p), size_t(end - p)));

  qx::prog = qx::PROGRAM_T{};
  qx::prog.page_table = page_table.data();
  qx::prog.page_count = pages;
  qx::prog.window_table = window_table.data();
  qx::prog.window_count = windows;
  qx::prog.image = image.empty() ? nullptr : image.data();
  qx::prog.image_size = uint32_t(image.size());
  uint8_t status = 255;
  qx::open_file(&qx::prog.file, "fuzz.vrx", &status);
  qx::prog.file_open = status == 0;

  qx::CHANNEL_T out;
  qx::channel_reset(&out);
  out.device = counter;
  for (int page = -1; page <= pages + 1; ++page) {
    qx::clear_error();
    qx::print_page(&out, page);
    qx::CHANNEL_T in;
    qx::channel_reset(&in);
    qx::open_channel(&in, ("IMAGE:" + std::to_string(page)).c_str(), qx::CHANNEL_INPUT);
    char line[300];
    for (int lines = 0; lines < 5000; ++lines) {
      size_t n = qx::channel_read_line(&in, line, sizeof line);
      if (n == 0 && in.status) break;
    }
    qx::close_channel(&in);
  }
  if (qx::prog.file_open) qx::file_close(&qx::prog.file, &status);
  qx::prog = qx::PROGRAM_T{};
  qx::clear_error();
  files.uninstall();
  return 0;
}
