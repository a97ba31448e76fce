// The tools' UI program: the loading proper of a tool's compiled program file (header, page
// and window tables, data and argument-list areas, the instruction array read whole, the image
// buffer with every window placed as QXRUN's loader places it, the program's names), its
// version check and its release. The start-up line reader and the texts by number build on
// this state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"
#include "lib/progfile.h"

namespace qx {

constexpr size_t UI_INSTRUCTION_SIZE = 12;
constexpr size_t UI_NAME_SIZE = 16;          // 15 characters and the zero
constexpr size_t UI_HEADER_COPY_FIRST = 80;  // the kept copy of header bytes 80-155
constexpr size_t UI_HEADER_COPY_SIZE = 76;

// The loader state: one UI program per tool at a time. Every pointer is null while its block
// does not exist; page p (1..page_count) is page record p - 1, window w (1..window_count) is
// window record w.
struct UI_PROGRAM_T {
  POOLED_FILE_T file = {};            // the program file, open while the tool runs
  uint8_t file_open = 0;
  uint8_t header[PROGRAM_HEADER_SIZE] = {};
  uint8_t header_copy[UI_HEADER_COPY_SIZE] = {};
  uint8_t* page_table = nullptr;
  int32_t page_count = 0;
  uint8_t* window_table = nullptr;
  int32_t window_count = 0;
  uint8_t* data = nullptr;            // data_size + 1 bytes
  uint32_t data_size = 0;
  uint8_t* arglist = nullptr;         // the argument-list area, or the data area when it serves
  uint32_t arglist_size = 0;
  uint8_t* code = nullptr;            // (last_instruction + 1) records of 12 bytes
  int32_t last_instruction = 0;
  uint8_t* image = nullptr;
  uint32_t image_size = 0;
  // Display registers.
  int screen_attribute = 1;
  int page_colour = 2;
  int window_colour = 1;              // the default window colour
  int forced_colour = 0;              // 0 none
  int current_page = 0;
  int current_window = 0;
  uint8_t window_record[WINDOW_RECORD_SIZE] = {};  // copy of the current window's record
  uint32_t window_slot = 0;           // its place in the image buffer
  // The current line.
  uint8_t line[UI_INSTRUCTION_SIZE] = {};
  uint16_t command = 0;
  uint8_t operand1[3] = {}, operand2[3] = {};
  int32_t line_number = 1;            // the next line to run
  uint8_t end = 0;
  char pads[8] = {};                  // header bytes 0xDC..0xE3
  char name[UI_NAME_SIZE] = {};       // the title before its first ","
  char second_name[UI_NAME_SIZE] = {};
};
extern UI_PROGRAM_T ui_program;

// Opens `name` + ".VRX" (an empty name is "MENU") along the data path and loads it. Result 1;
// 0 with the error pending and nothing kept: 31 not found (the screen is cleared, the name is
// the detail), 30 a short read or a section or page text outside the file, 35 a format mark
// other than 1 or counts the file cannot hold, 36 an image buffer of 65536 bytes or more or no
// memory for it. A window that a page names past the window count is the loader's fatal stop.
// A failed allocation of a section is the internal-error stop "util : 329 ( vrx_data_p != 0L )".
int open_ui_program_file(const char* name);

// Shows a pending error, closes the program file and frees every table and area.
void close_ui_program_file();

// The page table, the window table and the image buffer (and the areas read with them) freed.
void free_ui_tables();

// When the program's compiler revision (header long 0x90) is not `expected`: error 99 with the
// detail ".EXE : <expected>  - .VRX : <low 16 bits of the revision>" and the fatal stop.
void check_ui_program_version(int expected);

// The compiler revision of the loaded program.
int32_t ui_program_revision();

// Page record p (1..page_count) and window record w (1..window_count); null outside.
uint8_t* ui_page_record(int p);
uint8_t* ui_window_record(int w);

}  // namespace qx
