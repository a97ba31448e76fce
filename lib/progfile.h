// The compiled program file as every reader of it sees it (QXRUN's loader and the tools' UI
// program loader): the places of the 256-byte header, of a page record and of a window record,
// and the image buffer with every window's slot placed in it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"

namespace qx {

constexpr size_t PROGRAM_HEADER_SIZE = 256;
constexpr size_t PAGE_RECORD_SIZE = 16;
constexpr size_t WINDOW_RECORD_SIZE = 16;
constexpr int64_t PROGRAM_BLOCK = 128;     // sections are addressed in 128-byte blocks
constexpr uint32_t PROGRAM_IMAGE_LIMIT = 65536;

// Places of the program header.
enum : size_t {
  PH_HEADER_LONGS = 0x50,   // 19 longs into integer variables 20 to 38
  PH_LAST_INSTRUCTION = 0x60,
  PH_DATA_SIZE = 0x6C,
  PH_PAGE_COUNT = 0x70,
  PH_WINDOW_COUNT = 0x74,
  PH_ERROR_LABEL = 0x7C,
  PH_REVISION = 0x90,
  PH_CODE_BLOCK = 0xA0,
  PH_DATA_BLOCK = 0xA2,
  PH_WINDOW_BLOCK = 0xA4,
  PH_PAGE_BLOCK = 0xA6,
  PH_SYMBOL_BLOCK = 0xA8,
  PH_SYMBOL_COUNT = 0xAA,
  PH_ARGLIST_BLOCK = 0xAC,
  PH_ARGLIST_SIZE = 0xAE,
  PH_KEY_LABELS = 0xB0,     // 22 signed words into integer variables 40 to 61
  PH_PADS = 0xDC,
  PH_VERSIONS = 0xE4,
  PH_FORMAT_MARK = 0xFC,
  PH_VERSION_FLAG = 0xFD,
};

// Places of a page record and a window record.
enum : size_t {
  PG_TEXT = 0, PG_LENGTH = 2, PG_LINES = 4, PG_FIRST_WINDOW = 6, PG_LAST_WINDOW = 8,
  PG_FLAGS = 10, PG_COLUMN = 11, PG_ROW = 12, PG_WINDOW_COLOUR = 13, PG_COLOUR = 14,
  PG_WIDTH = 15,
};
enum : size_t {
  WN_SLOT = 0, WN_DATA = 2, WN_OPTIONS = 4, WN_EDITOR = 5, WN_INPUT = 6, WN_CENTRE = 8,
  WN_COLOUR = 9, WN_PAGE = 10, WN_ROW = 11, WN_COLUMN = 12, WN_LENGTH = 13, WN_TYPE = 14,
  WN_STATE = 15,
};
constexpr uint8_t PAGE_RESIDENT = 0x01;
constexpr uint8_t WINDOW_TYPE_TEXT = 255, WINDOW_TYPE_DATE = 128;
constexpr uint16_t WINDOW_INPUT_REAL = 0x8000;

// The sections the image buffer is built from: page p (1..page_count) is page record p - 1,
// window w (1..window_count) is window record w.
struct PROGRAM_SECTIONS_T {
  POOLED_FILE_T* file = nullptr;   // the open program file (resident page texts)
  uint8_t* page_table = nullptr;
  int32_t page_count = 0;
  uint8_t* window_table = nullptr;
  int32_t window_count = 0;
  uint8_t* image = nullptr;        // image_size bytes, zeroed by the caller
  uint32_t image_size = 0;
};

// The image buffer's size: 8 plus each resident page's text length or each non-resident
// page's window lengths (windows past the table count nothing). 1 with error 36 when it
// reaches 65536.
uint32_t program_image_size(const PROGRAM_SECTIONS_T& s);

// Reads the resident page texts into the image buffer and gives every window its slot, filled
// with `fill`. A page that names a window past the window count writes "Window res # error
// %d\n" and "Page %d  from %d to %d\n" (or "Window disk # error %d\n") to the standard output
// and ends with the fatal stop; a page text that cannot be read is error 30; a window whose
// fill would pass its page text or the buffer is error 35. A window that no page gives a slot
// gets length 0 and page 0.
// REQUIRES: the page texts lie in the file (checked by the caller) and the image is sized by
// program_image_size.
void place_program_windows(PROGRAM_SECTIONS_T& s, uint8_t fill);

}  // namespace qx
