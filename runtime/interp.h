// The interpreter's state: value types and storage classes, the accumulator with its two
// string buffers `valstr` and `altstr`, the command and decoded-operand registers, the integer
// variables and indicators, the loaded program's blocks and the run switches (stop flag, chain
// options, trace, option word). Every other module of QXRUN reads and writes these records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/bcdnum.h"
#include "lib/filepool.h"
#include "lib/progfile.h"
#include "lib/valtype.h"
#include "lib/vblock.h"

namespace qx {

// ---- value types and storage classes ---------------------------------------------------

// Value types are lib/valtype.h's. The type of an argument-stack slot that holds a saved frame
// base:
constexpr uint8_t VT_FRAME_BASE = 99;

// Storage classes (bits 0-3 of an operand's type byte).
enum : uint8_t {
  SC_NONE = 0,
  SC_FIELD_TEXT = 1,      // file, field: the field as text
  SC_FIELD_NUMBER = 2,    // file, field: the field as number or date
  SC_WINDOW_TEXT = 3,
  SC_WINDOW_NUMBER = 4,
  SC_DATA_STRING = 5,     // data-area string at offset o (capacity o - 2, length o - 1)
  SC_DATA_NUMBER = 6,     // data-area number or date, 12 bytes from o - 1
  SC_IMMEDIATE = 7,       // the value word, sign-extended
  SC_VARIABLE = 8,        // integer, key-map or system variable, or indicator reference
  SC_DATA_REAL = 11,      // data-area real, 8 bytes from o - 1
  SC_EXPRESSION = 12,     // stored expression from o - 1
  SC_WINDOW_REAL = 13,
  SC_ARG_SLOT = 14,       // argument-stack slot relative to the frame base
};
constexpr uint8_t OPERAND_INDIRECT = 0x80;  // bit 7 of the type byte
constexpr size_t OPERAND_SIZE = 3;
constexpr size_t INSTRUCTION_SIZE = 12;

// ---- the accumulator -------------------------------------------------------------------

constexpr size_t ACC_STRING_SIZE = 2048;       // bytes of valstr and altstr at start-up
constexpr uint16_t MAX_STRING_DEFAULT = 2047;  // the maximum string length at start-up

// The string accumulator and its current length; the buffer holds acc_string_size bytes and
// its text is always NUL-terminated within them.
extern char* valstr;
extern uint16_t valstr_length;
// The second string of two-string operations, with its own length.
extern char* altstr;
extern uint16_t altstr_length;
// Bytes of each of the two buffers, and the longest string they may hold (below the size).
extern uint32_t acc_string_size;
extern uint16_t max_string_length;

// One register per representation, all live at once; `type` says which holds the value.
struct ACCUMULATOR_T {
  int16_t type = VT_STRING;
  uint8_t number[NUMBER_SIZE] = {};  // numbers and dates
  int32_t integer = 0;               // integers and indicators
  int32_t integer2 = 0;              // scratch of stores and counters
  double real = 0;
};
extern ACCUMULATOR_T acc;

// valstr = the first n bytes of `text`, cut to the maximum string length, NUL-terminated;
// the length follows. `text` may lie inside valstr.
void set_valstr(const char* text, size_t n);
// set_valstr of a NUL-terminated text.
void set_valstr_text(const char* text);

// ---- the command registers -------------------------------------------------------------

struct COMMAND_REGS_T {
  int32_t pc = 0;                  // number of the next instruction
  int32_t current = 0;             // number of the instruction being run
  int32_t last = 0;                // last instruction number of the program
  const uint8_t* record = nullptr; // the fetched 12-byte record (valid until the next fetch)
  uint16_t command = 0;            // command word
  uint8_t op1[OPERAND_SIZE] = {};
  uint8_t op2[OPERAND_SIZE] = {};
  uint16_t group = 0;              // command word >> 6
  uint8_t condition_result = 0;    // 1 when every tested condition held
  uint8_t condition = 0;           // the raw condition byte last tested
};
extern COMMAND_REGS_T cmdregs;

// What decode_operand found in a descriptor (after an indirect one is resolved).
struct DECODED_OPERAND_T {
  int file = 0;            // byte 0 (field operands)
  int field = 0;           // byte 1 (field operands)
  int32_t value = 0;       // the value word (a window number or slot after resolving)
  uint8_t storage_class = 0;
  uint8_t value_type = 0;
  uint8_t type_byte = 0;
  uint8_t failed = 0;      // 1 when resolving set an error: loads give the neutral value,
                           // stores do nothing
};
extern DECODED_OPERAND_T decoded;

// ---- integer variables and indicators --------------------------------------------------

constexpr int INT_VARIABLES = 384;
constexpr int INDICATORS = 129;
extern int32_t intvar[INT_VARIABLES];
extern uint8_t indicator[INDICATORS];

// Integer variables with fixed meanings.
enum : int {
  IV_GOSUB_ORIGIN = 0,
  IV_FIELD_BASE = 1,
  IV_WINDOW_BASE = 2,
  IV_LAST_KEY = 3,
  IV_KEY_INDEX = 4,
  IV_ERROR_NUMBER = 5,
  IV_ERROR_LINE = 6,
  IV_LINE_COUNT = 10,     // report line count (kept per output channel)
  IV_PAGE_NUMBER = 11,    // report page count (kept per output channel)
  IV_CURRENT_FILE = 15,
  IV_CURRENT_FIELD = 16,
  IV_LAST_ROW = 17,
  IV_FREE_MEMORY = 18,
  IV_HEADER_FIRST = 20,   // 20-38: copied from the program header
  IV_LAST_INSTRUCTION = 24,
  IV_PAGE_LENGTH = 25,
  IV_PAGE_END_MODE = 26,
  IV_DATA_SIZE = 27,
  IV_PAGE_COUNT = 28,
  IV_WINDOW_COUNT = 29,
  IV_ERROR_LABEL = 31,
  IV_KEY_LABEL_DEPTH = 33,
  IV_WINDOW_COLOURS = 34,
  IV_REVISION = 36,
  IV_HEADER_LAST = 38,
  IV_KEY_LABELS = 40,     // 40-59
  IV_RETURN_DEPTH = 60,   // 61-79 the return stack
  IV_NO_VALIDATE_KEYS = 80,
  IV_NESTING_DEPTH = 81,
  IV_LAST_COLUMN = 91,
  IV_ERROR_OBJECT = 100,
  IV_ERROR_LABEL_MODE = 101,
  IV_CRITICAL_CODE = 102,
  IV_DOS_ERROR = 103,
  IV_RECORD_WORD1 = 125,  // 125-127: the run-time record's words 1 to 3
  IV_EXIT_VALUE = 127,
};
constexpr int RETURN_STACK_DEPTH = 19;  // the 19th nested GOSUB is the overflow

// Indicators with fixed meanings.
enum : int {
  IND_MULTI_USER = 120,
  IND_END_OF_INPUT = 121,
  IND_COUNTER = 122,
  IND_KEY_WAITING = 123,
  IND_NEW_PAGE = 124,
  IND_CHANNEL_STATUS = 125,
  IND_FAILED = 126,
  IND_ERROR_TRAPPED = 127,
};

// ---- the loaded program ----------------------------------------------------------------

constexpr size_t PROGRAM_NAME_SIZE = 16;
constexpr int REPORT_BREAK_BUFFERS = 21;
constexpr int KEY_LABEL_WORDS = 22;
// The header, page and window places are the program file's (lib/progfile.h).

// The blocks of the running program. Every pointer is null while its block does not exist.
struct PROGRAM_T {
  uint8_t header[PROGRAM_HEADER_SIZE] = {};
  POOLED_FILE_T file = {};          // the program file, open while the program runs
  uint8_t file_open = 0;
  uint8_t* page_table = nullptr;    // (page_count + 1) records
  uint8_t* window_table = nullptr;  // (window_count + 1) records, record 0 no window
  uint8_t* data = nullptr;          // data_size + 1 bytes
  uint32_t data_size = 0;
  uint8_t* arglist = nullptr;       // the argument-list area; equal to data when it serves
  uint32_t arglist_size = 0;        // bytes of the area (+ 1 allocated)
  uint8_t* image = nullptr;         // the image buffer
  uint32_t image_size = 0;
  VARRAY_T* code = nullptr;         // the instruction array over the program file
  int32_t page_count = 0;
  int32_t window_count = 0;
  char name[PROGRAM_NAME_SIZE] = {};  // the title before its first ","
  char pads[8] = {};                  // the pad characters of header 0xDC
  void* report_break[REPORT_BREAK_BUFFERS] = {};  // the report output's break buffers
  uint8_t loading_default = 0;      // 1 while the default program is being loaded
  uint8_t symbols_opened = 0;       // the debug-symbol index is open for this program
};
extern PROGRAM_T prog;

// Bytes of the argument-list area (its size + 1, or the data area's when it serves).
uint32_t arglist_area_bytes();
// Bytes of the data area block (data size + 1), 0 when there is none.
uint32_t data_area_bytes();
// The window record of window w (0..window count), null when there is no such record.
uint8_t* window_record(int w);
// The page record of page p (1..page count), null when there is no such page.
uint8_t* page_record(int p);

// ---- display registers shared with the window and page commands ------------------------

struct DISPLAY_STATE_T {
  int32_t current_page = 0;    // page on the screen, 0 = none
  int32_t current_window = 0;  // current window, 0 = none
  int16_t origin_row = 0, origin_col = 0;  // the page origin
  int16_t page_colour = 2;
  int16_t window_colour = 1;   // the default window colour
  uint8_t forced_colour = 0;   // a forced window colour is in force
};
extern DISPLAY_STATE_T display;

// ---- the run switches ------------------------------------------------------------------

// Chain-option bits.
enum : uint16_t { CHAIN_KEEP_FILES = 0x0003, CHAIN_KEEP_CHANNELS = 0x0004 };

struct INTERP_T {
  uint8_t stop = 0;              // 1 ends the command loop after the instruction; 2 ends a
                                 // nested method run
  uint16_t chain_options = 0;    // ORed by CHAIN, cleared by STOP outside a nested run
  uint8_t trace = 0;             // the instruction trace (command 68)
  uint32_t option_word = 0;      // run-time options (commands 74 and 75, the field editor)
  int32_t handler_depth = 0;     // return-stack depth of the running error handler, 0 none
  uint16_t nesting_depth = 0;    // nested runs in progress
  uint8_t error_noted = 0;       // variables 5 and 6 hold the pending error
  uint8_t entry_skip = 0;        // the data-entry skip flag
  int32_t last_key_index = 0;    // the data-entry commands' last key index
};
extern INTERP_T interp;

}  // namespace qx
