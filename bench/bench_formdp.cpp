// A full-screen form of 40 numeric windows written and redrawn 10^4 times: the page display
// through the PC screen driver and the console renderer (its terminal output thrown away, as
// to /dev/null) against ncurses drawing the same form to /dev/null, in one process. Pages per
// second and the ratio.
#include <curses.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/heap.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/console.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/start.h"
#include "bench/benchio.h"

namespace {

using namespace qx;

// WINDOWS must be even, since form_text puts two fields on each line. WIDTH is the length of each
// "_" run, and FORM_T relies on it to step over a run.
constexpr int ROWS = 25, COLS = 80, WINDOWS = 40, WIDTH = 12, ROUNDS = 10000;

// The form's text: two columns of 20 labelled number fields.
std::string form_text() {
  // Each line is 11 characters of label, 12 of field, 14 of label and 12 of field, 49 in all,
  // which fits the 80-column buffer. With its newline it takes 50 bytes, so the 20 lines make a
  // text of 1000 bytes.
  std::string t;
  for (int r = 0; r < WINDOWS / 2; ++r) {
    char line[COLS + 1];
    std::snprintf(line, sizeof line, "Amount %02d: %s    Total %02d: %s", 2 * r + 1,
                  std::string(WIDTH, '_').c_str(), 2 * r + 2, std::string(WIDTH, '_').c_str());
    t += line;
    t += '\n';
  }
  return t;
}

// Gives hundredths from 0.00 to 999.99, so a value fits the 12-character field. Round 1, window 1
// gives 37 + 1013 = 1050, that is 10.50. Both sides call it with window numbers from 1, so they
// draw the same figures.
double value_of(int round, int w) { return (round * 37 + w * 1013) % 100000 / 100.0; }

// The page and its windows held in memory as the loader leaves them: a resident page whose
// text is in the image buffer, each window's slot where its "_" run was.
struct FORM_T {
  std::vector<uint8_t> pages = std::vector<uint8_t>(PAGE_RECORD_SIZE, 0);
  // Windows are numbered from 1, so there is one record more than there are windows and record 0
  // stays zero.
  std::vector<uint8_t> windows = std::vector<uint8_t>((WINDOWS + 1) * WINDOW_RECORD_SIZE, 0);
  std::vector<uint8_t> image;
  std::vector<uint8_t> data = std::vector<uint8_t>(2, 0);

  FORM_T() {
    std::string text = form_text();
    image.assign(text.begin(), text.end());
    // The 8 zero bytes after the text belong to the image but not to the page, whose length below
    // is that of the text alone.
    image.resize(image.size() + 8, 0);
    uint8_t* p = pages.data();
    put_le16(p + PG_TEXT, 0);
    put_le16(p + PG_LENGTH, uint16_t(text.size()));
    put_le16(p + PG_FIRST_WINDOW, 1);
    put_le16(p + PG_LAST_WINDOW, WINDOWS);
    p[PG_FLAGS] = PAGE_RESIDENT;
    p[PG_WINDOW_COLOUR] = 0x1F;
    p[PG_COLOUR] = 0x07;
    // Walks the text once, keeping the screen row and column beside the byte offset, and makes a
    // window record at the start of each "_" run. The first window gets offset 11, row 0, column
    // 11; the second offset 37 on the same row; the third offset 61, row 1, column 11.
    int w = 1, row = 0, col = 0;
    for (size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '\n') { ++row; col = 0; continue; }
      if (text[at] != '_') { ++col; continue; }
      uint8_t* r = &windows[size_t(w) * WINDOW_RECORD_SIZE];
      put_le16(r + WN_SLOT, uint16_t(at));
      r[WN_PAGE] = 1;
      r[WN_ROW] = uint8_t(row);
      r[WN_COLUMN] = uint8_t(col);
      r[WN_LENGTH] = WIDTH;
      r[WN_TYPE] = 2;
      r[WN_COLOUR] = 255;
      r[WN_OPTIONS] = 0x20;
      // Steps over the rest of the run, so that it makes one window and not twelve. The loop's own
      // ++at supplies the last step, hence WIDTH - 1, while the column has no such step and moves
      // by the full width.
      at += WIDTH - 1;
      col += WIDTH;
      ++w;
    }
  }
  void install() {
    // The global program record receives plain pointers into this object's vectors. The form must
    // therefore outlive each use of prog, and the vectors must not be resized after this call.
    prog.page_table = pages.data();
    prog.page_count = 1;
    prog.window_table = windows.data();
    prog.window_count = WINDOWS;
    prog.image = image.data();
    prog.image_size = uint32_t(image.size());
    prog.data = data.data();
    prog.data_size = 1;
    intvar[IV_WINDOW_COUNT] = WINDOWS;
    intvar[IV_PAGE_COUNT] = 1;
  }
};

