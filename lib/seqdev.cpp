// The device registry, the default operations of buffered and unbuffered devices, and the
// channel wrappers that keep the global status.
#include "lib/seqdev.h"

#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"

namespace qx {

// Keeps a linked list of devices and supplies the operations a device starts with, one set working
// on the channel's buffer and one a character at a time. The channel_ wrappers find the device,
// call its operation and in most cases copy the outcome to the shared channel_last_status. Larger
// defaults call smaller ones through ops, so a device that replaces put_char or flush changes the
// writes built on it too. A device is registered first, then given a default set, then its own
// operations.
uint8_t channel_last_status = 0;
int16_t channel_points = 0;
char* channel_type_face = nullptr;
uint16_t channel_default_width = 2047;
void (*channel_closed_file_hook)(const char*) = nullptr;

DEVICE_T* device_list = nullptr;
DEVICE_T* default_device = nullptr;

DEVICE_T* nul_device();  // seqnul.cpp

// The name is stored in upper case and cut to DEVICE_NAME_SIZE - 1 characters. The record is
// zeroed, so its operations are null until one of the init functions fills them. The first device
// registered becomes the default.
DEVICE_T* register_device(const char* name) {
  DEVICE_T* d = nullptr;
  if (!mem_alloc(&d, sizeof(DEVICE_T))) internal_error("seqdev : 63 ( device != 0L )");
  std::memset(d, 0, sizeof *d);
  size_t i = 0;
  for (; name[i] && i < DEVICE_NAME_SIZE - 1; ++i)
    d->name[i] = (name[i] >= 'a' && name[i] <= 'z') ? char(name[i] - 32) : name[i];
  d->name[i] = '\0';
  // New devices go to the front, so find_device meets a later one of the same name first.
  d->next = device_list;
  device_list = d;
  if (!default_device) default_device = d;
  return d;
}

// Lower-case letters in the argument match the stored upper case. Both names must end together:
// con finds CON, CON1 does not.
DEVICE_T* find_device(const char* name) {
  for (DEVICE_T* d = device_list; d; d = d->next) {
    const char* a = d->name;
    const char* b = name;
    while (*a && *b && *a == ((*b >= 'a' && *b <= 'z') ? *b - 32 : *b)) ++a, ++b;
    if (!*a && !*b) return d;
  }
  return nullptr;
}

void clear_devices() {
  while (device_list) {
    DEVICE_T* d = device_list;
    // The list moves on before the record is freed, as next cannot be read afterwards.
    device_list = d->next;
    mem_free(&d);
  }
  // Clearing this lets the next registered device become the default again.
  default_device = nullptr;
}

// A channel without a device falls back to the NUL device, so the wrappers need no null check.
DEVICE_T* channel_device(CHANNEL_T* ch) { return ch->device ? ch->device : nul_device(); }

namespace {

// Settings such as eol and eof_char hold a value outside 0..255 when there is no such character.
bool is_char(int16_t c) { return c >= 0 && c <= 255; }

int masked(CHANNEL_T* ch, int c) {
  return ch->text_mode != TEXT_BINARY ? (c & char_mask) : c;
}

// Buffered defaults.
void no_open(CHANNEL_T*, const char*) {}
int no_close(CHANNEL_T*) { return 0; }
// With no data source the end is reported at once, which stops the reading loops.
void no_fill(CHANNEL_T* ch) { ch->status = 1; }
void no_flush(CHANNEL_T*) {}
void seek_error(CHANNEL_T*, int64_t) { set_error(45); }

// offset is the next byte to read and valid the end of the data in the buffer. The end gives 26
// with status set; a matching eof_char also sets status but is still returned.
int buffered_get_char(CHANNEL_T* ch) {
  if (ch->offset >= ch->valid) {
    if (ch->status) return 26;
    ch->device->ops.fill(ch);
    // A fill that brings no bytes counts as the end even if it did not set status itself.
    if (ch->status || ch->offset >= ch->valid) {
      ch->status = 1;
      return 26;
    }
  }
  int c = masked(ch, ch->buffer[ch->offset++]);
  if (is_char(ch->eof_char) && c == ch->eof_char) ch->status = 1;
  return c;
}

int buffered_put_char(CHANNEL_T* ch, int c) {
  if (ch->offset >= ch->buffer_size) ch->device->ops.flush(ch);
  // A flush that makes no room, such as the default one, gives -1 instead of a write past the
  // buffer.
  if (ch->offset >= ch->buffer_size) return -1;
  ch->buffer[ch->offset++] = uint8_t(c);
  ch->changed = 1;
  return c;
}

size_t read_line(CHANNEL_T* ch, char* buffer, size_t size) {
  if (!size) return 0;
  // One byte is kept for the NUL and the channel width may lower the limit further: size 81 with
  // width 72 reads at most 72 characters. A longer line is continued by the next call.
  size_t limit = size - 1;
  if (ch->width < limit) limit = ch->width;
  size_t n = 0;
  while (n < limit && !ch->status) {
    int c = ch->device->ops.get_char(ch);
    // The end marker itself is not stored. A different character that arrives together with status
    // is kept when the channel has an eof_char.
    if (ch->status && (!is_char(ch->eof_char) || c == ch->eof_char || c == 26)) break;
    if (is_char(ch->eol) && c == ch->eol) break;
    if (is_char(ch->eol2) && c == ch->eol2) continue;
    if (c == '\t') {
      // At least one blank is written, then up to the next multiple of 8 or the limit: from column
      // 3 to 8, from column 8 to 16.
      do buffer[n++] = ' ';
      while (n % 8 != 0 && n < limit);
      continue;
    }
    buffer[n++] = char(c);
  }
  buffer[n] = '\0';
  return n;
}

// Copies in pieces as large as the free room and flushes in between. With a buffer of 512, offset
// 500 and 30 bytes, 12 go in, then 18 after a flush that empties it. The result is the count
// accepted, less than n after an error.
size_t buffered_write_block(CHANNEL_T* ch, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    if (ch->offset >= ch->buffer_size) {
      ch->device->ops.flush(ch);
      if (ch->offset >= ch->buffer_size || error_pending()) break;
    }
    size_t room = ch->buffer_size - ch->offset;
    size_t k = n - done < room ? n - done : room;
    std::memcpy(ch->buffer + ch->offset, p + done, k);
    ch->offset += uint32_t(k);
    ch->changed = 1;
    done += k;
  }
  return done;
}

void buffered_write_string(CHANNEL_T* ch, const char* text) {
  ch->device->ops.write_block(ch, text, std::strlen(text));
}

// Copies bytes as they are: neither the character mask nor eof_char applies here, unlike in
// buffered_get_char.
size_t buffered_read_block(CHANNEL_T* ch, void* data, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    if (ch->offset >= ch->valid) {
      if (ch->status) break;
      ch->device->ops.fill(ch);
      if (ch->status || ch->offset >= ch->valid) {
        ch->status = 1;
        break;
      }
    }
    size_t k = ch->valid - ch->offset;
    if (k > n - done) k = n - done;
    std::memcpy(p + done, ch->buffer + ch->offset, k);
    ch->offset += uint32_t(k);
    done += k;
  }
  return done;
}

