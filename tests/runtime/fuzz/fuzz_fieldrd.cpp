// Fuzz target of the channel readers of commands 264 and 265: the input's first byte picks the
// field limit and the block sizes, the rest is the channel's text, read by a buffered device
// over memory. Fields and blocks are read until the input has ended; none may pass its
// limit, and the reads must end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/heap.h"
#include "lib/seqdev.h"
#include "runtime/fieldrd.h"

namespace {

const uint8_t* text = nullptr;
size_t text_size = 0;

void memory_fill(qx::CHANNEL_T* ch) {
  ch->position += ch->valid;
  ch->offset = 0;
  ch->valid = 0;
  if (size_t(ch->position) >= text_size) {
    ch->status = 1;
    return;
  }
  size_t n = text_size - size_t(ch->position);
  if (n > ch->buffer_size) n = ch->buffer_size;
  std::memcpy(ch->buffer, text + ch->position, n);
  ch->valid = uint32_t(n);
}

qx::DEVICE_T* memory_device() {
  static qx::DEVICE_T* d = [] {
    qx::heap_init();
    qx::DEVICE_T* dev = qx::register_device("MEMORY");
    qx::init_channel_ops(dev);
    dev->ops.fill = memory_fill;
    return dev;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t limit = data[0] & 0x3F;
  text = data + 1;
  text_size = size - 1;
  std::vector<uint8_t> buffer(64);
  qx::CHANNEL_T ch;
  qx::channel_reset(&ch);
  ch.device = memory_device();
  ch.mode = qx::CHANNEL_INPUT;
  ch.buffer = buffer.data();
  ch.buffer_size = uint32_t(buffer.size());
  ch.text_mode = (data[0] & 0x40) ? qx::TEXT_BINARY : qx::TEXT_TEXT;
  if (ch.text_mode == qx::TEXT_BINARY) ch.eof_char = qx::CHANNEL_NO_CHAR;
  std::vector<char> out(limit + 1, 'z');
  uint8_t at_end = 0;
  // A field read takes at least one character while the input lasts; the rounds are bounded
  // all the same.
  for (size_t round = 0; round <= text_size + 1 && !ch.status; ++round) {
    size_t n;
    if ((data[0] & 0x80) && (round & 1)) {
      n = qx::read_block_chars(&ch, int64_t(round % 7) - 1, out.data(), limit);
    } else {
      n = qx::read_field(&ch, &at_end, out.data(), limit);
      at_end = 0;  // as a line read would clear it
    }
    if (n > limit || out[n] != '\0') __builtin_trap();
  }
  return 0;
}
