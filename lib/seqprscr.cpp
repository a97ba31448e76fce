// The screen printout's output through a channel: print_screen opens the channel for output
// on its name, writes a line per screen row and closes it.
#include "lib/screen.h"
#include "lib/seqdev.h"

namespace qx {

namespace {

void* open_output(const char* name) {
  CHANNEL_T* ch = new CHANNEL_T;
  open_channel(ch, name, CHANNEL_OUTPUT);
  return ch;  // a failed open leaves it on NUL: the first write reports error 32
}

void write_line(void* channel, const char* text) {
  channel_write_line(static_cast<CHANNEL_T*>(channel), text);
}

void close(void* channel) {
  CHANNEL_T* ch = static_cast<CHANNEL_T*>(channel);
  close_channel(ch);
  delete ch;
}

}  // namespace

void install_print_screen_channel() { print_screen_channel = {open_output, write_line, close}; }

}  // namespace qx