void line_end(CHANNEL_T* ch) {
  // eol2 goes out before eol and is left out in binary mode.
  if (is_char(ch->eol2) && ch->text_mode != TEXT_BINARY) ch->device->ops.put_char(ch, ch->eol2);
  if (is_char(ch->eol)) ch->device->ops.put_char(ch, ch->eol);
}

void set_text_mode(CHANNEL_T* ch, int mode) {
  ch->text_mode = int16_t(mode);
  // Binary data may contain 26, so that mode has no end character.
  ch->eof_char = mode == TEXT_BINARY ? CHANNEL_NO_CHAR : 26;
}

// Unbuffered defaults.
int unbuffered_get_char(CHANNEL_T* ch) {
  ch->status = 1;
  return 26;
}
int unbuffered_put_char(CHANNEL_T*, int) {
  set_error(45);
  return -1;
}
void unbuffered_write_string(CHANNEL_T* ch, const char* text) {
  // The cast keeps characters from 0x80 up from arriving as negative numbers.
  for (const char* p = text; *p; ++p) ch->device->ops.put_char(ch, static_cast<unsigned char>(*p));
}
size_t unbuffered_read_block(CHANNEL_T* ch, void* data, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    int c = ch->device->ops.get_char(ch);
    // The character that came with status is not stored, even when it is the channel's end
    // character.
    if (ch->status) break;
    p[done++] = uint8_t(c);
  }
  return done;
}
// A negative result from put_char stops the block, and the count of characters accepted before it
// is returned.
size_t unbuffered_write_block(CHANNEL_T* ch, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i < n; ++i)
    if (ch->device->ops.put_char(ch, p[i]) < 0) break;
  return i;
}

}  // namespace

