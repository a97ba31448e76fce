// A fake program for the screen-image tests: pages and windows as 16-byte records, each
// window's slot text, and the page hooks of the object system over them: window output and
// page drawing go into the current text window of the real window manager, on the fake
// console's cell buffer. The fixture also runs the object system (tests/ui/fakeinterp.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/ui/fakeinterp.h"

namespace qx::test {

struct FakePages {
  std::vector<std::vector<uint8_t>> pages;    // page p is pages[p - 1]
  std::vector<std::vector<uint8_t>> windows;  // window w is windows[w]; [0] is no window
  std::vector<std::string> slots;             // by window
  std::vector<std::string> page_texts;        // rows of background text, "\n" between
  int current_page = 0;
  int32_t edit_column = 0;
  int draws = 0;
  struct Put {
    int window;
    std::string text;
    int colour;
  };
  std::vector<Put> puts;

  FakePages();
  // A page at (row, col) of `lines` rows and `width` columns; 255 for row and column is the
  // full-screen mark. Returns its number.
  int page(int row, int col, int lines, int width, const std::string& text = "");
  // A window of the last page at (row, col) inside it, of `length` and value `type` (255 text,
  // 128 date, 0..127 decimals, 129 real); returns its number.
  int window(int row, int col, int length, int type = 255, int colour = 255);
  // `count` windows of `length` in rows of `per_row`, each row one below the other, from
  // (row, col) with `gap` columns between them. Returns the first window's number.
  int grid(int row, int col, int rows, int per_row, int length, int gap = 1);
  uint8_t* page_record(int p);
  uint8_t* window_record(int w);
  void install();
};
extern FakePages* fake_program;

// The object system with a DESKTOP over the fake interpreter, a fake console of 25 x 80 and
// the fake pages.
struct ImageTest : UiTest {
  plat::FakeConsole con{25, 80};
  FakePages fake_pages;
  void SetUp() override;
  void TearDown() override;
  // Row r of the screen (the characters of the cell buffer).
  std::string row(int r) const;
  // Columns [col, col + n) of row r.
  std::string cells(int r, int col, int n) const;
  // The attribute byte at (r, col).
  int attribute(int r, int col) const;
  // An object of class `cls` under the DESKTOP with image `image`.
  OBJECT_T* make_image_object(const char* name, int cls, int image);
};

}  // namespace qx::test
