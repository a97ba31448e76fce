// The IMAGE channel device: "IMAGE:n" reads page n of the running program as text, with the
// current contents of its windows, line by line (a line feed ends a line). The text is taken
// when the channel opens; the device cannot be written and seeks only inside the text.
#include "runtime/imagedev.h"

#include <cstdlib>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "runtime/formprt.h"
#include "runtime/interp.h"

namespace qx {

DEVICE_T* nul_device();

namespace {

void bind_to_nul(CHANNEL_T* ch) {
  ch->status = 1;
  ch->device = nul_device();
  ch->position = 0;
}

void image_open(CHANNEL_T* ch, const char* name) {
  long p = std::strtol(name ? name : "", nullptr, 10);
  if (p < 1 || p > prog.page_count) {
    set_error(4151);
    return bind_to_nul(ch);
  }
  size_t n = 0;
  uint8_t* text = page_image_text(int(p), &n);
  if (!text) return bind_to_nul(ch);  // error 30 pending
  ch->eol2 = CHANNEL_NO_CHAR;
  ch->buffer = text;
  ch->buffer_size = uint32_t(n);
  ch->valid = uint32_t(n);
  ch->offset = 0;
  ch->position = 0;
}

int image_close(CHANNEL_T* ch) {
  mem_free(&ch->buffer);
  ch->valid = ch->offset = 0;
  return 0;
}

// The whole text is in the buffer: reading past it is the end.
void image_fill(CHANNEL_T* ch) { ch->status = 1; }

int image_put_char(CHANNEL_T*, int) {
  set_error(29);
  return -1;
}
void image_write_string(CHANNEL_T*, const char*) { set_error(29); }
size_t image_write_block(CHANNEL_T*, const void*, size_t) {
  set_error(29);
  return 0;
}
void image_line_end(CHANNEL_T*) { set_error(29); }

}  // namespace

void register_image_device() {
  DEVICE_T* d = register_device("IMAGE");
  init_channel_ops(d);
  d->ops.open = image_open;
  d->ops.close = image_close;
  d->ops.fill = image_fill;
  d->ops.put_char = image_put_char;
  d->ops.write_string = image_write_string;
  d->ops.write_block = image_write_block;
  d->ops.line_end = image_line_end;
  d->ops.seek = channel_seek_in_buffer;
}

}  // namespace qx