// position is where the buffer starts in the channel: with position 1024 and offset 10 the result
// is 1034.
int64_t channel_position(CHANNEL_T* ch) { return ch->position + ch->offset; }

// Replaces the whole table, so a device sets its own operations after this call. The list follows
// the member order of DEVICE_OPS_T.
void init_channel_ops(DEVICE_T* d) {
  d->ops = DEVICE_OPS_T{no_open,      no_close,         buffered_get_char,     buffered_put_char,
                        read_line,    buffered_write_string, line_end,         buffered_read_block,
                        buffered_write_block, no_fill,  no_flush,              channel_position,
                        seek_error,   set_text_mode};
}

void init_channel_ops_unbuffered(DEVICE_T* d) {
  d->ops = DEVICE_OPS_T{no_open,   no_close,   unbuffered_get_char,     unbuffered_put_char,
                        read_line, unbuffered_write_string, line_end,   unbuffered_read_block,
                        unbuffered_write_block, no_fill, no_flush,      channel_position,
                        seek_error, set_text_mode};
}

void channel_seek_in_buffer(CHANNEL_T* ch, int64_t position) {
  if (!ch->buffer) {
    set_error(45);
    return;
  }
  if (position == -1) {
    ch->offset = ch->valid;
    return;
  }
  // The end of the valid data is a legal target: with position 1024 and valid 100, targets 1024 to
  // 1124 are accepted. Others give error 27 and leave offset alone.
  if (position >= ch->position && position <= ch->position + ch->valid) {
    uint32_t old = ch->offset;
    ch->offset = uint32_t(position - ch->position);
    // Writing may have moved offset past valid, so valid grows to keep those bytes: with valid 100
    // and offset 120, a seek back leaves valid at 120.
    if (old > ch->valid) ch->valid = old;
    return;
  }
  set_error(27);
}

// Wrappers.

int channel_get_char(CHANNEL_T* ch, int* out) {
  int c = channel_device(ch)->ops.get_char(ch);
  if (out) *out = c;
  channel_last_status = ch->status;
  return c;
}

int channel_put_char(CHANNEL_T* ch, int c) {
  int r = channel_device(ch)->ops.put_char(ch, c);
  // A put copies status only when it is set, so a successful one does not clear an earlier status.
  if (ch->status) channel_last_status = ch->status;
  return r;
}

size_t channel_read_line(CHANNEL_T* ch, char* buffer, size_t size) {
  size_t n = channel_device(ch)->ops.read_line(ch, buffer, size);
  // The end is reported only when nothing was read: a last line without a line end comes back with
  // 0, and the next call gives 1.
  channel_last_status = (ch->status && n == 0) ? 1 : 0;
  return n;
}

void channel_write_line(CHANNEL_T* ch, const char* text) {
  DEVICE_T* d = channel_device(ch);
  d->ops.write_string(ch, text);
  // The device is looked up again because write_string may have changed it: LST reopens the
  // channel on the printer at its first output.
  channel_device(ch)->ops.line_end(ch);
  channel_last_status = ch->status;
}

size_t channel_read_block(CHANNEL_T* ch, void* buffer, size_t n) {
  size_t r = channel_device(ch)->ops.read_block(ch, buffer, n);
  channel_last_status = ch->status;
  return r;
}

size_t channel_write_block(CHANNEL_T* ch, const void* buffer, size_t n) {
  size_t r = channel_device(ch)->ops.write_block(ch, buffer, n);
  channel_last_status = ch->status;
  return r;
}

