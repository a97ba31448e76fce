// The internal-error stop that every failed allocation check and consistency check ends in.
#include <cstdio>
#include <cstdlib>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "platform/exits.h"

namespace qx {

void internal_check_text(char* out, size_t size, const char* module, int line,
                         const char* pointer) {
  std::snprintf(out, size, "%s : %d ( %s != 0L )", module, line, pointer);
}

// Files are closed and the console restored before anything is printed; a null check_text prints
// as empty.
void internal_error(const char* check_text) {
  keep_last_message_at_end();
  shutdown_close_all_files();
  startup_console_restore();
  if (err_state.pending)
    std::fprintf(stderr, "\n<< STATUS #%u >>", unsigned(uint16_t(err_state.number)));
  std::fprintf(stderr, "\nInternal Error! ==> %s\n", check_text ? check_text : "");
  std::fprintf(stderr, "Please ask the developer of this program to report the error above.\n");
  // Pushes the text out before the process ends.
  std::fflush(stderr);
  plat::exit_process(EXIT_INTERNAL);
}

}  // namespace qx
