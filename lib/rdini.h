// The QXINI.CFG reader: numbered items in sections that replace the key tables, load a
// terminal entry, set the object system's colours and markers, the national settings, the
// character tables, texts and the critical-error behaviour. The file is read once at
// start-up through an input channel; every value is bounded by the table or buffer it lands in.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr size_t INI_LINE_SIZE = 260;  // a line is cut to 259 characters
constexpr size_t INI_WAIT_PROMPT_SIZE = 41;

// Texts and numbers of section 13 that other modules use.
extern char ini_wait_prompt[INI_WAIT_PROMPT_SIZE];  // ["PLEASE PRESS ANY KEY TO CONTINUE "]
extern int16_t ini_channel_defaults[2];              // given to every channel of a program [55, 0]

// 0 in the tools without an object system (QXSORT, QXINDEX, QXSETUP): sections 8 and 9 are
// ignored. Default 1.
extern uint8_t ini_object_sections;

// Reads the settings file: `name` when given and not empty, else the value of QXINI, else
// HOME "/" "QXINI.CFG" (no "/" when HOME is "/"), else "QXINI.CFG" along QXPATH. A file that
// cannot be opened is no error. Lines longer than 259 characters are cut there.
void read_ini_file(const char* name);

// One line of the file (as read_ini_file gives it).
void read_ini_line(const char* line);

// One item of section 10, 13, 11, 8 and 9.
void load_ini_national(int item, const char* value);
void load_ini_texts(int item, const char* value);
void load_ini_char_tables(int item, const char* value);
void load_ini_colours(int item, const char* value);
void load_ini_ui_chars(int item, const char* value);

// The built-in values of section 13's texts and numbers.
void ini_texts_defaults();

}  // namespace qx
