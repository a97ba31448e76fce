// The core services' outward hooks and their minimal defaults.
#include "lib/svchook.h"

#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "platform/exits.h"

namespace qx {

static void no_stop() {}

void (*stop_program_hook)() = no_stop;

void console_hand_back() {
  keep_last_message_at_end();  // only the damage stops hand the console back this way
  startup_console_restore();
}

void stop_with_code(int code) { plat::exit_process(code); }

}  // namespace qx
