// The layout of ZEPINSTL's menu-script image, shared by the interpreter and by the assembler
// that builds the image from the script source: the image header, the opcodes, the native
// routines and the texts that the program's own routines show.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx::zep {

// The configuration area: records 0-21 of the program file.
constexpr int kAreaSize = 2816;
// The factory copy covers these offsets of the area.
constexpr int kFactoryFirst = 0x117, kFactoryLast = 0xA8B;
constexpr int kFactorySize = kFactoryLast - kFactoryFirst + 1;  // 2421
// Fields that opcodes may select.
constexpr int kFieldFirst = 0x11A, kFieldLast = 0xAFF;

// The three marker triplets that identify the program's version.
struct MARKER_T {
  int offset;
  uint8_t bytes[3];
};
constexpr MARKER_T kMarkers[3] = {{0x117, {0x05, 0x01, 0x54}}, {0x431, {0x0A, 0x0F, 0x54}},
                                  {0x536, {0x0A, 0x1F, 0x54}}};

// Opcodes of the menu script (operand words are little-endian offsets in the image).
enum : uint8_t {
  OP_END = 0,        // end the program without saving
  OP_SAVE = 1,       // check the screen fields; save and end, or restart the script
  OP_SELECT = 2,     // word offset: select the field
  OP_TEXT = 3,       // word text: show a packed text
  OP_PUT = 4,        // word string (count byte, bytes): write at the field, advance the field
  OP_CALL = 5,       // word target
  OP_RETURN = 6,
  OP_KEY = 7,        // read a key into the answer
  OP_BRANCH = 8,     // {byte key, word target}..., ended by key 0 (any other key)
  OP_GOTO = 9,       // word target
  OP_NUMB = 10,      // word prompt, byte min, byte max
  OP_NUMW = 11,      // word prompt, word min, word max
  OP_NATIVE = 12,    // word routine number
  OP_SWITCH1 = 13,   // word prompt: on/off switch, label pair 1
  OP_SWITCH2 = 14,   // label pair 2
  OP_SWITCH3 = 15,   // label pair 3
  OP_PUTW = 16,      // word string (16-bit count, bytes)
  OP_PATCH = 17,     // {word offset, word string}..., ended by offset 0
  OP_COUNT = 18,     // this and above end the program
};

// The native routines, by the number that opcode 12 carries.
enum : uint16_t {
  NAT_REDUCE_SWITCH = 0,
  NAT_FACTORY = 1,
  NAT_DRIVES = 2,
  NAT_EXTENSIONS = 3,
  NAT_FILE_NAME = 4,
  NAT_OUTPUT_NAME = 5,
  NAT_CODE_LETTERS = 6,
  NAT_VALUES16 = 7,
  NAT_VALUES6 = 8,
  NAT_HEX_EDITOR = 9,
  NAT_LINE_TEXT = 10,
  NAT_DISPLAY0 = 11,
  NAT_DISPLAY2 = 12,
  NAT_COUNT = 13,
};

constexpr const char* kNativeNames[NAT_COUNT] = {
    "reduce_switch", "factory", "drives", "extensions", "file_name", "output_name", "code_letters",
    "values16", "values6", "hex_editor", "line_text", "display0", "display2"};

// The texts that the program's own routines show, by number; the script defines each by name.
#define ZEP_MESSAGES(X)                                                                      \
  X(BANNER) X(INTRO) X(ASK_INPUT) X(ASK_OUTPUT) X(BAD_NAME) X(CANT_OPEN) X(CANT_READ)        \
  X(WRONG_VERSION) X(CHANGE) X(NEW_VALUE) X(NOT_NUMBER) X(RANGE) X(ON1) X(OFF1) X(ON2)       \
  X(OFF2) X(ON3) X(OFF3) X(FACTORY_ASK) X(NO_FACTORY) X(FACTORY_DONE) X(DRIVES) X(DRIVE_PROMPT) \
  X(DRIVE_DUP) X(DRIVE_ASK) X(EXTENSIONS) X(EXT_PROMPT) X(EXT_DUP) X(FILE_NAME) X(FILE_PROMPT) \
  X(OUTPUT_NAME) X(CODES) X(CODES_BLANK) X(CODE_PROMPT) X(CODE_BAD) X(CODE_DUP) X(VALUES)    \
  X(VALUE_PROMPT) X(VALUE_BAD) X(HEX_BAD) X(LINE_PROMPT) X(DISPLAY0_ASK) X(DISPLAY2_ASK)     \
  X(ROWS_BAD) X(COLS_BAD) X(POS1_BAD) X(POS2_BAD) X(CHECK_FAILED) X(WRITE_FAILED) X(SAVED)   \
  X(DAMAGED)

#define ZEP_MESSAGE_ENUM(name) MSG_##name,
enum : int { ZEP_MESSAGES(ZEP_MESSAGE_ENUM) MSG_COUNT };
#undef ZEP_MESSAGE_ENUM

#define ZEP_MESSAGE_NAME(name) #name,
constexpr const char* kMessageNames[MSG_COUNT] = {ZEP_MESSAGES(ZEP_MESSAGE_NAME)};
#undef ZEP_MESSAGE_NAME

// The image header: words at the start of the image.
enum : int {
  HDR_ENTRY = 0,       // the script's first instruction
  HDR_FRAGMENTS = 1,   // the table of 128 fragment offsets
  HDR_FACTORY = 2,     // the factory copy (kFactorySize bytes), or 0 when the image has none
  HDR_MESSAGES = 3,    // MSG_COUNT text offsets follow
  HDR_WORDS = HDR_MESSAGES + MSG_COUNT,
};

// Packed texts: a byte from 0x80 stands for fragment (byte - 0x80); fragments nest at most
// this deep.
constexpr int kFragmentDepth = 4;

}  // namespace qx::zep

// The script image that the program runs, built from the script source.
extern "C" const uint8_t zep_script_image[];
extern "C" const size_t zep_script_size;
