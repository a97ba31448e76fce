// The reindex screen's handlers: choosing per file which indexes QXSORT rebuilds and how it
// treats bad and duplicate records, loading a file's index definitions into its grid row,
// and the Reindex action that runs QXSORT and shows its log.
#include "qxutil/reindexui.h"

#include <cstdio>
#include <string>

#include "lib/errstat.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mtext.h"
#include "qxfutil/reindex.h"
#include "qxutil/modal.h"
#include "qxutil/msgbox.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/children.h"
#include "ui/item.h"
#include "ui/ui_send.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int MSG_ACTIVE = 1, MSG_CURRENT = 13, MSG_MAKE_CURRENT = 14, MSG_SET_VALUE = 18;
constexpr int MSG_COUNT = 21, MSG_KEY = 55;
constexpr int MSG_STATE = 35, MSG_STATE_OF = 36, MSG_IS_SELECTED = 37, MSG_SELECT = 38;
constexpr int MSG_PAINT = 49, MSG_APPEND = 57, MSG_CLEAR = 59, MSG_TARGET = 62, MSG_SET_TARGET = 63;
constexpr int MSG_ACTIVATE = 117, MSG_DEACTIVATE = 119, MSG_SHADE_ITEM = 1426;
constexpr int MSG_STATUS = 364, MSG_TOGGLE = 1235, MSG_SELECTION_CHANGED = 1193;
constexpr int MSG_PULLDOWN_STATE = 1216, MSG_CLIENT = 1380;
constexpr int MSG_NEXT_FILE = 1228, MSG_PREVIOUS_FILE = 1234, MSG_FILL_ROW = 1229;
constexpr int ITEM_REINDEX = 0, ITEM_LOAD = 1;
constexpr int KEY_BLANK = 32;

OBJECT_T* client() { return mobj(OBJ_REINDEXCLIENT); }
OBJECT_T* grid() { return mobj(OBJ_REINDEXFILES); }
OBJECT_T* buttons() { return child(client(), 3); }

// The file of the grid's current row, 0 when the grid is empty.
int current_row_file() {
  OBJECT_T* g = grid();
  int at = ask(g, MSG_CURRENT);
  if (at < 0 || at >= ask(g, MSG_COUNT)) return 0;
  return ask(g, MSG_TARGET, at);
}

int row_of_file(int n) {
  OBJECT_T* g = grid();
  int count = ask(g, MSG_COUNT);
  for (int at = 0; at < count; at += REINDEX_ROW_ITEMS)
    if (ask(g, MSG_TARGET, at) == n) return at / REINDEX_ROW_ITEMS;
  return -1;
}

bool row_can_be_loaded() {
  int n = current_row_file();
  return n > 0 && !definitions_loaded(n);
}

void refresh_status() { ask(mobj(OBJ_REINDEXSTATUSLINE), MSG_STATUS); }

// The cells of row `row` (file n): shaded unless the file's definitions are loaded and the
// index defined, marked when chosen.
void show_row(int row, int n) {
  OBJECT_T* g = grid();
  int first = row * REINDEX_ROW_ITEMS;
  ask_text(g, MSG_SET_VALUE, first, logical_name(file_ref(n)));
  for (int c = 1; c < REINDEX_ROW_ITEMS; ++c) {
    bool available = definitions_loaded(n) && !index_undefined(n, c - 1);
    ask(g, MSG_STATE, first + c, available ? 0 : 1);
    ask(g, MSG_SELECT, first + c, index_selected(n, c - 1) ? 1 : 0);
  }
}

// One row of 16 items per file with a work record, each row filled by the client.
void fill_grid() {
  OBJECT_T* g = grid();
  ask(g, MSG_CLEAR);
  int row = 0;
  for (int n = ask(client(), MSG_NEXT_FILE, 0); n > 0; n = ask(client(), MSG_NEXT_FILE, n), ++row) {
    for (int c = 0; c < REINDEX_ROW_ITEMS; ++c) {
      char cell[4];
      std::snprintf(cell, sizeof cell, "%2d", c);
      ask_text(g, MSG_APPEND, c ? MSG_TOGGLE : 0, c ? cell : "");
      ask(g, MSG_SET_TARGET, row * REINDEX_ROW_ITEMS + c, n);
    }
    ask(client(), MSG_FILL_ROW, row, n);
  }
  if (row) ask(g, MSG_MAKE_CURRENT, 0);
}

