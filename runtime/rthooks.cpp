// The hook table of the interpreter's later pieces and the wrappers that give each hook its
// null behaviour.
#include "runtime/rthooks.h"

#include "lib/keyboard.h"
#include "lib/keytab.h"

namespace qx {

RUNTIME_HOOKS_T runtime_hooks = {};

void hook_ui_startup() {
  if (runtime_hooks.ui_startup) runtime_hooks.ui_startup();
}

void hook_create_desktop() {
  if (runtime_hooks.create_desktop) runtime_hooks.create_desktop();
}

void hook_ui_shutdown() {
  if (runtime_hooks.ui_shutdown) runtime_hooks.ui_shutdown();
}

int hook_poll_key_event() {
  if (runtime_hooks.poll_key_event) return runtime_hooks.poll_key_event();
  uint16_t code = poll_key_code();
  return code ? key_logical(code) : 0;
}

int hook_get_key_event() {
  if (runtime_hooks.get_key_event) return runtime_hooks.get_key_event();
  return key_logical(read_key_code());
}

}  // namespace qx
