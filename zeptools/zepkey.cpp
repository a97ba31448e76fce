// ZEPKEY: edits the function-key table of the word processor's program file. The 40 keys
// F1-F10 with Ctrl, Shift and Alt are shown as a grid, defined keys highlighted; a key's
// definition (up to 30 keystrokes) is shown and replaced, and the table is written back.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat.h"
#include "zeptools/zeparea.h"
#include "platform/zepcon.h"
#include "zeptools/zepmain.h"
#include "zeptools/zepfile.h"

namespace qx::zep {
namespace {

const uint32_t kFirstRecord = 6;  // records 6-8: file offsets 0x300-0x47F
const int kRecords = 3;
const int kTableAt = 0x331 - 0x300;  // the key table in the buffer
const int kTableSize = 255;
const int kMaxKeystrokes = 30;
const uint8_t kDim = 0x07, kBright = 0x0F;

uint8_t area[kRecords * kRecord];  // records 6-8 as read
uint8_t* const table = area + kTableAt;
int used = 0;  // bytes of the table's entries, without the terminator and its word

// The grid: a key's scan code, place and label, in order row by row, plain, Ctrl, Shift, Alt.
struct GRIDKEY_T {
  uint8_t scan;
  int row, col;
  std::string label;
};
std::vector<GRIDKEY_T> grid;

void build_grid() {
  const struct {
    uint8_t f1;
    int col;
    const char* prefix;
  } kinds[4] = {{59, 16, ""}, {94, 26, "Ctrl+"}, {84, 40, "Shift+"}, {104, 56, "Alt+"}};
  for (int n = 0; n < 10; ++n)
    for (const auto& k : kinds)
      grid.push_back({uint8_t(k.f1 + n), 5 + n, k.col, std::string(k.prefix) + "F" + std::to_string(n + 1)});
}

int free_space() { return kTableSize - (used + 3); }

// Walks the table; false when an entry or the terminator's word would lie past its 255 bytes.
bool measure_table() {
  int pos = 0;
  while (pos < kTableSize && table[pos] != 0) {
    pos += 1 + table[pos];  // key string
    if (pos >= kTableSize) return false;
    pos += 1 + table[pos];  // definition
  }
  if (pos + 3 > kTableSize) return false;
  used = pos;
  return true;
}

// The offset of the entry of function key `scan` in the table, or -1.
int find_entry(uint8_t scan) {
  for (int pos = 0; table[pos] != 0;) {
    int n = table[pos];
    if (n == 2 && table[pos + 1] == 0 && table[pos + 2] == scan) return pos;
    pos += 1 + n;
    pos += 1 + table[pos];
  }
  return -1;
}

int entry_size(int pos) {
  int n = table[pos];
  return 1 + n + 1 + table[pos + 1 + n];
}

// Removes the entry at `pos`: what follows, the terminator and its word included, moves down.
void remove_entry(int pos) {
  int size = entry_size(pos);
  std::memmove(table + pos, table + pos + size, size_t(used + 3 - (pos + size)));
  std::memset(table + used + 3 - size, 0, size_t(size));
  used -= size;
}

// Adds an entry for function key `scan` at the end of the table; the terminator and its word
// move behind it. REQUIRES: count + 4 bytes free.
void add_entry(uint8_t scan, const std::vector<uint8_t>& keys) {
  uint8_t tail[3];
  std::memcpy(tail, table + used, 3);
  uint8_t* p = table + used;
  *p++ = 2;
  *p++ = 0;
  *p++ = scan;
  *p++ = uint8_t(keys.size());
  for (uint8_t k : keys) *p++ = k;
  used += int(keys.size()) + 4;
  std::memcpy(table + used, tail, 3);
}

void write_at(int row, int col, const char* text, uint8_t attr = kDim) {
  con_goto(row, col);
  con_write(text, attr);
}

// A keystroke as it is shown: a control character as "^" and the character + 0x40.
void show_keystroke(uint8_t k) {
  if (k < 0x20) {
    con_put('^', kDim);
    con_put(uint8_t(k + 0x40), kDim);
  } else {
    con_put(k, kDim);
  }
}

int cells(uint8_t k) { return k < 0x20 ? 2 : 1; }

void main_screen() {
  con_clear();
  write_at(0, 0, "You can define the function keys F1 through F10 so that they generate the");
  write_at(1, 0, "ZEP.COM keystrokes you most commonly use.  Use the arrow keys to move the");
  write_at(2, 0, "cursor to one and type the RETURN key.  Type ^C when you're done and want");
  write_at(3, 0, "to save your changes.  Type ESC to quit without making any changes.");
  write_at(7, 0, "Highlighted");
  write_at(8, 0, "if already");
  write_at(9, 0, "defined. Dim");
  write_at(10, 0, "if undefined.");
  write_at(24, 75, "1284");
  for (const GRIDKEY_T& k : grid)
    write_at(k.row, k.col, k.label.c_str(), find_entry(k.scan) >= 0 ? kBright : kDim);
  write_at(16, 40, ("Space remaining: " + std::to_string(free_space())).c_str());
}

// Reads the keystrokes of a new definition at the cursor, at most `room` bytes. False when
// the input ended.
bool read_keystrokes(int room, std::vector<uint8_t>* keys) {
  int full_shown = 0;  // cells of the full message at the cursor
  for (;;) {
    uint16_t k = con_read_key();
    if (k == KEY_INPUT_ENDED) return false;
    if (full_shown) {  // the message goes when the next key comes
      int row = con_row(), col = con_col();
      for (int i = 0; i < full_shown; ++i) con_put(' ', kDim);
      con_goto(row, col);
      full_shown = 0;
    }
    if (k == KEY_END) return true;
    if (k == KEY_DEL) {
      if (!keys->empty()) {
        int n = cells(keys->back());
        keys->pop_back();
        int row = con_row(), col = con_col() - n;
        con_goto(row, col);
        for (int i = 0; i < n; ++i) con_put(' ', kDim);
        con_goto(row, col);
      }
      continue;
    }
    uint8_t ch = key_char(k);
    if (ch == 0 && key_scan(k) != 0) continue;  // an extended key without a character
    if (ch == 0xE0 && key_scan(k) != 0) continue;
    if (int(keys->size()) >= kMaxKeystrokes || int(keys->size()) >= room) {
      static const char kFull[] = " <--Full. Use End or Del key.";
      int row = con_row(), col = con_col();
      con_write(kFull, kDim);
      full_shown = int(sizeof kFull - 1);
      con_goto(row, col);
      continue;
    }
    keys->push_back(ch);
    show_keystroke(ch);
  }
}

// Shows and edits the key under the cursor. False when the input ended.
bool edit_key(const GRIDKEY_T& key) {
  int entry = find_entry(key.scan);
  write_at(17, 7, "Function key: ");
  con_write(key.label.c_str(), entry >= 0 ? kBright : kDim);
  write_at(19, 9, "Definition: ");
  write_at(18, 9, "Characters: ");
  int old_length = 0;
  if (entry >= 0) {
    int n = table[entry];
    old_length = table[entry + 1 + n];
    con_write(std::to_string(old_length).c_str(), kDim);
    con_goto(19, 21);
    for (int i = 0; i < old_length; ++i) show_keystroke(table[entry + 2 + n + i]);
  } else {
    con_write("None", kDim);
  }
  write_at(21, 4, "Change it (Y/N)? ");
  uint16_t answer = con_read_key();
  if (answer == KEY_INPUT_ENDED) return false;
  if (key_char(answer) != 'Y' && key_char(answer) != 'y') return true;
  int room;
  if (entry >= 0) {
    room = free_space() + old_length;
  } else {
    if (free_space() < 5) {
      write_at(22, 1, "No room. At least 4 bytes required. Type any key to continue.");
      return con_read_key() != KEY_INPUT_ENDED;
    }
    room = free_space() - 4;
  }
  write_at(23, 1, "Type the End key when done.  The Del key erases mistakes.");
  write_at(22, 1, "ZEP.COM keystrokes? ");
  std::vector<uint8_t> keys;
  if (!read_keystrokes(room, &keys)) return false;
  if (entry >= 0) remove_entry(entry);
  if (!keys.empty()) add_entry(key.scan, keys);
  return true;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    con_tty_text("\r\nTo change ZEP's function keys: ZEPKEY ZEP.COM   \r\n\nTo be safe, make a backup of ZEP.COM first.\r\n");
    return 1;
  }
  RECFILE_T f;
  if (!read_zep_area(argv[1], &f, kFirstRecord, kRecords, area)) return 1;
  if (!measure_table()) {
    rec_close(f);
    con_tty_text("The function key table of ZEP.COM is damaged.\r\n");
    return 1;
  }
  build_grid();
  int cursor = 0;
  main_screen();
  for (;;) {
    con_goto(grid[size_t(cursor)].row, grid[size_t(cursor)].col);
    uint16_t k = con_read_key();
    uint8_t ch = key_char(k);
    int move = 0;
    if (k == KEY_UP || ch == 0x05) move = -4;
    else if (k == KEY_DOWN || ch == 0x18) move = 4;
    else if (k == KEY_LEFT || ch == 0x13) move = -1;
    else if (k == KEY_RIGHT || ch == 0x04) move = 1;
    if (move) {
      if (cursor + move >= 0 && cursor + move < int(grid.size())) cursor += move;
      continue;
    }
    if (k == KEY_INPUT_ENDED || ch == 0x1B) return finish_zep(f, "", 0);
    if (ch == 0x0D) {
      if (!edit_key(grid[size_t(cursor)])) return finish_zep(f, "", 0);
      main_screen();
      continue;
    }
    if (ch == 0x03) {
      if (!write_zep_area(f, kFirstRecord, kRecords, area))
        return finish_zep(f, "Can't store results.\r\n", 1);
      return finish_zep(f, "", 0);
    }
  }
}

}  // namespace
}  // namespace qx::zep

int main(int argc, char** argv) { return qx::zep::run_zep_tool(argc, argv, qx::zep::run); }
