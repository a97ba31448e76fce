// ZEPINSTL: installs the word processor. It reads the configuration area at the start of the
// program file, runs the menu script over it (texts, key branches, field editors and native
// routines), and writes the area back into the same file or into a new copy of the program.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/exits.h"
#include "platform/plat.h"
#include "platform/zepcon.h"
#include "zeptools/zepmain.h"
#include "zeptools/zepdos.h"
#include "zeptools/zepfile.h"
#include "zeptools/zepscript.h"

namespace qx::zep {
namespace {

// Runs a byte-coded menu script against an in-memory copy of the program file's first 22 records
// and writes that copy back when the script saves. run() settles the names, loads and checks the
// area and starts interpret(), whose opcodes select a field, patch bytes, branch on keys or call
// editors that change `area` at `field` or at fixed offsets. Routines report through Flow, and any
// value but GO_ON ends the run in finish(). The disk is not written before check_and_save().
// Output polls the keyboard, so a key may wait in pending_key, which the input routines must take
// first.
constexpr int kRecords = kAreaSize / kRecord;  // 22
constexpr int kStackDepth = 10;
constexpr int kNameInput = 64;  // characters typed for a program file's name
constexpr int kNameOffset = 0x582;

// How a routine ends: go on, or end the program (and how).
enum Flow { GO_ON, STOP_QUIT, STOP_DAMAGED, STOP_SAVED, STOP_FAILED };

uint8_t area[kAreaSize];
int field = kFieldFirst;       // the selected field
// Holds the full key code, scan code included, or -1 for none; an ended input is kept as 0x03, so
// that readers treat it like Ctrl-C.
int pending_key = -1;          // a key typed during output, read next
std::string input_name, output_name;
DOSNAME_T output_dos;
bool in_place = true;
bool damaged = false;          // the script image was read out of its bounds

// The script image, read with checks: a read outside marks the script damaged.
int img8(size_t at) {
  if (at >= zep_script_size) {
    damaged = true;
    return 0;
  }
  return zep_script_image[at];
}
// Low byte first: the bytes 34 12 give 0x1234. At the last byte of the image the second read is
// already outside and marks the damage.
int img16(size_t at) { return img8(at) | (img8(at + 1) << 8); }

// ---- Output ------------------------------------------------------------------------------

// Between characters the keyboard is polled: Ctrl-S holds the output until Ctrl-Q, any other
// key is kept for the next read.
void poll_keyboard() {
  // One key is kept at most. While it waits there is no polling, so a later Ctrl-S does not hold
  // the output until the kept key has been read.
  if (pending_key >= 0 || !con_key_waiting()) return;
  uint16_t k = con_read_key();
  if (key_char(k) != 0x13) {
    pending_key = k == KEY_INPUT_ENDED ? 0x03 : k;
    return;
  }
  for (;;) {
    uint16_t q = con_read_key();
    if (q == KEY_INPUT_ENDED) {
      pending_key = 0x03;
      return;
    }
    // Other keys typed during the hold are dropped.
    if (key_char(q) == 0x11) return;
  }
}

// Gives the script's control bytes their meaning: 0x1A clears the screen, 0x01 starts a new line,
// 0x02 moves down two lines without a carriage return, and a tab becomes blanks.
void out_char(uint8_t c) {
  switch (c) {
    case 0x1A: con_clear(); break;
    case 0x01: con_tty('\r'); con_tty('\n'); break;
    case 0x02: con_tty('\n'); con_tty('\n'); break;
    case '\t':
      // Runs at least once, so a tab at column 8 goes on to 16, while one at column 5 stops at 8.
      do con_tty(' ');
      while (con_col() % 8 != 0);
      break;
    default: con_tty(c); break;
  }
  poll_keyboard();
}

void out_str(const std::string& s) {
  for (char c : s) out_char(uint8_t(c));
}

void newline() { out_char(0x01); }

// Shows the packed text at `at`; fragments nest at most kFragmentDepth deep.
void show_packed(size_t at, int depth) {
  // The image starts with a table of 16-bit words; an HDR_ value is an index into it, hence the
  // doubling, and the word found is an offset in the image.
  size_t table = size_t(img16(size_t(HDR_FRAGMENTS) * 2));
  // The bound ends a text that lacks its zero byte, and a damaged image stops the walk at once.
  for (int guard = 0; guard < 4096 && !damaged; ++guard, ++at) {
    int b = img8(at);
    if (b == 0) return;
    if (b < 0x80) {
      out_char(uint8_t(b));
      continue;
    }
    // Byte 0x80 + i stands for fragment i: 0x83 takes the word at table + 6 as the offset of its
    // text.
    size_t frag = size_t(img16(table + 2 * size_t(b - 0x80)));
    // A fragment that begins with its own code stands for that byte itself; expanding it would
    // recurse into itself. The depth limit likewise ends fragments that refer to one another.
    if (img8(frag) == b || depth >= kFragmentDepth) out_char(uint8_t(b));
    else show_packed(frag, depth + 1);
  }
}

void show_text(size_t at) { show_packed(at, 0); }
void show_message(int m) { show_text(size_t(img16(size_t(HDR_MESSAGES + m) * 2))); }

// ---- Input -------------------------------------------------------------------------------

// The next key as typed: -1 for Ctrl-C or the end of the input; 0x7F for Del; 0xFF for any
// other key without a character.
int read_key_raw() {
  uint16_t k;
  if (pending_key >= 0) {
    k = uint16_t(pending_key);
    pending_key = -1;
  } else {
    k = con_read_key();
  }
  if (k == KEY_INPUT_ENDED) return -1;
  uint8_t c = key_char(k);
  if (k == KEY_DEL) return 0x7F;
  if (c == 0 || c == 0xE0) return 0xFF;
  if (c == 0x03) return -1;
  return c;
}

// The next key, upper-cased for every comparison.
int read_key() {
  int k = read_key_raw();
  return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k;
}

// A key, echoed when it is a character.
int read_key_echo() {
  int k = read_key();
  // Control keys, Del and the 0xFF of keys without a character are returned but not shown.
  if (k >= 0x20 && k < 0x7F) out_char(uint8_t(k));
  return k;
}

// One line of buffered input; false for Ctrl-C. Any key typed during output comes first.
bool read_line(std::string* s, int max) {
  if (pending_key >= 0) {
    // The kept key starts the line: Ctrl-C ends, any other key is put back in front.
    int k = pending_key;
    pending_key = -1;
    if (key_char(uint16_t(k)) == 0x03) return false;
    con_push_key(uint16_t(k));
  }
  // Enter is echoed as a bare CR by dos_read_line; the newline after it moves to the next line, on
  // Ctrl-C as well.
  bool ok = dos_read_line(s, max) == 0;
  newline();
  return ok;
}

// Asks the change question: 1 for "Y", 0 for another key, -1 for Ctrl-C.
int ask_change() {
  show_message(MSG_CHANGE);
  int k = read_key_echo();
  if (k < 0) return -1;
  newline();
  return k == 'Y' ? 1 : 0;
}

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit((unsigned char)c)) return false;
  return true;
}