// Writes the stretches between NULs and leaves the NULs out: ab, NUL, cd with n 5 gives two blocks
// of 2. The loop runs to i == n so that the last stretch is written as well.
void channel_write_text(CHANNEL_T* ch, const char* buffer, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && buffer[i] != '\0') continue;
    if (i > start) channel_write_block(ch, buffer + start, i - start);
    start = i + 1;
  }
}

void channel_write_string(CHANNEL_T* ch, const char* text) {
  // Returning here leaves channel_last_status alone, and an empty text does not make LST open the
  // printer.
  if (!text || !*text) return;
  channel_device(ch)->ops.write_string(ch, text);
  channel_last_status = ch->status;
}

void channel_new_line(CHANNEL_T* ch) {
  // Unlike line_end, this sends eol2 in binary mode too.
  if (is_char(ch->eol2)) channel_put_char(ch, ch->eol2);
  if (is_char(ch->eol)) channel_put_char(ch, ch->eol);
}

void channel_seek(CHANNEL_T* ch, int64_t position) {
  channel_device(ch)->ops.seek(ch, position);
  channel_last_status = ch->status;
}

int64_t channel_tell(CHANNEL_T* ch) { return channel_device(ch)->ops.tell(ch); }

void channel_set_text_mode(CHANNEL_T* ch, int mode) {
  channel_device(ch)->ops.set_text_mode(ch, mode);
}

int channel_status(const CHANNEL_T* ch) { return ch->status; }
int channel_eof_flag(const CHANNEL_T* ch) { return ch->saved_eof; }
void set_channel_eof_flag(CHANNEL_T* ch, int flag) { ch->saved_eof = uint8_t(flag); }

// Reads up to the limit and, when a word is cut, seeks back to its start, so the channel must be
// able to seek there. With width 10, hello brave world is read as hello brav; the cut drops back
// to 6 characters, the position becomes start + 6 and hello is returned. The next call gives
// brave.
size_t read_wrapped_line(CHANNEL_T* ch, char* buffer, size_t size) {
  if (!size) return 0;
  DEVICE_T* d = channel_device(ch);
  int64_t start = d->ops.tell(ch);
  size_t limit = size - 1;
  if (ch->width < limit) limit = ch->width;
  // Without this return the cut below would look at buffer[n - 1] with n at 0.
  if (limit == 0) {
    buffer[0] = '\0';
    return 0;
  }
  size_t n = 0;
  // Counted apart from n, because a tab takes one character and stores up to 8, and eol2 takes one
  // and stores none.
  int64_t consumed = 0;           // characters taken from the channel
  size_t word_start = 0;          // where the last word began, 0 = none seen
  int64_t word_consumed = 0;      // characters taken before that word
  bool cut = false;
  while (!ch->status) {
    // Tested before the read, so no character beyond the limit is taken from the channel.
    if (n >= limit) {
      cut = true;
      break;
    }
    int c = d->ops.get_char(ch);
    if (ch->status && (!is_char(ch->eof_char) || c == ch->eof_char || c == 26)) break;
    ++consumed;
    if (is_char(ch->eol) && c == ch->eol) break;
    if (is_char(ch->eol2) && c == ch->eol2) continue;
    if (c == '\t') {
      do buffer[n++] = ' ';
      while (n % 8 != 0 && n < limit);
      continue;
    }
    if (c > ' ' && n > 0 && buffer[n - 1] == ' ') {
      word_start = n;
      // The word's first character is already counted, hence the minus 1: after a, tab, b the word
      // starts at column 8 but at channel offset 2.
      word_consumed = consumed - 1;
    }
    buffer[n++] = char(c);
  }
  if (cut) {
    // Cut after the last blank: the whole width when it ends in one (its last word is
    // complete), else before the last word that began after a blank, else at WIDTH; the rest
    // is read by the next call.
    if (buffer[n - 1] != ' ' && word_start > 0) {
      n = word_start;
      d->ops.seek(ch, start + word_consumed);
    }
  }
  while (n > 0 && buffer[n - 1] == ' ') --n;
  buffer[n] = '\0';
  return n;
}

}  // namespace qx
