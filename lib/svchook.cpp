// The core services' outward hooks and their minimal defaults.
#include "lib/svchook.h"

#include "lib/dmdsteps.h"
#include "platform/exits.h"

namespace qx {

static void no_stop() {}

void (*stop_program_hook)() = no_stop;

void console_hand_back() { startup_console_restore(); }

void stop_with_code(int code) { plat::exit_process(code); }

}  // namespace qx