// The caller must have checked the digits. Further digits are ignored once the value reaches
// 1000000, so a long string cannot overflow: the result stays below 10000000.
long to_number(const std::string& s) {
  long v = 0;
  for (char c : s)
    if (v < 1000000) v = v * 10 + (c - '0');
  return v;
}

// ---- Field editors -----------------------------------------------------------------------

Flow edit_number(size_t prompt, long min, long max, bool word) {
  for (;;) {
    long value = word ? (area[field] | (area[field + 1] << 8)) : area[field];
    newline();
    show_text(prompt);
    out_str(" " + std::to_string(value));
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    for (;;) {
      show_message(MSG_NEW_VALUE);
      std::string s;
      if (!read_line(&s, word ? 5 : 3)) return STOP_QUIT;
      // An empty line keeps the old value and returns to the question.
      if (s.empty()) break;
      if (!all_digits(s)) {
        show_message(MSG_NOT_NUMBER);
        newline();
        continue;
      }
      long v = to_number(s);
      // Five digits can reach 99999, which would not fit the word even if the script's maximum let
      // it pass.
      if (v < min || v > max || v > 65535) {
        show_message(MSG_RANGE);
        out_str(std::to_string(min) + "-" + std::to_string(max));
        newline();
        continue;
      }
      // Stored low byte first: 300 (0x012C) puts 0x2C at the field and 0x01 behind it.
      area[field] = uint8_t(v & 0xFF);
      if (word) area[field + 1] = uint8_t(v >> 8);
      break;
    }
  }
}

// `pair` picks one of three wordings for on and off. A nonzero byte counts as on; a change stores
// 0 or 0xFF, and the loop shows the new state.
Flow edit_switch(size_t prompt, int pair) {
  static const int on[3] = {MSG_ON1, MSG_ON2, MSG_ON3}, off[3] = {MSG_OFF1, MSG_OFF2, MSG_OFF3};
  for (;;) {
    newline();
    show_text(prompt);
    out_char(' ');
    show_message(area[field] ? on[pair] : off[pair]);
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    area[field] = area[field] ? 0 : 0xFF;
  }
}

// ---- Native routines ---------------------------------------------------------------------

Flow nat_factory() {
  newline();
  show_message(MSG_FACTORY_ASK);
  int k = read_key_echo();
  if (k < 0) return STOP_QUIT;
  newline();
  if (k != 'Y') return GO_ON;
  size_t at = size_t(img16(size_t(HDR_FACTORY) * 2));
  // A zero offset means that the image carries no factory settings; the other test keeps the copy
  // inside the image.
  if (at == 0 || at + size_t(kFactorySize) > zep_script_size) {
    show_message(MSG_NO_FACTORY);
    newline();
    return GO_ON;
  }
  // Replaces the whole factory range in memory, including edits made there earlier in this run.
  // The file changes when the script saves.
  std::memcpy(area + kFactoryFirst, zep_script_image + at, size_t(kFactorySize));
  show_message(MSG_FACTORY_DONE);
  newline();
  return GO_ON;
}

