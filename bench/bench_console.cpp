// Bytes sent to the terminal by the console renderer against ncurses on the same screens: a
// full 80 x 25 paint in two colours, a one-cell change, and a repaint where every cell
// changes. Both run in this one process; ncurses writes to a temporary file as an xterm.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace {

constexpr int ROWS = 25, COLS = 80;

// The text of a row: varied, so that neither side gains from runs of one character.
std::string row_text(int r) {
  char buf[COLS + 1];
  std::snprintf(buf, sizeof buf, "Row %02d: the quick brown fox jumps over the lazy dog %05d -------------", r, r * 37);
  std::string s(buf);
  s.resize(COLS, ' ');
  return s;
}

struct SIZES_T {
  long full, one_cell, all_changed;
};

SIZES_T measure_console() {
  qx::plat::FakeConsole con(ROWS, COLS);
  con.install();
  qx::plat::console_set_video_size(ROWS, COLS);
  qx::plat::console_take();
  qx::plat::console_show_cursor(0);
  auto paint = [](bool swapped) {
    uint8_t* v = qx::plat::console_video();
    for (int r = 0; r < ROWS; ++r) {
      std::string t = row_text(r);
      uint8_t attr = (r < ROWS / 2) != swapped ? 0x1F : 0x70;
      for (int c = 0; c < COLS; ++c) v[(r * COLS + c) * 2] = uint8_t(t[c]), v[(r * COLS + c) * 2 + 1] = attr;
    }
  };
  SIZES_T s{};
  paint(false);
  qx::plat::console_flush();
  s.full = long(con.take_output().size());
  qx::plat::console_video()[(12 * COLS + 40) * 2] = 'X';
  qx::plat::console_flush();
  s.one_cell = long(con.take_output().size());
  paint(true);
  for (int r = 0; r < ROWS; ++r) qx::plat::console_video()[(r * COLS) * 2] = '#';
  qx::plat::console_flush();
  s.all_changed = long(con.take_output().size());
  con.uninstall();
  return s;
}

long file_size(FILE* f) {
  std::fflush(f);
  return std::ftell(f);
}

SIZES_T measure_ncurses() {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* scr = newterm("xterm", out, in);
  if (!scr) {
    std::fprintf(stderr, "ncurses: no xterm terminal description\n");
    std::exit(1);
  }
  set_term(scr);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);
  curs_set(0);
  long before = file_size(out);
  auto paint = [](bool swapped) {
    for (int r = 0; r < ROWS; ++r) {
      std::string t = row_text(r);
      if ((r < ROWS / 2) != swapped)
        attrset(COLOR_PAIR(1) | A_BOLD);
      else
        attrset(COLOR_PAIR(2));
      // The last cell of the screen is written with insch-free addch; ncurses handles it.
      mvaddnstr(r, 0, t.c_str(), COLS);
    }
  };
  SIZES_T s{};
  paint(false);
  refresh();
  long after = file_size(out);
  s.full = after - before;
  attrset(COLOR_PAIR(2));
  mvaddch(12, 40, 'X');
  refresh();
  long one = file_size(out);
  s.one_cell = one - after;
  paint(true);
  for (int r = 0; r < ROWS; ++r) mvaddch(r, 0, '#');
  refresh();
  s.all_changed = file_size(out) - one;
  endwin();
  delscreen(scr);
  std::fclose(out);
  std::fclose(in);
  return s;
}

void line(const char* what, long ours, long theirs) {
  std::printf("  %-38s %8ld %8ld   %.2f\n", what, ours, theirs, theirs ? double(ours) / double(theirs) : 0.0);
}

}  // namespace

int main() {
  SIZES_T ours = measure_console();
  SIZES_T theirs = measure_ncurses();
  std::printf("terminal output, bytes                 console  ncurses   ratio\n");
  line("full 80x25 paint, two colours", ours.full, theirs.full);
  line("one-cell change", ours.one_cell, theirs.one_cell);
  line("repaint with every cell changed", ours.all_changed, theirs.all_changed);
  return 0;
}
