// The core services' outward hooks and their minimal defaults.
#include "lib/svchook.h"

#include "lib/dmdsteps.h"
#include "platform/exits.h"
#include "platform/stdstream.h"

namespace qx {

static void default_put_char(int c) {
  unsigned char b = static_cast<unsigned char>(c);
  plat::write_stdout(&b, 1);
}

static void no_stop() {}

void (*screen_put_char_hook)(int) = default_put_char;
void (*stop_program_hook)() = no_stop;

void console_hand_back() { startup_console_restore(); }

void stop_with_code(int code) { plat::exit_process(code); }

}  // namespace qx