// The drive list at 0x11A holds up to 16 letters and a closing zero; the high bit marks a drive
// whose question was answered with "N".
Flow nat_drives() {
  const int at = 0x11A;
  for (;;) {
    newline();
    show_message(MSG_DRIVES);
    int n = 0;
    while (n < 16 && area[at + n] != 0) ++n;
    // The first pass prints the marked drives, the second the others, and "*" follows the first
    // entry of the list. The bytes C1 42 show as " A*  / B".
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < n; ++i) {
        bool marked = area[at + i] & 0x80;
        if (marked != (pass == 0)) continue;
        out_char(' ');
        out_char(uint8_t(area[at + i] & 0x7F));
        if (i == 0) out_char('*');
      }
      if (pass == 0) out_str("  /");
    }
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    // Collected aside, so the old list in the area stays whole until the new one is complete.
    uint8_t list[16];
    int count = 0;
    while (count < 16) {
      show_message(MSG_DRIVE_PROMPT);
      uint16_t k = pending_key >= 0 ? uint16_t(pending_key) : con_read_key();
      pending_key = -1;
      uint8_t c = uint8_t(std::toupper(key_char(k)));
      if (k == KEY_INPUT_ENDED || c == 0x03 || c == '\r') break;  // Enter or Ctrl-C ends the list
      // The 16 letters A to P, together with the test for duplicates, match the room in the list.
      if (c < 'A' || c > 'P') {
        newline();
        continue;
      }
      bool dup = false;
      for (int i = 0; i < count; ++i) dup = dup || (list[i] & 0x7F) == c;
      out_char(c);
      if (dup) {
        out_char(' ');
        show_message(MSG_DRIVE_DUP);
        newline();
        continue;
      }
      show_message(MSG_DRIVE_ASK);
      int yn = read_key_echo();
      newline();
      // Ctrl-C here drops the letter just typed and ends the list; the letters before it are still
      // stored.
      if (yn < 0) break;
      list[count++] = uint8_t(yn == 'N' ? (c | 0x80) : c);
    }
    newline();
    // The list is not left empty: without a letter it becomes drive A, unmarked.
    if (count == 0) list[count++] = 'A';
    std::memcpy(area + at, list, size_t(count));
    // With 16 drives the closing zero falls on 0x12A, so the list takes 17 bytes.
    area[at + count] = 0;
  }
}

// The table at 0x5A4 holds up to eight extensions of three bytes; a zero in the first byte of an
// entry ends it.
Flow nat_extensions() {
  const int at = 0x5A4;
  for (;;) {
    newline();
    show_message(MSG_EXTENSIONS);
    for (int i = 0; i < 8 && area[at + 3 * i] != 0; ++i) {
      out_char(' ');
      for (int k = 0; k < 3; ++k) out_char(area[at + 3 * i + k] < 0x20 ? '.' : area[at + 3 * i + k]);
    }
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    int count = 0;
    // Empties the table at once. Ctrl-C halfway through loses nothing on disk, since STOP_QUIT
    // ends the program without saving.
    area[at] = 0;
    while (count < 8) {
      show_message(MSG_EXT_PROMPT);
      std::string s;
      if (!read_line(&s, 3)) return STOP_QUIT;
      if (s.empty()) break;
      for (char& c : s) c = char(std::toupper((unsigned char)c));
      // Blank-padded to the stored width, so that "C" becomes "C" and two blanks and the
      // three-byte comparison below finds duplicates.
      s.resize(3, ' ');
      bool dup = false;
      for (int i = 0; i < count; ++i) dup = dup || std::memcmp(area + at + 3 * i, s.data(), 3) == 0;
      if (dup) {
        show_message(MSG_EXT_DUP);
        newline();
        continue;
      }
      std::memcpy(area + at + 3 * count, s.data(), 3);
      ++count;
      // Closing the table after each entry keeps it well formed at every step; after the eighth
      // the zero falls on 0x5BC.
      area[at + 3 * count] = 0;
    }
  }
}

// Turns the 11 stored bytes back into a readable name: "ZEP", five blanks and "COM" give
// "ZEP.COM". Control bytes show as points, and an empty extension drops its dot.
std::string fcb_to_text(const uint8_t* f) {
  std::string name, ext;
  for (int i = 0; i < 8; ++i) name += char(f[i] < 0x20 ? '.' : f[i]);
  for (int i = 8; i < 11; ++i) ext += char(f[i] < 0x20 ? '.' : f[i]);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? name : name + "." + ext;
}

