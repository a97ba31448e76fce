// The default handler's rows of system services: symbol names, the help hook, the bell,
// screen clearing and printing, the markers, the run stop, wildcard case, the program text
// slots, error delivery and error texts.
#include <cstring>

#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/svchook.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "ui/defmsg.h"
#include "ui/object.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx {

char program_text_slot[2][PROGRAM_TEXT_SIZE];

MsgValue (*help_request_handler)(OBJECT_T*, int, MsgValue, MsgValue) = HELP_HANDLER;

void set_program_text_slots(const char* program_name) {
  program_text_slot[0][0] = 0;
  copy_cut(program_text_slot[1], PROGRAM_TEXT_SIZE, program_name);
}

namespace {

constexpr size_t ERROR_TEXT_SIZE = 160;  // an error text and a file name
char error_text[ERROR_TEXT_SIZE];

MsgValue message_name(OBJECT_T*, int, MsgValue a1, MsgValue) {
  return mv_text(ui_hooks.symbol_name(mv_long(a1)));
}
MsgValue help(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  return help_request_handler(self, m, a1, a2);
}
MsgValue bell(OBJECT_T*, int, MsgValue, MsgValue) {
  screen_put_char(7);
  return mv_int(0);
}
MsgValue clear_and_repaint(OBJECT_T*, int, MsgValue a1, MsgValue) {
  if (mv_long(a1) == 0) screen_drivers[base_screen_driver()].clear();
  refresh_screen();
  return mv_int(0);
}
// 116: check-box markers (checked, unchecked); 137: radio buttons (selected, unselected).
MsgValue markers(OBJECT_T*, int m, MsgValue a1, MsgValue a2) {
  int on = m == 116 ? UM_CHECKED : UM_RADIO_ON, off = m == 116 ? UM_UNCHECKED : UM_RADIO_OFF;
  copy_cut(ui_settings.marker[on], UI_MARKER_SIZE, mv_string(a1));
  copy_cut(ui_settings.marker[off], UI_MARKER_SIZE, mv_string(a2));
  return mv_int(0);
}
MsgValue one(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(1); }
MsgValue zero(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(0); }
MsgValue stop_run(OBJECT_T*, int, MsgValue, MsgValue) {
  stop_program_hook();
  return mv_int(1);
}
MsgValue print(OBJECT_T*, int, MsgValue a1, MsgValue) {
  const char* name = mv_string(a1);
  print_screen(*name ? name : nullptr);
  return mv_int(0);
}
MsgValue wildcard_case(OBJECT_T*, int m, MsgValue a1, MsgValue) {
  if (m == 238) item_ops.set_wildcard_case(mv_long(a1) != 0);
  return mv_int(m == 444 ? item_ops.wildcard_case() : 0);
}
// 315/316 the first slot, 317/318 the second: store a text or answer it.
MsgValue text_slot(OBJECT_T*, int m, MsgValue a1, MsgValue) {
  char* slot = program_text_slot[m >= 317];
  if (m == 315 || m == 317) {
    copy_cut(slot, PROGRAM_TEXT_SIZE, mv_string(a1));
    return mv_int(0);
  }
  return mv_text(slot);
}
// 433: the error an error object did not take is pending again and shown.
MsgValue delivered_error(OBJECT_T*, int, MsgValue a1, MsgValue a2) {
  uint32_t v = uint32_t(mv_long(a1));
  char detail[ERROR_DETAIL_SIZE];
  copy_cut(detail, sizeof detail, mv_string(a2));
  clear_error();
  set_error(int16_t(v >> 16));
  err_state.line = int16_t(v & 0xFFFF);
  set_error_detail(detail);
  show_error();
  return mv_int(0);
}
MsgValue error_text_of(OBJECT_T*, int m, MsgValue a1, MsgValue) {
  get_error_text(mv_long(a1), error_text, sizeof error_text);
  if (m == 456) return mv_int(int32_t(std::strlen(error_text)));
  return mv_text(error_text);
}
MsgValue drop_top(OBJECT_T*, int, MsgValue, MsgValue) {
  image_ops.display_stack_drop_top();
  return mv_int(0);
}

}  // namespace

const DEF_ROW_T system_rows[] = {
    {46, message_name}, {47, help}, {217, help}, {48, bell}, {114, clear_and_repaint},
    {116, markers}, {137, markers}, {134, one}, {135, zero}, {165, stop_run}, {166, print},
    {238, wildcard_case}, {444, wildcard_case}, {315, text_slot}, {316, text_slot},
    {317, text_slot}, {318, text_slot}, {433, delivered_error}, {435, error_text_of},
    {456, error_text_of}, {215, drop_top},
    // hooks that subclasses and programs may map
    {50, zero}, {156, zero}, {157, zero}, {162, zero}, {239, zero}, {241, zero},
    {273, zero}, {284, zero}, {285, zero},
    {-1, nullptr},
};

}  // namespace qx