// Reads the current row's index definitions: undefined indexes marked and shaded.
void load_current_row() {
  int n = current_row_file();
  if (n <= 0 || definitions_loaded(n)) return;
  FILE_REF_T ref = file_ref(n);
  if (open_for_edit(ref) != 2) return;
  int row = row_of_file(n);
  for (int i = 1; i <= 15; ++i) {
    bool undefined = GetIndexStatusBit(ref, i, 0, IX_UNDEFINED) != 0;
    set_index_undefined(n, i - 1, undefined);
    ask(grid(), MSG_STATE, row * REINDEX_ROW_ITEMS + i, undefined ? 1 : 0);
  }
  set_index_undefined(n, 15, true);
  ask(grid(), MSG_PAINT);
  release_definition(ref);
  clear_error();
  set_definitions_loaded(n, true);
}

// The user toggles the current cell: its index bit follows the new mark.
void toggle_current_cell(OBJECT_T* g) {
  int at = ask(g, MSG_CURRENT);
  int c = at % REINDEX_ROW_ITEMS;
  if (at < 0 || c == 0 || ask(g, MSG_STATE_OF, at) != 0) return;
  int n = ask(g, MSG_TARGET, at);
  bool on = !index_selected(n, c - 1);
  set_index_selected(n, c - 1, on);
  ask(g, MSG_SELECT, at, on ? 1 : 0);
  ask(client(), MSG_SELECTION_CHANGED);
}

int next_file(int from, int step) {
  for (int n = from + step; n >= 1 && n < REINDEX_FILES; n += step)
    if (lpDDFiles[n]) return n;
  return -1;
}

}  // namespace

int32_t reindex_action(OBJECT_T* screen) {
  // The list takes "every index" where all defined ones are chosen; the screen keeps the
  // user's own choice, which later toggles change bit by bit.
  uint16_t chosen[REINDEX_FILES];
  for (int n = 0; n < REINDEX_FILES; ++n) chosen[n] = selected_indexes(n);
  int b = ask(child(client(), 1), MSG_CURRENT), d = ask(child(client(), 2), MSG_CURRENT);
  int failed = run_reindex(b >= 0 && b <= 3 ? b : 0, d >= 0 && d <= 1 ? d : 0);
  clear_index_selection();
  for (int n = 0; n < REINDEX_FILES; ++n)
    for (int bit = 0; bit < 16; ++bit)
      if (chosen[n] >> bit & 1) set_index_selected(n, bit, true);
  return failed ? 0 : ask(screen, MSG_DEACTIVATE);
}

MsgValue REINDEX(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_ACTIVATE: {
      // The client is shown on demand, so that it joins the screen's ring only now and takes
      // the focus into its own ring, the grid first. When the focus comes back to the screen
      // later (a box or the pull-down closed) nothing opens again.
      const bool opening = !ask(o, MSG_ACTIVE);
      MsgValue r = SCREEN_BASE(REINDEX, o, m, a1, a2);
      if (opening) {
        ask(mobj(OBJ_REINDEXMAINAREA), MSG_ACTIVATE);
        activate_object(client());
        activate_object(grid());
      }
      return r;
    }
    case 1373:
      if (run_shell_command("", 24608)) error_box(20565);
      return answer(0);
    case 1486:
      return answer(20597);
    default:
      return SCREEN_BASE(REINDEX, o, m, a1, a2);
  }
}