// Parses a typed DOS name (optional drive and colon, 8 + 3 characters) into FCB form.
bool parse_fcb(std::string typed, std::string* fcb) {
  // The 11-byte form has no place for a drive, so a prefix such as "B:" is cut off.
  if (typed.size() >= 2 && typed[1] == ':' && std::isalpha((unsigned char)typed[0])) typed.erase(0, 2);
  // split_dos_name would take the part before a slash as a directory and accept the rest, but the
  // field can store no directory.
  if (typed.find('/') != std::string::npos) return false;
  DOSNAME_T n;
  if (!split_dos_name(typed, true, &n)) return false;
  *fcb = fcb_form(n);
  return true;
}

Flow nat_file_name() {
  for (;;) {
    newline();
    show_message(MSG_FILE_NAME);
    out_str(fcb_to_text(area + field));
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    for (;;) {
      show_message(MSG_FILE_PROMPT);
      std::string s, fcb;
      // The longest accepted form, drive, colon, eight characters, dot and three more, is 14
      // characters long.
      if (!read_line(&s, 15)) return STOP_QUIT;
      if (s.empty()) break;
      if (!parse_fcb(s, &fcb)) {
        show_message(MSG_BAD_NAME);
        newline();
        continue;
      }
      std::memcpy(area + field, fcb.data(), 11);
      break;
    }
  }
}

Flow nat_output_name() {
  newline();
  show_message(MSG_OUTPUT_NAME);
  out_str(output_name);
  newline();
  return GO_ON;
}

// Edits six bytes at 0x64F: different letters out of kLetters in the order typed, filled up with
// blanks.
Flow nat_code_letters() {
  const int at = 0x64F;
  static const char kLetters[] = "GWUBARN";
  for (;;) {
    newline();
    show_message(MSG_CODES);
    bool blank = true;
    for (int i = 0; i < 6; ++i) blank = blank && area[at + i] == ' ';
    if (blank) show_message(MSG_CODES_BLANK);
    else
      for (int i = 0; i < 6; ++i) out_char(area[at + i] < 0x20 ? '.' : area[at + i]);
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    // The old letters go as soon as the change is agreed to; Enter straight away therefore leaves
    // six blanks.
    std::memset(area + at, ' ', 6);
    int n = 0;
    show_message(MSG_CODE_PROMPT);
    while (n < 6) {
      int k = read_key();
      if (k < 0) return STOP_QUIT;
      if (k == ' ') {
        // A blank discards the letters typed so far and ends the entry with the field blank.
        std::memset(area + at, ' ', 6);
        break;
      }
      if (k == '\r') break;
      if (k == 0x08 || k == 0x7F) {
        if (n > 0) {
          area[at + --n] = ' ';
          out_str("\b \b");
        }
        continue;
      }
      int message = -1;
      // strchr finds the terminator too, so a zero needs a test of its own.
      if (k > 0xFF || !std::strchr(kLetters, k) || k == 0) message = MSG_CODE_BAD;
      else if (std::memchr(area + at, k, size_t(n))) message = MSG_CODE_DUP;
      if (message >= 0) {
        newline();
        show_message(message);
        newline();
        show_message(MSG_CODE_PROMPT);
        // Repeats the letters already accepted behind the new prompt, so that typing and Backspace
        // go on where they were.
        for (int i = 0; i < n; ++i) out_char(area[at + i]);
        continue;
      }
      area[at + n++] = uint8_t(k);
      out_char(uint8_t(k));
    }
    newline();
  }
}

// The selected field is a count byte followed by up to `max` one-byte values in rising order.
Flow nat_values(int max) {
  const int at = field;
  for (;;) {
    newline();
    show_message(MSG_VALUES);
    // A stored count above `max` is cut, so that the display stays within the field.
    int count = area[at] > max ? max : area[at];
    for (int i = 0; i < count; ++i) out_str((i ? ", " : "") + std::to_string(area[at + 1 + i]));
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    // Clears the count and all values, so bytes behind a shorter new list are zero.
    std::memset(area + at, 0, size_t(max) + 1);
    int n = 0;
    while (n < max) {
      show_message(MSG_VALUE_PROMPT);
      std::string s;
      if (!read_line(&s, 3)) return STOP_QUIT;
      if (s.empty()) break;
      long v = all_digits(s) ? to_number(s) : -1;
      // Values start at at + 1, so area[at + n] is the last one stored: after 10, another 10 is
      // refused and 11 is taken. For the first value that byte is the count, hence the test of n.
      if (v < 0 || v > 255 || (n > 0 && v <= area[at + n])) {
        show_message(MSG_VALUE_BAD);
        newline();
        continue;
      }
      area[at + 1 + n] = uint8_t(v);
      // Raising the count with each value keeps the list valid after every step.
      area[at] = uint8_t(++n);
    }
  }
}

