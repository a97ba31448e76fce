// An edit window's text through channels: read from any channel as if typed (line feed as
// Enter, tab as the Tab key of width 8, CR ignored), written line by line with the output
// margin (a soft-wrapped paragraph as one line), and the channel that a program names by a
// database field or a screen image in the argument list of its send.
#include <cstdio>

#include "lib/errstat.h"
#include "lib/seqdev.h"
#include "ui/editmsg.h"
#include "ui/editwin.h"
#include "ui/image.h"
#include "ui/msgutil.h"
#include "ui/property.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

constexpr int READ_TAB_WIDTH = 8;

// The channel name of a1, or the window's name (message 110) when a1 is empty.
const char* channel_name(OBJECT_T* o, MsgValue a1) {
  const char* name = mv_string(a1);
  if (*name) return name;
  return mv_string(send_message(o, 110, mv_int(0), mv_int(0)));
}

}  // namespace

MsgValue edit_read_channel(OBJECT_T* o, EDITOR_T* e, int, MsgValue a1, MsgValue) {
  CHANNEL_T ch;
  open_channel(&ch, channel_name(o, a1), CHANNEL_INPUT);
  int id = o->id;
  for (;;) {
    int c = channel_get_char(&ch, nullptr);
    if (ch.status || error_pending() || !still_alive(o, id) || editor_of(o) != e) break;
    if (c == '\n') edit_enter(e);
    else if (c == '\t') edit_tab(o, e, READ_TAB_WIDTH);
    else if (c != '\r') type_char(o, e, c & 0xFF);
  }
  close_channel(&ch);
  if (still_alive(o, id) && editor_of(o) == e) e->redraw |= RD_ALL | RD_STATUS;
  return mv_int(0);
}

MsgValue edit_write_channel(OBJECT_T* o, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  edit_store_line(e, e->cur_line);
  CHANNEL_T ch;
  bool was_pending = error_pending();
  open_channel(&ch, channel_name(o, a1), mv_long(a2) ? CHANNEL_APPEND : CHANNEL_OUTPUT);
  if (ch.status) {
    // A channel that cannot be opened for writing is error 32, whatever the device said.
    if (!was_pending) clear_error();
    set_error(32);
    close_channel(&ch);
    return mv_int(0);
  }
  // A failed write stops the output and leaves its error pending. The margin goes before
  // each line written, not into the middle of a paragraph that soft line ends join.
  bool line_start = true;
  int blanks = e->out_margin & OM_BLANKS;
  for (int n = 0; n <= e->last_line; ++n) {
    int len = 0, hard = 0;
    const char* t = stored_text(e, n, &len, &hard);
    for (int i = 0; line_start && i < blanks; ++i) channel_put_char(&ch, ' ');
    channel_write_text(&ch, t, size_t(len));
    line_start = (e->out_margin & OM_EVERY_LINE) || hard;
    if (line_start) channel_new_line(&ch);
    if (ch.status || (!was_pending && error_pending())) break;
  }
  close_channel(&ch);
  edit_fetch_line(e, e->cur_line);
  return mv_int(0);
}

MsgValue edit_channel_argument(OBJECT_T* o, EDITOR_T*, int m, MsgValue, MsgValue) {
  // Only a program's send with an argument list names the channel; the list's argument 1.
  int list = dispatch.handler_list;
  if (list < 0) return mv_int(0);
  int count = ui_hooks.arg_list_count(list);
  if (count < 2) return mv_int(0);
  char name[40];
  int file = 0, field = 0;
  if (ui_hooks.arg_list_field(list, 1, &file, &field)) {
    std::snprintf(name, sizeof name, "DBMS:FS%d,%d", file, field);
  } else {
    ui_hooks.arg_list_load(list, 1, VT_INTEGER);
    std::snprintf(name, sizeof name, "IMAGE:%d", image_index(*ui_hooks.acc.integer));
  }
  // The list of the message and this one argument transfers the text; any other only names.
  if (count == 2) send_message(o, m == 227 ? 140 : 141, mv_text(name), mv_int(0));
  else send_message(o, 109, mv_text(name), mv_int(0));
  return mv_int(0);
}

}  // namespace qx
