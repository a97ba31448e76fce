// What QXSETUP's dialogue needs of the world: the screen driver it writes through, the keys it
// reads, the termlist.cfg and filelist.cfg files, and the output channel of the print function.
// The program fills the table with the library's drivers; tests fill it with a script.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::setup {

struct SETUP_IO_T {
  // Writes text through the current screen driver ("\n" is a new line, 8 a backspace).
  void (*write)(const char* text);
  // Waits for the next key and returns its character code 0..255 (Backspace is 8, Enter 13);
  // -1 when the input has ended.
  int (*read_key)();
  // Normal attribute, then the working record's clear-screen codes through its driver.
  void (*clear_screen)();
  // Selects the screen driver of the working record's screen-write mode and takes its size.
  void (*select_driver)();
  // Shows or hides the hardware cursor.
  void (*show_cursor)(int on);

  // Reads the termlist.cfg in use (HOME first, then along the data path) whole into *image
  // and sets the path in use. 0 when no file opened or it cannot be read.
  int (*load_termlist)(std::string* path_in_use, std::string* image);
  // Stores the new termlist.cfg image: into HOME's termlist.cfg when the current directory is
  // HOME and the file in use is another one (the file in use stays as it was), else into the
  // file in use; replaced in one step, so that a failure leaves the old file whole. 1 on
  // success.
  int (*save_termlist)(const std::string& path_in_use, const std::string& image);
  // Writes entry 0 of filelist.cfg (128 bytes at offset 0), creating the file when it cannot
  // be opened, never truncating it. 1 on success.
  int (*write_filelist_entry0)(const uint8_t entry[128]);

  // The output channel of the print function: opens `name` ("=%PRN:" or a file name) for
  // output; writes a line (the line end is added); closes it. open returns 1 on success.
  int (*open_output)(const char* name);
  int (*output_line)(const char* line);
  int (*close_output)();
  // 1 when `name` passes the file-name check.
  int (*valid_file_name)(const char* name);
  // Ends the program with `code` (Ctrl-C, or the end of the input). Does not return.
  void (*terminate)(int code);
  // Writes the message of a failure that ends the program (a failed save) so that it stays
  // readable after the program has ended. Null: written as any other text.
  void (*failure)(const char* text);
};

// Runs QXSETUP's dialogue over `io` with the library's terminal record as the working record.
// Returns the exit code: 0 after a normal end, abort or Ctrl-C; 1 when saving failed.
int run_setup(const SETUP_IO_T& io);

}  // namespace qx::setup