// Takes capitals, which read_key supplies; *v is left alone when the key is no hex digit.
bool hex_digit(int k, int* v) {
  if (k >= '0' && k <= '9') *v = k - '0';
  else if (k >= 'A' && k <= 'F') *v = k - 'A' + 10;
  else return false;
  return true;
}

// Shows 16 bytes in hex and as characters, then takes new ones in place. Bytes go straight into
// the area, so leaving with "X" or a wrong key keeps the changes made so far.
Flow nat_hex_editor() {
  // A local position: paging through the area does not move the selected field.
  int line = field;
  for (;;) {
    if (line + 16 > kAreaSize) return STOP_DAMAGED;  // a line beyond the area
    char text[16];
    newline();
    std::snprintf(text, sizeof text, "%04X ", unsigned(line));
    out_str(text);
    for (int i = 0; i < 16; ++i) {
      std::snprintf(text, sizeof text, " %02X", unsigned(area[line + i]));
      out_str(text);
    }
    out_str("  ");
    for (int i = 0; i < 16; ++i) {
      uint8_t c = area[line + i];
      out_char(c < 0x20 || c >= 0x7F ? '.' : c);
    }
    newline();
    out_str("     ");
    uint8_t saved[16];
    // The line as it was shown, from which Backspace restores bytes.
    std::memcpy(saved, area + line, 16);
    int i = 0;
    bool again = false;
    while (i < 16 && !again) {
      int k = read_key();
      int hi, lo;
      if (k < 0) return STOP_QUIT;
      if (hex_digit(k, &hi)) {
        out_char(' ');
        out_char(uint8_t(k));
        int k2 = read_key();
        if (k2 < 0) return STOP_QUIT;
        // The first digit has not been stored yet, so a wrong second one leaves this byte as it
        // was.
        if (!hex_digit(k2, &lo)) {
          newline();
          show_message(MSG_HEX_BAD);
          newline();
          return GO_ON;
        }
        out_char(uint8_t(k2));
        area[line + i++] = uint8_t(hi * 16 + lo);
      } else if (k == '\'') {
        int c = read_key_raw();
        if (c < 0) return STOP_QUIT;
        // The character as typed, not upper-cased.
        if (c < 0x20 || c >= 0x7F) {
          newline();
          show_message(MSG_HEX_BAD);
          newline();
          return GO_ON;
        }
        // Blank, quote and character fill three columns like a hex byte, which the erasing for
        // Backspace relies on.
        out_str(" '");
        out_char(uint8_t(c));
        area[line + i++] = uint8_t(c);
      } else if (k == '\r') {
        out_str("   ");
        // Enter leaves the byte as it is and steps over it, with blanks in its three columns.
        ++i;
      } else if (k == 0x08 || k == 0x7F) {
        if (i > 0) {
          --i;
          area[line + i] = saved[i];
          // Goes back over the three columns of the byte, blanks them and goes back again.
          out_str("\b\b\b   \b\b\b");
        }
      } else if (k == '.') {
        again = true;
      } else if (k == 'X') {
        newline();
        return GO_ON;
      } else {
        newline();
        show_message(MSG_HEX_BAD);
        newline();
        return GO_ON;
      }
    }
    // After "." the same 16 bytes are shown again with their changes; a finished line leads to the
    // next one, up to the end of the area.
    if (!again) line += 16;
  }
}

// Edits the text at 0x539, at most 36 characters closed by CR, LF and a zero: 39 bytes at the
// longest, up to 0x55F.
Flow nat_line_text() {
  const int at = 0x539;
  for (;;) {
    newline();
    out_char('"');
    for (int i = 0; i < 36 && area[at + i] != '\r' && area[at + i] != 0; ++i)
      out_char(area[at + i] < 0x20 ? '.' : area[at + i]);
    out_char('"');
    int yes = ask_change();
    if (yes < 0) return STOP_QUIT;
    if (!yes) return GO_ON;
    show_message(MSG_LINE_PROMPT);
    std::string s;
    if (!read_line(&s, 36)) return STOP_QUIT;
    std::memcpy(area + at, s.data(), s.size());
    // The closing bytes follow the new text directly, and the display above stops at this CR, so
    // the rest of a longer old text does not show.
    area[at + s.size()] = '\r';
    area[at + s.size() + 1] = '\n';
    area[at + s.size() + 2] = 0;
  }
}

// Asks one question and stores `value` at 0x1E5 for "Y"; another key leaves the byte as it is.
Flow nat_display(int value, int message) {
  newline();
  show_message(message);
  int k = read_key_echo();
  if (k < 0) return STOP_QUIT;
  newline();
  if (k == 'Y') area[0x1E5] = uint8_t(value);
  return GO_ON;
}

// The bytes from the selected field on that a routine works on; a field too near the end of
// the area for them is a damaged script.
int native_size(int n) {
  switch (n) {
    case NAT_FILE_NAME: return 11;
    case NAT_VALUES16: return 17;
    case NAT_VALUES6: return 7;
    case NAT_REDUCE_SWITCH: return 1;
  }
  return 0;
}

