// ZEPCOLOR: edits the display attributes of the word processor's program file: the attribute
// of normal text and, for six text styles, the AND and OR masks that derive their attribute
// from it. Colours are set with F1-F8, bold and blink with F9 and F10.
#include <cstdint>
#include <string>

#include "platform/plat.h"
#include "zeptools/zeparea.h"
#include "platform/zepcon.h"
#include "zeptools/zepmain.h"
#include "zeptools/zepfile.h"

namespace qx::zep {
namespace {

const uint32_t kFirstRecord = 5;  // records 5-6: file offsets 0x280-0x37F
const int kRecords = 2;
const int kBase = 0x280;
const int kStyles = 7;
const uint8_t kBold = 0x08, kBlink = 0x80;

uint8_t area[kRecords * kRecord];
uint8_t and_mask[kStyles], or_mask[kStyles];

// The file offset of style i's pair: pairs 0-2 at 0x2FA, pairs 3-6 at 0x302 (the word at
// 0x300 between them is not touched).
int pair_offset(int i) { return i < 3 ? 0x2FA + 2 * i : 0x302 + 2 * (i - 3); }

const char* const kStyleNames[kStyles] = {"Normal text", "Strike-out",  "Errors",       "Underline",
                                          "Subscript",   "Superscript", "Bold & double"};
const char* const kColours[8] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};

uint8_t normal() { return or_mask[0]; }

uint8_t effective(int i) {
  if (i == 0) return normal();
  return uint8_t((normal() & and_mask[i]) | or_mask[i]);
}

// Keeps the masks of style i in their normal form: what the style shares with normal text
// follows normal text.
void normalise(int i) {
  uint8_t e = effective(i), d = uint8_t(e ^ normal());
  uint8_t a = 0x88;
  if ((d & 0x70) == 0) {
    a |= 0x70;
    or_mask[i] &= uint8_t(~0x70);
  }
  if ((d & 0x07) == 0) {
    a |= 0x07;
    or_mask[i] &= uint8_t(~0x07);
  }
  and_mask[i] = a;
}

void set_colour(int style, bool background, uint8_t c) {
  uint8_t& o = or_mask[style];
  if (background) o = uint8_t((o & ~0x70) | (c << 4));
  else o = uint8_t((o & 0x70) | c);  // bold and blink go with the old colour
  uint8_t a = uint8_t(o ^ normal());
  if (a & 0x70) a &= uint8_t(~0x70);
  if (a & 0x07) a &= uint8_t(~0x07);
  and_mask[style] = a;
  for (int i = 1; i < kStyles; ++i) normalise(i);
  and_mask[0] = 0;
}

void toggle(int style, uint8_t bit) {
  if (effective(style) & bit) {
    and_mask[style] ^= bit;
    or_mask[style] &= uint8_t(~bit);
  } else {
    or_mask[style] |= bit;
  }
}

void write_at(int row, int col, const char* text, uint8_t attr = 7) {
  con_goto(row, col);
  con_write(text, attr);
}

std::string padded(std::string s) {
  s.resize(18, ' ');
  return s;
}

void show_rows() {
  for (int i = 0; i < kStyles; ++i) {
    uint8_t e = effective(i);
    std::string fg = kColours[e & 7];
    if (e & kBold) fg += "+bold";
    if (e & kBlink) fg += "+blink";
    write_at(14 + i, 18, padded(fg).c_str());
    write_at(14 + i, 37, padded(kColours[(e >> 4) & 7]).c_str());
    write_at(14 + i, 56, "Abcde 12345", e);
  }
}

void screen() {
  con_clear();
  write_at(0, 0, "Use the arrow keys to move the cursor to the color you wish to change");
  write_at(1, 0, "and type a function key to select a color as follows:");
  const int cols[4] = {8, 22, 37, 52};
  const char* const keys[8] = {"F1 black", "F2 blue", "F3 green", "F4 cyan",
                               "F5 red", "F6 magenta", "F7 yellow", "F8 white"};
  for (int i = 0; i < 8; ++i) write_at(3 + i / 4, cols[i % 4], keys[i]);
  write_at(6, 0, "After picking a color you may also toggle it as bold or blinking");
  write_at(7, 0, "with two additional function keys:");
  write_at(9, 8, "F9 bold");
  write_at(9, 22, "F10 blink");
  write_at(11, 0, "Note that you may see interdependencies as you make changes.");
  write_at(13, 18, "Character");
  write_at(13, 37, "Background");
  write_at(13, 56, "Example");
  for (int i = 0; i < kStyles; ++i) write_at(14 + i, 3, kStyleNames[i]);
  write_at(23, 0, "Type the ESC key to quit without making changes.  Type the C key while");
  write_at(24, 0, "holding down the Ctrl key to save new colors.");
  write_at(24, 75, "1284");
  show_rows();
}

int run(int argc, char** argv) {
  if (argc < 2) {
    con_tty_text("\r\nTo change ZEP's colors :   ZEPCOLOR ZEP.COM\r\n\nTo be safe, make a backup of ZEP.COM first.\r\n");
    return 1;
  }
  RECFILE_T f;
  if (!read_zep_area(argv[1], &f, kFirstRecord, kRecords, area)) return 1;
  for (int i = 0; i < kStyles; ++i) {
    and_mask[i] = area[pair_offset(i) - kBase];
    or_mask[i] = area[pair_offset(i) - kBase + 1];
  }
  screen();
  int cell = 0;  // 0..13: style cell / 2, background when odd
  for (;;) {
    con_goto(14 + cell / 2, (cell & 1) ? 37 : 18);
    uint16_t k = con_read_key();
    uint8_t ch = key_char(k), scan = key_scan(k);
    int move = 0;
    if (k == KEY_UP || ch == 0x05) move = -2;
    else if (k == KEY_DOWN || ch == 0x18) move = 2;
    else if (k == KEY_LEFT || ch == 0x13) move = -1;
    else if (k == KEY_RIGHT || ch == 0x04) move = 1;
    if (move) {
      if (cell + move >= 0 && cell + move < 2 * kStyles) cell += move;
      continue;
    }
    if (k == KEY_INPUT_ENDED || ch == 0x1B) return finish_zep(f, "", 0);
    int style = cell / 2;
    bool background = cell & 1;
    if (ch == 0 && scan >= 0x3B && scan <= 0x42) {  // F1-F8
      set_colour(style, background, uint8_t(scan - 0x3B));
      show_rows();
    } else if (ch == 0 && (scan == 0x43 || scan == 0x44)) {  // F9, F10
      if (background) continue;
      toggle(style, scan == 0x43 ? kBold : kBlink);
      show_rows();
    } else if (ch == 0x03) {
      for (int i = 0; i < kStyles; ++i) {
        area[pair_offset(i) - kBase] = and_mask[i];
        area[pair_offset(i) - kBase + 1] = or_mask[i];
      }
      if (!write_zep_area(f, kFirstRecord, kRecords, area))
        return finish_zep(f, "Can't save colors.\r\n", 1);
      return finish_zep(f, "", 0);
    }
  }
}

}  // namespace
}  // namespace qx::zep

int main(int argc, char** argv) { return qx::zep::run_zep_tool(argc, argv, qx::zep::run); }
