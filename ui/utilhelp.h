// Context help in the tools: the four help files (contexts, groups, subjects, cross-
// references) opened by their root names, the lookup of an object's context up through its
// parents, the help window's handler with its index panel and topic history, and the handler
// of the help window's text.
#pragma once
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// The help files' numbers.
enum : int { HELP_CTX_FILE = 254, HELP_GRP_FILE = 251, HELP_XRF_FILE = 253, HELP_SBJ_FILE = 252 };
constexpr int HELP_HISTORY_SLOTS = 50;

// The help object (the last object of a HELP_HANDLER class constructed), null while none.
OBJECT_T* help_object();

// Opens helpctx, helpgrp, helpxrf and helpsbj at 254, 251, 253, 252 under their root names;
// a file already open under its help root name is flagged as open before (and kept open).
// Within a request that has opened them already nothing more is opened. 1; 0 with the open's
// error pending, the files it opened closed again.
int HelpOpenFiles();
// The end of a help request: the lists of the help window cleared, the history freed; when
// the outermost request ends, the help files it opened are closed.
void HelpClose();

// Looks up a context: application and program name (each cut to 15; both empty for a general
// context) and `name`, found equal on the main index of field 3 of helpctx, then the related
// records. 1 when found; a context not found is no error (25, 41, 42 cleared).
int HelpFindContext(const char* name, int general);

// Shows the topic of the current cross-reference: title pair, text, the subject's groups.
// The topic's record number, or 0 when no cross-reference names the subject.
int32_t HelpShowTopic();

// The topic history: push a topic record number; back gives the previous topic or 0.
void help_history_push(int32_t topic);
int32_t help_history_back();
void help_history_free();

// The default handler's help requests in a tool (47 and 217) go to the help object.
MsgValue tool_help_request(OBJECT_T* self, int message, MsgValue a1, MsgValue a2);

// The help window's handler and the handler of its text window.
MsgValue TOOL_HELP_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue HELP_TEXT_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

}  // namespace qx