Flow run_native(int n) {
  if (field + native_size(n) > kAreaSize) return STOP_DAMAGED;
  switch (n) {
    // Turns the 0xFF that edit_switch stores for on into 1; a 0 stays 0.
    case NAT_REDUCE_SWITCH: area[field] &= 1; return GO_ON;
    case NAT_FACTORY: return nat_factory();
    case NAT_DRIVES: return nat_drives();
    case NAT_EXTENSIONS: return nat_extensions();
    case NAT_FILE_NAME: return nat_file_name();
    case NAT_OUTPUT_NAME: return nat_output_name();
    case NAT_CODE_LETTERS: return nat_code_letters();
    case NAT_VALUES16: return nat_values(16);
    case NAT_VALUES6: return nat_values(6);
    case NAT_HEX_EDITOR: return nat_hex_editor();
    case NAT_LINE_TEXT: return nat_line_text();
    case NAT_DISPLAY0: return nat_display(0, MSG_DISPLAY0_ASK);
    case NAT_DISPLAY2: return nat_display(2, MSG_DISPLAY2_ASK);
  }
  return STOP_DAMAGED;
}

// ---- Saving ------------------------------------------------------------------------------

bool markers_match(const uint8_t* a) {
  for (const MARKER_T& m : kMarkers)
    if (std::memcmp(a + m.offset, m.bytes, 3) != 0) return false;
  return true;
}

// Reads records 0-21 of `f` into `buf`; false unless all of them are whole.
bool read_area(RECFILE_T& f, uint8_t* buf) {
  for (int r = 0; r < kRecords; ++r)
    if (rec_read(f, uint32_t(r), buf + r * kRecord) != 0) return false;
  return true;
}

// Both saves run in a critical section: a termination signal waits for the last record.
Flow save_in_place() {
  plat::CRITICAL_GUARD_T writing;
  RECFILE_T f;
  uint8_t check[kAreaSize];
  // The file must still be the one that was read before a byte of it is written.
  if (!rec_open(input_name, &f) || f.read_only || !read_area(f, check) || !markers_match(check)) {
    // Also right after a failed open: the handle is then still -1 and closing does nothing.
    rec_close(f);
    return STOP_FAILED;
  }
  bool ok = rec_write(f, 0, area, kAreaSize);
  // An error that shows up at the close counts as a failed save too.
  if (!rec_close(f)) ok = false;
  return ok ? STOP_SAVED : STOP_FAILED;
}

// Builds the copy from the edited area and the input's records from 22 on, read in blocks of up to
// 22.
Flow save_new_file() {
  plat::CRITICAL_GUARD_T writing;
  RECFILE_T in, out;
  if (!rec_open(input_name, &in)) return STOP_FAILED;
  uint32_t records = rec_count(in);
  bool ok = rec_create(output_name, &out) && rec_write(out, 0, area, kAreaSize);
  static uint8_t block[kRecords * kRecord];
  for (uint32_t r = kRecords; ok && r < records; r += kRecords) {
    // With 50 records the blocks start at 22 and 44 and hold 22 and 6 records.
    uint32_t n = records - r < uint32_t(kRecords) ? records - r : uint32_t(kRecords);
    // A partial last record is accepted and goes out filled with zeros, so the copy's size is a
    // multiple of 128.
    for (uint32_t i = 0; ok && i < n; ++i) ok = rec_read(in, r + i, block + i * kRecord) >= 0;
    ok = ok && rec_write(out, r, block, size_t(n) * kRecord);
  }
  if (!rec_close(out)) ok = false;
  rec_close(in);
  if (!ok) {
    // Removes a half-written copy, so that a failed save leaves no incomplete program behind.
    rec_delete(output_name);
    return STOP_FAILED;
  }
  return STOP_SAVED;
}

// Opcode 1: GO_ON when a check failed and the script is to start again.
Flow check_and_save() {
  int rows = area[0x1E6], cols = area[0x1E7];
  bool bad = false;
  newline();
  // The checks do not stop at the first failure, so one pass reports every bad value.
  if (rows < 3 || rows > 254) { show_message(MSG_ROWS_BAD); newline(); bad = true; }
  if (cols < 20 || cols > 254) { show_message(MSG_COLS_BAD); newline(); bad = true; }
  if (area[0x1EA] >= cols) { show_message(MSG_POS1_BAD); newline(); bad = true; }
  // With 25 rows this position may be 0 to 23; the one tested before it may be 0 to 79 with 80
  // columns.
  if (area[0x1EB] >= rows - 1) { show_message(MSG_POS2_BAD); newline(); bad = true; }
  if (bad) {
    show_message(MSG_CHECK_FAILED);
    return read_key() < 0 ? STOP_QUIT : GO_ON;
  }
  std::string fcb = fcb_form(output_dos);
  // Must come before the save, because the name goes to disk as part of the area.
  std::memcpy(area + kNameOffset, fcb.data(), 11);
  return in_place ? save_in_place() : save_new_file();
}

