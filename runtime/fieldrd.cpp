// The field reader: read steps over a channel with the end of line and of input folded into
// one at-end flag, and the field and block reads built on them.
#include "runtime/fieldrd.h"

namespace qx {

void read_field_char(FIELD_READER_T* r) {
  if (r->at_end) {
    r->current = r->delimiter;
  } else {
    int c = 0;
    channel_get_char(r->channel, &c);
    if (c == '\r' && !channel_status(r->channel)) channel_get_char(r->channel, &c);
    r->current = c;
    r->at_end = c == '\n' || channel_status(r->channel) != 0;
  }
  r->stop = r->at_end || r->current == r->delimiter;
}

size_t read_field(CHANNEL_T* channel, uint8_t* at_end, char* field, size_t limit) {
  FIELD_READER_T r;
  r.channel = channel;
  channel_last_status = uint8_t(channel_status(channel));
  r.at_end = *at_end || channel_status(channel) != 0;
  r.delimiter = ' ';
  r.current = 0;
  if (!r.at_end) {
    do read_field_char(&r);
    while (!r.at_end && r.current <= ' ');
  }
  bool quoted = !r.at_end && (r.current == '"' || r.current == '\'');
  if (quoted) {
    r.delimiter = r.current;
    read_field_char(&r);
  } else {
    r.delimiter = ',';
  }
  size_t n = 0;
  while (r.current != r.delimiter && !r.at_end) {
    if (n < limit) field[n++] = char(r.current);
    read_field_char(&r);
  }
  if (quoted && !r.at_end) {
    do read_field_char(&r);
    while (r.current != ',' && !r.at_end);
  }
  field[n] = '\0';
  *at_end = r.at_end;
  return n;
}

size_t read_block_chars(CHANNEL_T* channel, int64_t count, char* block, size_t limit) {
  size_t n = 0;
  for (int64_t i = 0; i < count; ++i) {
    int c = 0;
    channel_get_char(channel, &c);
    if (channel_status(channel)) break;
    if (n < limit) block[n++] = char(c);
  }
  block[n] = '\0';
  return n;
}

}  // namespace qx
