// What the query tool's handlers share: sends to the UI program's objects by id, item texts,
// values and flags, the hand-over of a message to the class's parent class, the UI texts by
// number and the handler declarations.
#pragma once
#include <cstdint>
#include <string>

#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// The tool's send: every message a query handler sends goes through here.
MsgValue query_send(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
// Sends to the object with that id (nothing, 0, when no live object has it).
MsgValue qsend(int id, int message, MsgValue a1, MsgValue a2);
int32_t qsend_int(int id, int message, int32_t a1 = 0, int32_t a2 = 0);
int32_t qsend_obj(OBJECT_T* object, int message, int32_t a1 = 0, int32_t a2 = 0);

// Item n's text of object id (empty when none), item n's value, item count, current index.
std::string item_text(int id, int n);
void set_item_text(int id, int n, const std::string& text);
int32_t item_value(int id, int n);
void set_item_value(int id, int n, int32_t value);
int item_count(int id);
int current_item(int id);
// Item n's text read as a 32-bit integer (leading blanks, a sign, digits; 0 when none).
int32_t item_integer(int id, int n);

// Every other message of a tool handler: the handler of the nearest class above the object's
// class whose handler is another one.
MsgValue query_parent_class(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// Message m with integer arguments to each child of the object.
void broadcast_to_children(OBJECT_T* object, int message, int32_t a1, int32_t a2);

// The query tool's handlers, bound by name through the tool's handler-name table.
#define QUERY_HANDLER_DECL(name) MsgValue name(OBJECT_T* object, int message, MsgValue a1, MsgValue a2)
QUERY_HANDLER_DECL(QUERY_HANDLER);
QUERY_HANDLER_DECL(DBMS_DISPLAY_HANDLER);
QUERY_HANDLER_DECL(FIELD_LIST_HANDLER);
QUERY_HANDLER_DECL(FIELD_SCREEN_HANDLER);
QUERY_HANDLER_DECL(PRINT_LIST_HANDLER);
QUERY_HANDLER_DECL(SELECT_SCREEN_HANDLER);
QUERY_HANDLER_DECL(SELECT_LIST_HANDLER);
QUERY_HANDLER_DECL(SELECT_HANDLER);
QUERY_HANDLER_DECL(SKIP_HANDLER);
QUERY_HANDLER_DECL(SAVE_HANDLER);
QUERY_HANDLER_DECL(KEEP_HANDLER);
QUERY_HANDLER_DECL(KEEP_LOADER_HANDLER);
QUERY_HANDLER_DECL(CRITERIA_HANDLER);
QUERY_HANDLER_DECL(ORDER_SCREEN_HANDLER);
QUERY_HANDLER_DECL(PARAM_HANDLER);
QUERY_HANDLER_DECL(OUTPUT_HANDLER);
QUERY_HANDLER_DECL(FILE_NAME_HANDLER);
QUERY_HANDLER_DECL(FILELIST_HANDLER);
QUERY_HANDLER_DECL(DUPLICATE_HANDLER);
QUERY_HANDLER_DECL(ERROR_HANDLER);
QUERY_HANDLER_DECL(ACTION_HANDLER);
QUERY_HANDLER_DECL(PULLDOWN_HANDLER);
QUERY_HANDLER_DECL(CLIENT_TITLE);
QUERY_HANDLER_DECL(ABOUT_CLASS);
// The keep, load and program-source screens until the saved queries and the program source
// exist: they refuse to open (157 answers 1) and pass every other message on.
#undef QUERY_HANDLER_DECL

}  // namespace qx