// ---- The script --------------------------------------------------------------------------

Flow interpret() {
  const size_t entry = size_t(img16(size_t(HDR_ENTRY) * 2));
  size_t pc = entry;
  size_t stack[kStackDepth];
  int sp = 0;
  auto push = [&](size_t v) {
    if (sp == kStackDepth) return false;
    stack[sp++] = v;
    return true;
  };
  for (;;) {
    // Catches an operand or text read outside the image during the previous step, before another
    // opcode runs.
    if (damaged) return STOP_DAMAGED;
    int op = img8(pc);
    switch (op) {
      case OP_END: return STOP_QUIT;
      case OP_SAVE: {
        Flow f = check_and_save();
        if (f != GO_ON) return f;
        pc = entry;  // a check failed: the menus start again
        // The save may come from inside nested calls; their return offsets would otherwise pile up
        // with each new start until push fails.
        sp = 0;
        break;
      }
      case OP_SELECT: {
        int at = img16(pc + 1);
        if (at < kFieldFirst || at > kFieldLast) return STOP_DAMAGED;
        field = at;
        pc += 3;
        break;
      }
      case OP_TEXT: show_text(size_t(img16(pc + 1))); pc += 3; break;
      case OP_PUT: case OP_PUTW: {
        size_t s = size_t(img16(pc + 1));
        // The operand points to a block that starts with its length, one byte for OP_PUT and two
        // for OP_PUTW.
        size_t n = op == OP_PUT ? size_t(img8(s)) : size_t(img16(s));
        size_t from = s + (op == OP_PUT ? 1 : 2);
        if (size_t(field) + n > size_t(kAreaSize) || from + n > zep_script_size) return STOP_DAMAGED;
        std::memcpy(area + field, zep_script_image + from, n);
        // Moves past the bytes written, so that consecutive puts fill the area end to end without
        // another OP_SELECT.
        field += int(n);
        pc += 3;
        break;
      }
      case OP_CALL:
        if (!push(pc + 3)) return STOP_DAMAGED;
        pc = size_t(img16(pc + 1));
        break;
      case OP_RETURN:
        if (sp == 0) return STOP_DAMAGED;
        pc = stack[--sp];
        break;
      case OP_KEY:
        if (read_key_echo() < 0) return STOP_QUIT;
        pc += 1;
        break;
      case OP_BRANCH: {
        int k = read_key_echo();
        if (k < 0) return STOP_QUIT;
        size_t p = pc + 1;
        // Entries are three bytes, a key and a 16-bit target; key 0 ends the table and gives the
        // target for keys not listed. If the third entry matches, p is pc + 7 and the target is
        // read at pc + 8.
        for (int guard = 0; guard < 256; ++guard, p += 3) {
          int key = img8(p);
          if (damaged) return STOP_DAMAGED;
          if (key == 0 || key == k) break;
        }
        pc = size_t(img16(p + 1));
        break;
      }
      case OP_GOTO: pc = size_t(img16(pc + 1)); break;
      case OP_NUMB: {
        // Operands are the prompt's offset and one byte each for minimum and maximum, five bytes
        // with the opcode; OP_NUMW has words there and takes seven.
        Flow f = edit_number(size_t(img16(pc + 1)), img8(pc + 3), img8(pc + 4), false);
        if (f != GO_ON) return f;
        pc += 5;
        break;
      }
      case OP_NUMW: {
        if (field + 1 >= kAreaSize) return STOP_DAMAGED;
        Flow f = edit_number(size_t(img16(pc + 1)), img16(pc + 3), img16(pc + 5), true);
        if (f != GO_ON) return f;
        pc += 7;
        break;
      }
      case OP_NATIVE: {
        // The routine takes a stack level like a script call, so at full depth it is refused.
        if (!push(pc + 3)) return STOP_DAMAGED;
        Flow f = run_native(img16(pc + 1));
        if (f != GO_ON) return f;
        pc = stack[--sp];  // the routine ends with a return
        break;
      }
      case OP_SWITCH1: case OP_SWITCH2: case OP_SWITCH3: {
        Flow f = edit_switch(size_t(img16(pc + 1)), op - OP_SWITCH1);
        if (f != GO_ON) return f;
        pc += 3;
        break;
      }
      // Applies a list of address and block offset pairs, ended by a zero address, without moving
      // the selected field.
      case OP_PATCH: {
        size_t p = pc + 1;
        for (;;) {
          int at = img16(p);
          if (damaged) return STOP_DAMAGED;
          if (at == 0) break;
          size_t s = size_t(img16(p + 2));
          size_t n = size_t(img8(s));
          if (at < kFieldFirst || at > kFieldLast || size_t(at) + n > size_t(kAreaSize) ||
              s + 1 + n > zep_script_size)
            return STOP_DAMAGED;
          std::memcpy(area + at, zep_script_image + s + 1, n);
          p += 4;
        }
        // Skips the two bytes of the closing zero address.
        pc = p + 2;
        break;
      }
      default: return STOP_DAMAGED;  // 18 and above
    }
  }
}

