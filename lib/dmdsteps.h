// The start-up steps that stand on other modules (heap, console, search list, file pool,
// devices, terminal record, settings, file table), each a named function that the start-up
// calls in its order. The engine lies above this library: its steps (multi-user set-up,
// filelist.cfg, the file table) are reached through hooks that the program fills.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// The engine's part of the start-up and shut-down.
struct ENGINE_HOOKS_T {
  void (*multiuser_init)();    // QXLOCKDELAY, multi-user mode on, the share mode
  int (*filelist_open)();      // opens filelist.cfg and keeps it open; 1 when open
  void (*filelist_close)();
  void (*file_table_clear)();  // empties the file table
};
// Installs the engine's hooks (null: the library's own, which open filelist.cfg through the
// file pool and know no file table).
void set_engine_hooks(const ENGINE_HOOKS_T* hooks);

// The heap's set-up.
void startup_heap();
// The critical-error handler.
void startup_critical_errors();
// Screen driver 0, screen mode 0, and the console made ready for the program.
void startup_console_prepare();
// Gives the console back as it was before the program started.
void startup_console_restore();
// Builds the QXPATH search list.
void startup_search_path();
// The engine's multi-user set-up and the file pool.
void startup_multiuser();
// Registers the standard channel devices.
void startup_devices();
// Loads termlist.cfg record 0; 0 when it cannot be found or read.
int startup_load_terminal();
// Opens filelist.cfg and keeps it open for the engine; 0 when it cannot be opened.
int startup_open_filelist();
// Closes filelist.cfg.
void startup_close_filelist();
// Reads QXINI.CFG.
void startup_read_settings();
// Normal attribute, and the screen cleared unless `keep_screen`.
void startup_clear_screen(int keep_screen);
// Writes a line through the screen driver (start-up messages once the console is prepared).
void startup_screen_line(const char* text);
// Empties the engine's file table.
void startup_file_table();
// Closes every pooled file (the internal-error stop).
void shutdown_close_all_files();

}  // namespace qx
