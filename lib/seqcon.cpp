// The console devices: CON (standard input, edited line by line with echo when it is a
// terminal, and the screen driver for output) and LST (the printer channel, opened lazily on
// QXPRINTER or "=%PRN:" at its first output).
#include <cstdlib>
#include <string>

#include "lib/seqdev.h"
#include "lib/dmdsetup.h"
#include "lib/screen.h"
#include "platform/envtab.h"
#include "platform/files.h"
#include "platform/stdstream.h"

namespace qx {

namespace {

bool is_char(int16_t c) { return c >= 0 && c <= 255; }

// The console line being handed over, as DOS console input gave it in text mode: the edited
// text and a line feed.
std::string console_line;
size_t console_pos = 0;
constexpr size_t CONSOLE_LINE_MAX = 255;

int pending_byte = -1;  // a byte read after a CR that was not a LF

void echo(int c) { screen_put_char(c); }

// Reads and edits one line from the terminal; false when the input has ended.
bool edit_console_line() {
  console_line.clear();
  console_pos = 0;
  for (;;) {
    unsigned char b = 0;
    if (plat::read_stdin_byte(&b) <= 0) return !console_line.empty();
    if (b == 13 || b == 10) {
      echo(13);
      echo(10);
      console_line += '\n';
      return true;
    }
    if (b == 8 || b == 127) {
      if (!console_line.empty()) {
        console_line.pop_back();
        echo(8);
        echo(' ');
        echo(8);
      }
      continue;
    }
    if (b == 26) {  // Ctrl-Z: the end of input, shown as DOS showed it
      if (console_line.size() < CONSOLE_LINE_MAX) console_line += char(26);
      echo('^');
      echo('Z');
      continue;
    }
    if (b < 32 && b != 9) continue;
    if (console_line.size() >= CONSOLE_LINE_MAX) {
      echo(7);
      continue;
    }
    console_line += char(b);
    echo(b);
  }
}

int console_byte(CHANNEL_T* ch) {
  int c;
  if (plat::stdin_is_terminal()) {
    if (console_pos >= console_line.size() && !edit_console_line()) {
      ch->status = 1;
      return 26;
    }
    c = static_cast<unsigned char>(console_line[console_pos++]);
  } else {
    // Text-mode input: CR LF arrives as LF.
    unsigned char b = 0;
    if (pending_byte >= 0) {
      b = static_cast<unsigned char>(pending_byte);
      pending_byte = -1;
    } else if (plat::read_stdin_byte(&b) <= 0) {
      ch->status = 1;
      return 26;
    }
    if (b == 13) {
      unsigned char next = 0;
      if (plat::read_stdin_byte(&next) > 0) {
        if (next == 10) b = 10;
        else pending_byte = next;
      }
    }
    c = b;
  }
  if (ch->text_mode != TEXT_BINARY) c &= char_mask;
  if (is_char(ch->eof_char) && c == ch->eof_char) ch->status = 1;
  return c;
}

void con_open(CHANNEL_T* ch, const char*) { ch->eol2 = CHANNEL_NO_CHAR; }
int con_put_char(CHANNEL_T*, int c) {
  screen_put_char(c);
  return c;
}

// LST: the first output reopens the channel on the printer's channel name.
int lst_depth = 0;

void lst_reopen(CHANNEL_T* ch) {
  int16_t eol = ch->eol, eol2 = ch->eol2, eof_char = ch->eof_char, text_mode = ch->text_mode;
  uint16_t width = ch->width;
  int mode = ch->mode;
  const char* target = plat::get_env("QXPRINTER");
  if (!target || !*target || lst_depth > 0) target = "=%PRN:";
  ++lst_depth;
  push_open_mode(plat::OPEN_WRITE);
  open_channel(ch, target, mode);
  // A printer channel that names LST again would reopen itself at every output.
  if (ch->device && std::string(ch->device->name) == "LST") open_channel(ch, "=%PRN:", mode);
  pop_open_mode();
  --lst_depth;
  ch->eol = eol;
  ch->eol2 = eol2;
  ch->eof_char = eof_char;
  ch->width = width;
  if (text_mode != TEXT_TEXT) channel_device(ch)->ops.set_text_mode(ch, text_mode);
}

int lst_put_char(CHANNEL_T* ch, int c) {
  lst_reopen(ch);
  return channel_device(ch)->ops.put_char(ch, c);
}

void lst_write_string(CHANNEL_T* ch, const char* text) {
  lst_reopen(ch);
  channel_device(ch)->ops.write_string(ch, text);
}

size_t lst_write_block(CHANNEL_T* ch, const void* data, size_t n) {
  lst_reopen(ch);
  return channel_device(ch)->ops.write_block(ch, data, n);
}

}  // namespace

void register_con_device() {
  DEVICE_T* d = register_device("CON");
  init_channel_ops_unbuffered(d);
  d->ops.open = con_open;
  d->ops.get_char = console_byte;
  d->ops.put_char = con_put_char;
}

void register_lst_device() {
  DEVICE_T* d = register_device("LST");
  init_channel_ops_unbuffered(d);
  d->ops.get_char = console_byte;
  d->ops.put_char = lst_put_char;
  d->ops.write_string = lst_write_string;
  d->ops.write_block = lst_write_block;
}

}  // namespace qx