// ---- Start-up ----------------------------------------------------------------------------

// Takes a typed name: a Linux path whose base name is a DOS name; ".COM" when it has no
// extension. False for a name that cannot be written as a DOS name.
bool take_name(std::string typed, std::string* path, DOSNAME_T* dn) {
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  while (!typed.empty() && typed.front() == ' ') typed.erase(0, 1);
  std::string base = typed;
  std::string drive;
  // A drive prefix counts when no slash follows; it is set aside because split_dos_name would
  // reject the colon.
  if (typed.size() >= 2 && typed[1] == ':' && std::isalpha((unsigned char)typed[0]) &&
      typed.find('/') == std::string::npos) {
    drive = typed.substr(0, 2);
    base = typed.substr(2);
  }
  if (!split_dos_name(base, true, dn)) return false;
  dn->dir = drive + dn->dir;
  // Both "ZEP" and "ZEP." become "ZEP.COM", in the path as well as in the DOS name.
  if (!dn->has_dot || dn->ext.empty()) {
    if (!dn->has_dot) typed += ".COM";
    else typed += "COM";
    dn->ext = "COM";
    dn->has_dot = true;
  }
  *path = typed;
  return true;
}

// Compares without regard to case, as DOS names do.
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i])) return false;
  return true;
}

// Shows the closing message and gives the exit code: 0 after a save or when the user quits, 1
// after a failed save or a damaged script.
int finish(Flow f) {
  switch (f) {
    case STOP_SAVED: newline(); show_message(MSG_SAVED); newline(); return 0;
    case STOP_FAILED: newline(); show_message(MSG_WRITE_FAILED); newline(); return 1;
    case STOP_DAMAGED: newline(); show_message(MSG_DAMAGED); newline(); return 1;
    default: newline(); return 0;
  }
}

int run(int argc, char** argv) {
  con_clear();
  show_message(MSG_BANNER);
  show_message(MSG_INTRO);
  // Puts the opening text on the screen before the pause.
  con_flush();
  qx::plat::clock_ops().sleep_ms(200);

  DOSNAME_T in_dos;
  if (argc >= 2) {
    if (!take_name(argv[1], &input_name, &in_dos)) {
      newline();
      show_message(MSG_BAD_NAME);
      newline();
      return 1;
    }
    // With a name on the command line the input is also the output, and no names are asked for.
    output_name = input_name;
    output_dos = in_dos;
  } else {
    for (;;) {
      newline();
      show_message(MSG_ASK_INPUT);
      std::string s;
      if (!read_line(&s, kNameInput)) return finish(STOP_QUIT);
      if (s.empty()) continue;
      if (take_name(s, &input_name, &in_dos)) break;
      show_message(MSG_BAD_NAME);
    }
    for (;;) {
      newline();
      show_message(MSG_ASK_OUTPUT);
      std::string s;
      if (!read_line(&s, kNameInput)) return finish(STOP_QUIT);
      // Compares the text as typed, before an extension is added. "ZEP" for the input ZEP.COM
      // passes on to take_name, and the in_place test further down recognises it.
      if (s.empty() || same_name(s, input_name)) {
        output_name = input_name;
        output_dos = in_dos;
        break;
      }
      if (take_name(s, &output_name, &output_dos)) break;
      show_message(MSG_BAD_NAME);
    }
  }
  RECFILE_T f;
  if (!rec_open(input_name, &f)) {
    newline();
    show_message(MSG_CANT_OPEN);
    newline();
    return 1;
  }
  bool whole = read_area(f, area);
  // The file is not held open while the menus run; both saves open it again by name.
  rec_close(f);
  if (!whole) {
    newline();
    show_message(MSG_CANT_READ);
    newline();
    return 1;
  }
  // Without the expected marker bytes the offsets used here would not fit the file, so it is
  // refused before the menus start.
  if (!markers_match(area)) {
    newline();
    show_message(MSG_WRONG_VERSION);
    newline();
    return 1;
  }
  // The output is the input itself when both names lead to one file (another spelling, a
  // link): that is an in-place write, never a new file that replaces the input.
  in_place = output_name == input_name || rec_same_file(input_name, output_name);
  // Stores the input's own name in the area rather than that of a link or another spelling.
  if (in_place) output_dos = in_dos;
  return finish(interpret());
}

}  // namespace
}  // namespace qx::zep

int main(int argc, char** argv) { return qx::zep::run_zep_tool(argc, argv, qx::zep::run); }
