// Edit windows over the fake interpreter and the fake console: making and sizing a window,
// typing into it, and its text as lines ("\n" after a line with a hard line end) or as the
// logical text that the soft line ends join.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/seqdev.h"
#include "tests/support/tempdir.h"
#include "tests/ui/fakepages.h"
#include "ui/editwin.h"
#include "ui/object.h"
#include "ui/ui_send.h"

namespace qx::test {

inline int32_t ask(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send_message(o, m, mv_int(a1), mv_int(a2)));
}
inline MsgValue ask_text(OBJECT_T* o, int m, const std::string& text, int32_t a2 = 0) {
  return send_message(o, m, mv_text(text.c_str()), mv_int(a2));
}

struct EditTest : ImageTest {
  TempDir dir;
  void SetUp() override {
    ImageTest::SetUp();
    clear_devices();
    register_standard_devices();
    file_pool_init();
  }
  void TearDown() override {
    file_pool_close_all(1);
    clear_devices();
    ImageTest::TearDown();
  }
  // An edit window of class `cls` under the DESKTOP, sized rows x cols (the first sizing
  // also sets the line width).
  OBJECT_T* window(int rows, int cols, int cls = 4, const char* name = "W") {
    OBJECT_T* o = create_object(desktop_object(), EDIT_RECORD_SIZE, cls, name, 0, 0, 0);
    ask(o, 11, rows, cols);
    return o;
  }
  static EDITOR_T* ed(OBJECT_T* o) { return editor_of(o); }
  static void type(OBJECT_T* o, const std::string& keys) {
    for (unsigned char c : keys) ask(o, 55, c);
  }
  static void key(OBJECT_T* o, int k, int n = 1) {
    for (int i = 0; i < n; ++i) ask(o, 55, k);
  }
  static std::vector<std::string> lines(OBJECT_T* o) {
    EDITOR_T* e = ed(o);
    ask(o, 103);
    std::vector<std::string> out;
    for (int n = 0; n <= e->last_line; ++n) {
      int len = 0, hard = 0;
      const char* t = stored_text(e, n, &len, &hard);
      out.push_back(std::string(t, size_t(len)) + (hard ? "\n" : ""));
    }
    return out;
  }
  static std::string logical(OBJECT_T* o) {
    std::string s;
    for (const std::string& l : lines(o)) s += l;
    return s;
  }
  static std::pair<int, int> cursor(OBJECT_T* o) { return {ed(o)->cur_line, ed(o)->cur_col}; }
  static void insert_mode(OBJECT_T* o, bool on) { ask(o, 84, on ? 1 : 0); }
  // Loads `text` into the window through a file and message 140.
  void load(OBJECT_T* o, const std::string& text, const std::string& name = "in.txt") {
    dir.write(name, text);
    ask_text(o, 140, dir.file(name));
  }
};

}  // namespace qx::test
