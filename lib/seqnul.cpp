// The NUL device: where closed channels go. The first use of a channel that was never opened
// reports that it is not open (error 33 for input, 32 for output); input always ends, output
// is swallowed.
#include <cstdio>

#include "lib/errstat.h"
#include "lib/seqdev.h"

namespace qx {

namespace {

void nul_open(CHANNEL_T* ch, const char*) { ch->position = 1; }

int nul_get_char(CHANNEL_T* ch) {
  if (ch->position == 0) set_error(33);
  ++ch->position;
  ch->status = 1;
  return 26;
}

int nul_put_char(CHANNEL_T* ch, int c) {
  if (ch->position == 0) {
    set_error(32);
    ch->status = 1;
  }
  ++ch->position;
  return c;
}

void nul_seek(CHANNEL_T*, int64_t) {}
int64_t nul_tell(CHANNEL_T*) { return 0; }

DEVICE_T make_nul() {
  DEVICE_T d{};
  std::snprintf(d.name, sizeof d.name, "NUL");
  init_channel_ops_unbuffered(&d);
  d.ops.open = nul_open;
  d.ops.get_char = nul_get_char;
  d.ops.put_char = nul_put_char;
  d.ops.seek = nul_seek;
  d.ops.tell = nul_tell;
  return d;
}

}  // namespace

// The NUL operations, also for channels bound to NUL before any device was registered.
DEVICE_T* nul_device() {
  static DEVICE_T fallback = make_nul();
  DEVICE_T* registered = find_device("NUL");
  return registered ? registered : &fallback;
}

void register_nul_device() {
  DEVICE_T* d = register_device("NUL");
  DEVICE_T proto = make_nul();
  d->ops = proto.ops;
}

}  // namespace qx
