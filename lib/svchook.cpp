// The core services' outward hooks and their minimal defaults.
#include "lib/svchook.h"

#include <cstdlib>
#include <cstring>

#include "platform/stdstream.h"

namespace qx {

static void no_console() {}

static void default_fatal_exit() { std::exit(223); }

static void default_internal_error(const char* check_text) {
  const char* head = "\nInternal Error! ==> ";
  plat::write_stderr(head, std::strlen(head));
  plat::write_stderr(check_text, std::strlen(check_text));
  plat::write_stderr("\n", 1);
  std::exit(1);
}

static void default_put_char(int c) {
  unsigned char b = static_cast<unsigned char>(c);
  plat::write_stdout(&b, 1);
}

static void no_stop() {}

void (*console_restore_hook)() = no_console;
void (*fatal_exit_hook)() = default_fatal_exit;
void (*internal_error_hook)(const char*) = default_internal_error;
void (*screen_put_char_hook)(int) = default_put_char;
void (*stop_program_hook)() = no_stop;

void call_fatal_exit() {
  fatal_exit_hook();
  std::exit(223);
}

void call_internal_error(const char* check_text) {
  internal_error_hook(check_text);
  std::exit(1);
}

}  // namespace qx
