// The message rows of WORD_HANDLER that live in modules of their own: the keyboard, the block
// copies through the CLIPBOARD, the channels and the mouse.
#pragma once
#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;
struct EDITOR_T;

// 55: a character or a key number (a1), with the tab width for the Tab key (a2).
MsgValue edit_key(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);
// 89, 90, 91: a block copy or cut into the edit window a2 (a1 low word clear, high word cut).
MsgValue edit_copy_message(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);
// 140: the channel's text inserted at the cursor; 141: the whole text written to a channel.
MsgValue edit_read_channel(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);
MsgValue edit_write_channel(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);
// 226, 227: the channel named by the sending instruction's first list argument (a database
// field or a screen image).
MsgValue edit_channel_argument(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);
// 206: hit test; 259, 262: mouse press and drag.
MsgValue edit_hit_test(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);
MsgValue edit_mouse(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);

// Tab at the cursor: up to the next multiple of `width` (4 when 0), inserted as blanks in
// insert mode, a cursor move (message 87) in overwrite mode.
void edit_tab(OBJECT_T* o, EDITOR_T* e, int width);
// The block keys: paste marks the CLIPBOARD's whole text and copies it in at the cursor (an
// empty CLIPBOARD gives nothing); copy and cut take this window's block (the current line as
// a line block when there is no mark) into the emptied CLIPBOARD at this window's width.
// Nothing when `e` is the CLIPBOARD's own editor.
void paste_from_clipboard(EDITOR_T* e);
void copy_to_clipboard(EDITOR_T* e, int cut);

// Enter: the split in insert mode, the next line in overwrite mode.
void edit_enter(EDITOR_T* e);

}  // namespace qx
