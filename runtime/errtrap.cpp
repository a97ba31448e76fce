// The error trap, the delivery of an error to the program's error object, and its display.
#include "runtime/errtrap.h"

#include "lib/errstat.h"
#include "lib/screen.h"
#include "runtime/cmdloop.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"

namespace qx {

void trap_error(int32_t label) {
  if (!interp.error_noted) {
    intvar[IV_ERROR_NUMBER] = err_state.number;
    intvar[IV_ERROR_LINE] = err_state.line;
    intvar[IV_CRITICAL_CODE] = err_state.critical_code;
    intvar[IV_DOS_ERROR] = err_state.dos_ext_error;
    interp.error_noted = 1;
  }
  if (label < 0) {
    indicator[IND_ERROR_TRAPPED] = 1;
  } else {
    // An error shown while a page is on the screen stays on its bottom line; otherwise it is
    // written at the cursor.
    err_state.display_mode = display.current_page != 0 ? 1 : 0;
    interp.entry_skip = 0;
    if (label > 0 && !indicator[IND_ERROR_TRAPPED] && interp.handler_depth == 0) {
      gosub(label);
      interp.handler_depth = intvar[IV_RETURN_DEPTH];
      // A stop already asked for stays (a method return keeps its 2); 97 always stops.
      if (err_state.number == 97) interp.stop = 1;
      if (!interp.stop) clear_error();
      indicator[IND_ERROR_TRAPPED] = 1;
    }
    interp.error_noted = 0;
    handle_pending_error();
  }
  if (interp.stop == 1) intvar[IV_EXIT_VALUE] = -1;
}

void handle_pending_error() {
  if (!error_pending()) return;
  indicator[IND_ERROR_TRAPPED] = 1;
  int object = intvar[IV_ERROR_OBJECT];
  if (object != 0 && err_state.number != 10 && runtime_hooks.send_error_to_object) {
    uint8_t stop = interp.stop;
    interp.stop = 0;
    runtime_hooks.send_error_to_object(object, err_state.number, err_state.line);
    if (stop) interp.stop = stop;
    return;
  }
  report_pending_error();
}

void report_pending_error() {
  if (interp.stop || error_is_fatal(err_state.number)) interp.stop = 1;
  if (interp.stop) screen_new_line();
  show_error();
}

}  // namespace qx
