// The start-up steps over the library's modules, and the engine's steps through its hooks.
#include "lib/dmdsteps.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/critprmt.h"
#include "lib/filepool.h"
#include "lib/getqx.h"
#include "lib/heap.h"
#include "lib/rdini.h"
#include "lib/screen.h"
#include "lib/seqdev.h"

namespace qx {

namespace {

// Without the engine, filelist.cfg is opened through the pool and kept open.
POOLED_FILE_T own_filelist;
bool own_filelist_open = false;

int own_filelist_open_fn() {
  if (own_filelist_open) return 1;
  uint8_t status = 255;
  open_file(&own_filelist, "filelist.cfg", &status);
  own_filelist_open = status == 0;
  return own_filelist_open ? 1 : 0;
}

void own_filelist_close_fn() {
  if (!own_filelist_open) return;
  uint8_t status = 0;
  file_close(&own_filelist, &status);
  own_filelist_open = false;
}

void no_file_table() {}

const ENGINE_HOOKS_T library_hooks = {file_pool_init, own_filelist_open_fn, own_filelist_close_fn,
                                      no_file_table};
const ENGINE_HOOKS_T* engine = &library_hooks;

}  // namespace

void set_engine_hooks(const ENGINE_HOOKS_T* hooks) { engine = hooks ? hooks : &library_hooks; }

void startup_heap() { heap_init(); }

// The critical-error handler is called from the file pool and the channels whenever the
// platform reports an error that DOS would have asked the user about; its prompt goes to the
// bottom row of the PC screen.
void startup_critical_errors() { critical_error_setup(); }

void startup_console_prepare() {
  select_screen_driver(0);
  console_prepare();
}

void startup_console_restore() { console_restore(); }

void startup_search_path() { read_search_path(); }

// The engine's set-up starts the file pool itself; without the engine only the pool starts.
void startup_multiuser() { engine->multiuser_init(); }

void startup_devices() { register_standard_devices(); }

int startup_load_terminal() { return load_terminal(nullptr, 0) == 0 ? 1 : 0; }

int startup_open_filelist() { return engine->filelist_open(); }

void startup_close_filelist() { engine->filelist_close(); }

// QXINI.CFG, read through an input channel.
void startup_read_settings() { read_ini_file(nullptr); }

void startup_clear_screen(int keep_screen) {
  screen_set_attribute(ATTR_NORMAL);
  if (!keep_screen) screen_clear();
}

void startup_screen_line(const char* text) { screen_write_line(text); }

void startup_file_table() { engine->file_table_clear(); }

void shutdown_close_all_files() { file_pool_close_all(1); }

}  // namespace qx