using qx::bench::seconds_since;

double measure_formdp() {
  qx::plat::FakeConsole con(ROWS, COLS);
  con.install();
  qx::plat::console_set_video_size(ROWS, COLS);
  qx::heap_init();
  qx::init_interpreter_state();
  qx::terminal.fill_char = '_';
  qx::select_screen_driver(qx::DRV_VIDEO);
  // Takes the console's pending output before the form is set up and the clock starts.
  qx::plat::console_take();
  FORM_T form;
  form.install();
  uint8_t n[qx::NUMBER_SIZE];
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < ROUNDS; ++round) {
    qx::intvar[9] = 0;
    qx::show_page(1);
    for (int w = 1; w <= WINDOWS; ++w) {
      // Converting the double to a packed number is part of the timed work, as the snprintf call
      // is on the ncurses side.
      qx::number_from_double(value_of(round, w), n);
      qx::select_window(w);
      qx::put_window_number(n);
    }
    // Both flushes come before take_output, so that a round's drawing is finished and collected
    // within that round's time.
    qx::screen_flush();
    qx::plat::console_flush();
    con.take_output();  // thrown away
  }
  double s = seconds_since(start);
  // Drops the pointers into form before form is destroyed at the end of the function.
  qx::prog = qx::PROGRAM_T{};
  con.uninstall();
  return ROUNDS / s;
}

double measure_ncurses() {
  // ncurses takes the screen size from these variables when they are set. They must be in place
  // before newterm, because /dev/null has no size to ask for.
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  FILE* out = std::fopen("/dev/null", "w");
  FILE* in = std::fopen("/dev/null", "r");
  // Unlike initscr, newterm takes its own streams and returns null on failure, so a missing
  // terminal description can be reported here.
  SCREEN* scr = newterm("xterm", out, in);
  if (!scr) {
    std::fprintf(stderr, "ncurses: no xterm terminal description\n");
    std::exit(1);
  }
  set_term(scr);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_WHITE, COLOR_BLACK);
  curs_set(0);
  const std::string text = form_text();
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < ROUNDS; ++round) {
    // The whole form text is written again each round, underscores included, before the values go
    // over it, as show_page precedes the window loop on the other side.
    attrset(COLOR_PAIR(2));
    int row = 0, col = 0;
    move(0, 0);
    for (char c : text) {
      if (c == '\n') {
        move(++row, col = 0);
        continue;
      }
      addch(chtype(uint8_t(c)));
      ++col;
    }
    attrset(COLOR_PAIR(1) | A_BOLD);
    for (int w = 0; w < WINDOWS; ++w) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%*.2f", WIDTH, value_of(round, w + 1));
      mvaddnstr(w / 2, 11 + (w % 2) * (WIDTH + 15), buf, WIDTH);
    }
    // ncurses compares the new screen with what it last sent and writes out only the differences.
    refresh();
  }
  double s = seconds_since(start);
  // The terminal is restored first, then the screen is freed; the two streams are closed last
  // because the screen writes through them.
  endwin();
  delscreen(scr);
  std::fclose(out);
  std::fclose(in);
  return ROUNDS / s;
}

}  // namespace

int main() {
  double ours = measure_formdp();
  double theirs = measure_ncurses();
  std::printf("form of %d numeric windows, written and redrawn %d times\n", WINDOWS, ROUNDS);
  std::printf("  %-30s %12s %12s %8s\n", "", "formdp", "ncurses", "ratio");
  std::printf("  %-30s %12.0f %12.0f %8.2f\n", "pages per second", ours, theirs, ours / theirs);
  return 0;
}
