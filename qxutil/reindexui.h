// The reindex screen: the screen, its client with the two option lists and its button bar,
// the grid of files and their indexes 1..15, the grid's scroll bar, the main area's pull-down
// and the status line with the count of chosen indexes.
//
// The client's children by slot: 1 the bad-record list ("baif"), 2 the duplicate list
// ("ba"), 3 the button bar (item 0 Reindex, item 1 Load). The grid (OBJ_REINDEXFILES) holds
// 16 items per row: the file's logical name, then one check cell per index, every item's
// target value the row's file number.
#pragma once
#include "ui/msgval.h"
#include "ui/object.h"

namespace qx {

constexpr int REINDEX_ROW_ITEMS = 16;

// The reindex action of the Reindex button: the list written, QXSORT run, its log shown in
// the exit-status window; the screen closes when all went well. Answers the closing's answer
// (1), else 0.
int32_t reindex_action(OBJECT_T* screen);

MsgValue REINDEX(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue REINDEXCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue REINDEXFILES(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue REINDEXFILESSCROLL(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue REINDEXMAINAREA(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue REINDEXSTATUSLINE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
