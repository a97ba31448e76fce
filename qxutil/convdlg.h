// The convert and recompress dialogs of the file list: their client (a list of the files, its
// first child the choice between a work directory and in place, its second the directory
// field) and the two fields' handlers.
#pragma once
#include <string>

#include "ui/msgval.h"
#include "ui/object.h"

namespace qx {

// The directory as the field keeps it: "\" added when missing; "" for none.
std::string work_directory_value(const std::string& typed, const char* separator);

MsgValue FLCONVERTCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue FLRECOMPRESSCLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue RESTRUCTUREMETHOD(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue RESTRUCTUREPATH(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