MsgValue REINDEXCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 157: {
      MsgValue r = CLIENT_BASE(REINDEXCLIENT, o, m, a1, a2);
      ask(child(o, 1), MSG_MAKE_CURRENT, 0);
      ask(child(o, 2), MSG_MAKE_CURRENT, 0);
      clear_index_selection();
      clear_undefined_masks();
      clear_loaded_flags();
      fill_grid();
      ask(o, MSG_SELECTION_CHANGED);
      return r;
    }
    case 1101:
      // A closed screen answers 1, which ends its modal run.
      if (ask(buttons(), MSG_STATE_OF, ITEM_REINDEX) != 0) return answer(0);
      return answer(reindex_action(mobj(OBJ_REINDEX)));
    case MSG_SELECTION_CHANGED:
      ask(buttons(), MSG_SHADE_ITEM, ITEM_REINDEX, selected_index_count() > 0 ? 0 : 1);
      ask(mobj(OBJ_REINDEXMAINAREA), MSG_PULLDOWN_STATE);
      refresh_status();
      return answer(0);
    case 1210:
      load_current_row();
      ask(o, 1409);
      return answer(0);
    case MSG_NEXT_FILE:
      return answer(next_file(arg(a1), 1));
    case MSG_PREVIOUS_FILE:
      return answer(next_file(arg(a1), -1));
    case MSG_FILL_ROW:
      show_row(arg(a1), arg(a2));
      return answer(0);
    case MSG_CLIENT:
      // The screen's client, as the file list's is: the action bar and its pull-down give
      // the focus back to it when they close.
      return answer(o->id);
    case 1409:
      ask(buttons(), MSG_SHADE_ITEM, ITEM_LOAD, row_can_be_loaded() ? 0 : 1);
      ask(mobj(OBJ_REINDEXMAINAREA), MSG_PULLDOWN_STATE);
      return answer(row_can_be_loaded() ? 1 : 0);
    default:
      return CLIENT_BASE(REINDEXCLIENT, o, m, a1, a2);
  }
}

MsgValue REINDEXFILES(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case MSG_TOGGLE:
      toggle_current_cell(o);
      return answer(0);
    case MSG_KEY:
      // Blank toggles a cell as Enter does (Enter chooses the cell's item, 1235): left to the
      // list it would flip the mark alone, and the mark would no longer tell the choice.
      if (arg(a1) != KEY_BLANK) return ui_pass_to_parent(REINDEXFILES, o, m, a1, a2);
      toggle_current_cell(o);
      return answer(0);
    case MSG_MAKE_CURRENT: {
      // A new current row may change what can be loaded.
      MsgValue r = ui_pass_to_parent(REINDEXFILES, o, m, a1, a2);
      ask(client(), 1409);
      return r;
    }
    default:
      return ui_pass_to_parent(REINDEXFILES, o, m, a1, a2);
  }
}

MsgValue REINDEXFILESSCROLL(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m != 208) return ui_pass_to_parent(REINDEXFILESSCROLL, o, m, a1, a2);
  // Markers by rows of the grid: rows above the first shown, rows below the last.
  MENU_OBJECT_T* g = o->parent ? menu_of(o->parent) : nullptr;
  if (!g) return ui_pass_to_parent(REINDEXFILESSCROLL, o, m, a1, a2);
  int rows = (g->item_count + REINDEX_ROW_ITEMS - 1) / REINDEX_ROW_ITEMS;
  int top = top_index(g) < 0 ? 0 : top_index(g) / REINDEX_ROW_ITEMS;
  int shown = g->visible_rows ? g->visible_rows : 1;
  return ui_pass_to_parent(REINDEXFILESSCROLL, o, m, mv_int(top > 0 ? 1 : 0), mv_int(top + shown < rows ? 1 : 0));
}

MsgValue REINDEXMAINAREA(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m != MSG_PULLDOWN_STATE) return MAINAREA_BASE(REINDEXMAINAREA, o, m, a1, a2);
  OBJECT_T* pd = mobj(OBJ_REINDEXOPTIONSPD);
  int count = ask(pd, MSG_COUNT);
  for (int i = count - 1; i >= 0; --i) {
    int shaded = 0;
    if (i == ITEM_REINDEX) shaded = selected_index_count() == 0;
    if (i == ITEM_LOAD) shaded = !row_can_be_loaded();
    ask(pd, MSG_STATE, i, shaded);
  }
  ask(pd, MSG_PAINT);
  return answer(0);
}

MsgValue REINDEXSTATUSLINE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m != MSG_STATUS) return ui_pass_to_parent(REINDEXSTATUSLINE, o, m, a1, a2);
  ask_text(o, MSG_SET_VALUE, 0, std::to_string(selected_index_count()).c_str());
  return answer(0);
}

}  // namespace qx
