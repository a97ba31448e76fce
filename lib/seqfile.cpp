// The file devices: FILE (a buffer window over the file), SPOOL (FILE always created for
// output, the closed-file hook after closing), DIRECT (one call per byte at the current
// position) and SPOOLDIRECT (DIRECT output, always created). A printer name (PRN, LPT1 to
// LPT3) is the platform's printer.
#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "platform/printer.h"

namespace qx {

// Moves channel data to and from pooled files or the printer, in two ways. The buffered devices
// keep a window in memory: position is the file position of its first byte, offset the place
// inside it, and changed bytes must go through write_out before the window moves. The direct
// devices have no buffer, and position is simply the next byte. Both open through open_file_for
// and reach the file or printer through the raw helpers, where a printer handle of 0 or more
// selects the printer. The spool variants differ in how they open and in calling the hook after
// the close.
DEVICE_T* nul_device();

namespace {

bool is_char(int16_t c) { return c >= 0 && c <= 255; }

// The status tells open_channel that the open failed; position 0 makes NUL treat the channel as
// not open, so its first use sets error 33 or 32.
void bind_to_nul(CHANNEL_T* ch) {
  ch->status = 1;
  ch->device = nul_device();
  ch->position = 0;
}

// Opens the channel's file for `mode`; `create` truncates or creates for every output.
bool open_file_for(CHANNEL_T* ch, const char* name, bool create) {
  ch->printer = -1;
  if (!name || !*name) return false;
  if (plat::is_printer_name(name)) {
    // A printer cannot be read, so opening one for input fails.
    if (ch->mode == CHANNEL_INPUT && !create) return false;
    int h = plat::printer_open();
    if (h < 0) return false;
    ch->printer = h;
    // The spool closes pass this name to the hook. The record was zeroed by the open, and the last
    // byte is left alone, so the name stays terminated.
    std::strncpy(ch->file.name, "prn", POOL_NAME_SIZE - 1);
    return true;
  }
  uint8_t status = 255;
  if (create || ch->mode == CHANNEL_OUTPUT) {
    // An existing file is opened and emptied first; file_create runs only when that fails.
    open_on_path(&ch->file, name, &status,
                 plat::OPEN_READ_WRITE | plat::OPEN_TRUNCATE);
    if (status != 0) file_create(&ch->file, name, &status);
  } else if (ch->mode == CHANNEL_APPEND) {
    file_open_or_create(&ch->file, name, &status);
  } else {
    open_file(&ch->file, name, &status);
  }
  if (status != 0) return false;
  // The pin lasts as long as the channel holds the file; close_file removes it before closing.
  file_pool_pin(&ch->file, 1);
  return true;
}

void close_file(CHANNEL_T* ch) {
  // A printer channel has no pooled file open, so it returns before the pool calls.
  if (ch->printer >= 0) {
    plat::printer_close(ch->printer);
    ch->printer = -1;
    return;
  }
  uint8_t status = 0;
  file_pool_pin(&ch->file, 0);
  file_close(&ch->file, &status);
}

// Writes n bytes at `at`; a failed write is error 4127, a short one error 1.
bool raw_write(CHANNEL_T* ch, const void* data, size_t n, int64_t at) {
  if (n == 0) return true;
  size_t done;
  if (ch->printer >= 0) {
    int64_t rc = plat::printer_write(ch->printer, data, n);
    done = rc < 0 ? 0 : size_t(rc);
  } else {
    uint8_t status = 0;
    done = file_write_at(&ch->file, data, &status, n, at);
  }
  if (done == n) return true;
  // Nothing written at all gives 4127. With 10 of 20 bytes written the error is 1, the number the
  // close operations test for to return 255.
  set_error(done == 0 ? 4127 : 1);
  ch->status = 1;
  return false;
}

size_t raw_read(CHANNEL_T* ch, void* data, size_t n, int64_t at) {
  // Zero bytes look like the end of the data to the callers, so a read from a printer channel sets
  // its status.
  if (ch->printer >= 0) return 0;
  uint8_t status = 0;
  return file_read_at(&ch->file, data, &status, n, at);
}

int64_t raw_size(CHANNEL_T* ch) {
  if (ch->printer >= 0) return 0;
  uint8_t status = 0;
  int64_t n = file_size(&ch->file, &status);
  return n < 0 ? 0 : n;
}

// FILE.

void write_out(CHANNEL_T* ch) {
  if (!ch->changed) return;
  // Covers both cases: 3 bytes changed at the start of a 100-byte window write all 100 back, while
  // output that has reached offset 120 writes 120.
  uint32_t n = ch->offset > ch->valid ? ch->offset : ch->valid;
  // Cleared before the write, so a failed write is reported once and not tried again by the next
  // flush or close.
  ch->changed = 0;
  raw_write(ch, ch->buffer, n, ch->position);
}

void file_open_common(CHANNEL_T* ch, const char* name, bool create) {
  if (!open_file_for(ch, name, create)) {
    bind_to_nul(ch);
    return;
  }
  if (!mem_alloc(&ch->buffer, ch->buffer_size)) internal_error("seqfile : 198 ( sfcb->seqbuf != 0L )");
  ch->position = 0;
  ch->offset = 0;
  ch->valid = 0;
}

void file_open(CHANNEL_T* ch, const char* name) { file_open_common(ch, name, false); }
void spool_open(CHANNEL_T* ch, const char* name) {
  file_open_common(ch, name, ch->mode != CHANNEL_INPUT);
}

void file_fill(CHANNEL_T* ch) {
  write_out(ch);
  ch->position += ch->valid;
  ch->offset = 0;
  ch->valid = 0;
  // Leaves character 26 at the start of the buffer when the read brings nothing; otherwise the
  // data overwrites it.
  ch->buffer[0] = 26;
  size_t n = raw_read(ch, ch->buffer, ch->buffer_size, ch->position);
  ch->valid = uint32_t(n);
  if (n == 0) ch->status = 1;
}

void file_flush(CHANNEL_T* ch) {
  if (!ch->changed) return;
  uint32_t n = ch->offset > ch->valid ? ch->offset : ch->valid;
  write_out(ch);
  ch->position += n;
  ch->offset = 0;
  ch->valid = 0;
  // If the file goes on after the bytes just written, the next window is loaded; at the end of the
  // file the window stays empty.
  if (ch->position < raw_size(ch))
    ch->valid = uint32_t(raw_read(ch, ch->buffer, ch->buffer_size, ch->position));
}

void file_seek(CHANNEL_T* ch, int64_t target) {
  ch->status = 0;
  // The end of the window counts as inside: with position 1000 and 500 valid bytes, target 1500
  // just sets offset 500. Changed bytes stay in the buffer and are written later.
  if (target != -1 && target >= ch->position && target <= ch->position + ch->valid) {
    ch->offset = uint32_t(target - ch->position);
    ch->mode = CHANNEL_INPUT;
    return;
  }
  // Must come before position is altered, since the changed bytes belong at the old position.
  write_out(ch);
  ch->offset = 0;
  ch->valid = 0;
  if (target == -1) {
    // The window starts one byte before the end; a trailing end-of-file character is
    // overwritten by what is appended. An empty file starts at 0.
    int64_t size = raw_size(ch);
    ch->mode = CHANNEL_OUTPUT;
    if (size <= 0) {
      ch->position = 0;
      return;
    }
    ch->position = size - 1;
    if (raw_read(ch, ch->buffer, 1, ch->position) == 1) {
      ch->valid = 1;
      // For a file of 100 bytes the window starts at 99. If that byte is the end-of-file
      // character, offset 0 lets new output replace it; if not, offset 1 puts new output at 100.
      // With the character set to none, the last byte is kept.
      ch->offset = (is_char(ch->eof_char) && ch->buffer[0] == ch->eof_char) ? 0 : 1;
      if (ch->offset == 0) ch->valid = 0;
    } else {
      ch->position = size;
    }
    return;
  }
  ch->mode = CHANNEL_INPUT;
  ch->position = target < 0 ? 0 : target;
  ch->valid = uint32_t(raw_read(ch, ch->buffer, ch->buffer_size, ch->position));
}

int file_close_op(CHANNEL_T* ch) {
  // Put through the device while the buffer still exists, so that the write_out below carries it
  // to the file.
  if (ch->text_mode == TEXT_PC && ch->mode != CHANNEL_INPUT && is_char(ch->eof_char))
    ch->device->ops.put_char(ch, ch->eof_char);
  write_out(ch);
  close_file(ch);
  mem_free(&ch->buffer);
  return error_number() == 1 ? 255 : 0;
}

int spool_close(CHANNEL_T* ch) {
  char name[POOL_NAME_SIZE];
  // Copied before the close because the hook runs after it, when the channel's file record is no
  // longer in use.
  size_t len = strnlen(ch->file.name, sizeof name - 1);
  std::memcpy(name, ch->file.name, len);
  name[len] = '\0';
  int r = file_close_op(ch);
  if (channel_closed_file_hook) channel_closed_file_hook(name);
  return r;
}

// DIRECT.

void direct_open_common(CHANNEL_T* ch, const char* name, bool create) {
  if (!open_file_for(ch, name, create)) {
    bind_to_nul(ch);
    return;
  }
  ch->position = 0;
  ch->offset = 0;
  ch->valid = 0;
}

void direct_open(CHANNEL_T* ch, const char* name) { direct_open_common(ch, name, false); }
void spooldirect_open(CHANNEL_T* ch, const char* name) {
  // Overrides the requested mode, so even an input open creates the file and a printer name is
  // accepted.
  ch->mode = CHANNEL_OUTPUT;
  direct_open_common(ch, name, true);
}

int direct_get_char(CHANNEL_T* ch) {
  uint8_t b = 0;
  if (raw_read(ch, &b, 1, ch->position) != 1) {
    ch->status = 1;
    return 26;
  }
  ch->position++;
  int c = ch->text_mode != TEXT_BINARY ? (b & char_mask) : b;
  // The end-of-file character is still returned and position is already past it; the status alone
  // marks the end.
  if (is_char(ch->eof_char) && c == ch->eof_char) ch->status = 1;
  return c;
}

int direct_put_char(CHANNEL_T* ch, int c) {
  uint8_t b = uint8_t(c);
  // A failed write leaves position where it was, so the next byte goes to the same place.
  if (!raw_write(ch, &b, 1, ch->position)) return -1;
  ch->position++;
  return c;
}

void direct_seek(CHANNEL_T* ch, int64_t target) {
  ch->status = 0;
  // Here -1 means the end of the file; other negative targets become 0.
  ch->position = target == -1 ? raw_size(ch) : (target < 0 ? 0 : target);
}

int direct_close(CHANNEL_T* ch) {
  if (ch->text_mode == TEXT_PC && ch->mode != CHANNEL_INPUT && is_char(ch->eof_char)) {
    uint8_t b = uint8_t(ch->eof_char);
    if (ch->printer >= 0) {
      plat::printer_write(ch->printer, &b, 1);
    } else {
      uint8_t status = 0;
      file_write_at(&ch->file, &b, &status, 1, ch->position);  // a failure is not reported
    }
  }
  close_file(ch);
  return error_number() == 1 ? 255 : 0;
}

int spooldirect_close(CHANNEL_T* ch) {
  char name[POOL_NAME_SIZE];
  size_t len = strnlen(ch->file.name, sizeof name - 1);
  std::memcpy(name, ch->file.name, len);
  name[len] = '\0';
  int r = direct_close(ch);
  if (channel_closed_file_hook) channel_closed_file_hook(name);
  return r;
}

}  // namespace

void register_file_device() {
  DEVICE_T* d = register_device("FILE");
  init_channel_ops(d);
  d->ops.open = file_open;
  d->ops.close = file_close_op;
  d->ops.fill = file_fill;
  d->ops.flush = file_flush;
  d->ops.seek = file_seek;
}

void register_spool_device() {
  DEVICE_T* d = register_device("SPOOL");
  init_channel_ops(d);
  d->ops.open = spool_open;
  d->ops.close = spool_close;
  d->ops.fill = file_fill;
  d->ops.flush = file_flush;
  d->ops.seek = file_seek;
}

void register_direct_device() {
  DEVICE_T* d = register_device("DIRECT");
  init_channel_ops_unbuffered(d);
  d->ops.open = direct_open;
  d->ops.close = direct_close;
  d->ops.get_char = direct_get_char;
  d->ops.put_char = direct_put_char;
  d->ops.seek = direct_seek;
}

void register_spooldirect_device() {
  DEVICE_T* d = register_device("SPOOLDIRECT");
  init_channel_ops_unbuffered(d);
  d->ops.open = spooldirect_open;
  d->ops.close = spooldirect_close;
  d->ops.get_char = direct_get_char;
  d->ops.put_char = direct_put_char;
  d->ops.seek = direct_seek;
}

}  // namespace qx
