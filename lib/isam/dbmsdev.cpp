// The DBMS device over the channel layer's buffered operations: open selects the file and the
// field and makes the field's bytes the buffer window; filling ends the data, flushing is a
// full field (error 29); closing a T or B field stores its new length word. The device keeps
// the channels open on it, so that closing a file detaches them before its buffer is freed.
#include "lib/isam/dbmsdev.h"

#include <cstring>
#include <list>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"

namespace qx {

namespace {

constexpr uint16_t LENGTH_WORD_FLAG = 0x100;  // the window is preceded by a length word
constexpr int16_t NO_CHARACTER = -2;

// One open DBMS channel.
struct DBMS_CHANNEL_T {
  CHANNEL_T* ch;
  int file;
};
std::list<DBMS_CHANNEL_T> open_channels;
DEVICE_T* dbms_device = nullptr;

// The first run of digits from *p on, bounded; *p moves past it.
long digits(const char*& p) {
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  long v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < 100000) v = v * 10 + (*p - '0');
    ++p;
  }
  return v;
}

void at_end(CHANNEL_T* ch) {
  ch->status = 1;
  ch->buffer = nullptr;
  ch->buffer_size = 0;
  ch->valid = 0;
  ch->offset = 0;
}

DBMS_CHANNEL_T* entry_of(CHANNEL_T* ch) {
  for (DBMS_CHANNEL_T& e : open_channels)
    if (&e == ch->device_data && e.ch == ch) return &e;
  return nullptr;
}

void forget(CHANNEL_T* ch) {
  open_channels.remove_if([ch](const DBMS_CHANNEL_T& e) { return e.ch == ch; });
}

void dbms_open(CHANNEL_T* ch, const char* rest) {
  forget(ch);
  ch->device_data = nullptr;
  ch->position = 0;
  at_end(ch);
  ch->status = 0;
  const char* p = rest ? rest : "";
  long file = digits(p);
  if (*p) ++p;  // the one character between the two numbers
  long field = 0;
  while (*p >= '0' && *p <= '9') {
    if (field < 100000) field = field * 10 + (*p - '0');
    ++p;
  }
  bool ok = select_field(int(file > 256 ? 256 : file), int(field > 256 ? 256 : field));
  FCB_T* f = ok ? open_file_block(int(file)) : nullptr;
  if (ok && ch->mode != CHANNEL_INPUT && fcb_byte(f, H_ACTIVE) && (fcb_mode(f) & MODE_FIXED)) {
    set_error(66);
    ok = false;
  }
  if (ok && field == 0) {
    set_error(4146);
    ok = false;
  }
  int m = int(field);
  int pos = ok ? field_position(f, m) - 1 : 0;
  int size = ok ? field_length(f, m) : 0;
  if (ok && (pos < 0 || size <= 0 || pos + size > fcb_record_length(f))) {
    set_error(4146);
    ok = false;
  }
  // Writing replaces the field's bytes: the old keys of every index the field touches go out
  // first, as a field store does.
  if (ok && ch->mode != CHANNEL_INPUT && field_index_mask(f, m) != 0 && !remove_changed_keys(f, m))
    ok = false;
  if (!ok) {
    ch->status = 1;
    return;
  }
  uint8_t* window = f->record + pos;
  int type = field_type(f, m);
  bool text = type == FT_T || type == FT_B;
  if (text) {
    ch->text_mode = TEXT_BINARY;
    if (type == FT_B) {
      ch->eol2 = NO_CHARACTER;
      ch->eof_char = NO_CHARACTER;
    }
  }
  ch->offset = 0;
  if (ch->mode != CHANNEL_INPUT) fcb_set_byte(f, H_CHANGED, 1);
  uint32_t valid = uint32_t(size);
  if (text) {
    if (size < 2) {
      ch->status = 1;
      return;
    }
    ch->flags |= LENGTH_WORD_FLAG;
    if (ch->mode == CHANNEL_OUTPUT) {
      std::memset(window, 0, size_t(size));
      valid = 0;
    } else {
      // A damaged length word never lets the window run past the field.
      valid = get_le16(window);
      if (valid > uint32_t(size - 2)) valid = uint32_t(size - 2);
    }
    window += 2;
    size -= 2;
  }
  ch->buffer = window;
  ch->buffer_size = uint32_t(size);
  ch->valid = valid;
  open_channels.push_back({ch, int(file)});
  ch->device_data = &open_channels.back();
}

void store_length_word(CHANNEL_T* ch) {
  if (ch->changed && (ch->flags & LENGTH_WORD_FLAG) && ch->buffer) {
    uint32_t n = ch->offset > ch->valid ? ch->offset : ch->valid;
    put_le16(ch->buffer - 2, uint16_t(n));
  }
}

int dbms_close(CHANNEL_T* ch) {
  if (entry_of(ch)) store_length_word(ch);
  forget(ch);
  ch->device_data = nullptr;
  ch->buffer = nullptr;
  return 0;
}

void dbms_fill(CHANNEL_T* ch) {
  ch->status = 1;
  ch->offset = 0;
}

void dbms_flush(CHANNEL_T* ch) {
  set_error(29);
  ch->status = 1;
}

// Closing file n: its channels store what they wrote and let go of its record buffer.
void close_file_channels(int n) {
  for (auto it = open_channels.begin(); it != open_channels.end();) {
    CHANNEL_T* ch = it->ch;
    if (it->file == n && ch->device == dbms_device && ch->device_data == &*it) {
      store_length_word(ch);
      ch->device_data = nullptr;
      at_end(ch);
      it = open_channels.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void register_dbms_device() {
  DEVICE_T* d = register_device("DBMS");
  init_channel_ops(d);
  d->ops.open = dbms_open;
  d->ops.close = dbms_close;
  d->ops.fill = dbms_fill;
  d->ops.flush = dbms_flush;
  d->ops.seek = channel_seek_in_buffer;
  dbms_device = d;
  db_close_hook = close_file_channels;
}

}  // namespace qx
