// Blocks through the CLIPBOARD: marking its whole text for a paste, the copy and cut keys
// that empty it and take a block into it, and the copy messages 89-91 between any two edit
// windows.
#include "ui/editmsg.h"
#include "ui/editwin.h"
#include "ui/edittext.h"
#include "ui/msgutil.h"

namespace qx {

namespace {

EDITOR_T* clipboard_editor() { return editor_of(live_object(CLIPBOARD_ID)); }

// The CLIPBOARD's whole text as the block: a line block on its line 0 in line mode, else from
// (0, 0) to its last character.
void mark_whole_text(EDITOR_T* c) {
  edit_goto(c, 0, 0);
  set_mark(c);
  if (block_mode(c) != BLOCK_LINES) {
    int last = c->last_line < 0 ? 0 : c->last_line, len = 0, hard = 0;
    edit_store_line(c, c->cur_line);
    stored_text(c, last, &len, &hard);
    edit_goto(c, last, len);
    cursor_left(c);
  }
  block_refresh(c, 0);
}

}  // namespace

void paste_from_clipboard(EDITOR_T* e) {
  EDITOR_T* c = clipboard_editor();
  if (!c || c == e) return;
  edit_store_line(c, c->cur_line);
  if (c->last_line < 0) return;
  mark_whole_text(c);
  edit_copy_block(c, e, 0, 0);
}

void copy_to_clipboard(EDITOR_T* e, int cut) {
  EDITOR_T* c = clipboard_editor();
  if (!c || c == e) return;
  int kept = block_mode(e);
  if (!has_mark(e)) {
    e->mode = uint8_t((e->mode & ~EM_BLOCK) | BLOCK_LINES);
    set_mark(e);
    block_refresh(e, e->cur_line);
  }
  edit_clear_text(c);
  edit_set_line_limit(c, e->line_limit);
  edit_copy_block(e, c, cut, 1);
  e->mode = uint8_t((e->mode & ~EM_BLOCK) | kept);
}

MsgValue edit_copy_message(OBJECT_T*, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  // An empty CLIPBOARD (no stored line) is not marked: its paste inserts nothing.
  if (m == 89 && !has_mark(e)) {
    EDITOR_T* c = clipboard_editor();
    if (c) edit_store_line(c, c->cur_line);
    if (c && c->last_line >= 0) mark_whole_text(c);
  }
  OBJECT_T* to = object_by_id(mv_long(a2));
  EDITOR_T* d = editor_of(to);
  if (!d) return mv_int(0);
  if (to->id == CLIPBOARD_ID) edit_set_line_limit(d, e->line_limit);
  edit_copy_block(e, d, mv_hi(a1) != 0, mv_lo(a1) != 0);
  if (to->id != CLIPBOARD_ID) edit_repaint(to);
  return mv_int(0);
}

}  // namespace qx
