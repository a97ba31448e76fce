// Context help: the help files kept open for the length of a help request, the context found
// for an object or one of its parents, the topic shown in the help window with the groups of
// its subject, the index panel of groups and subjects, the history of topics, and the text
// window that shows a subject's text.
#include "ui/utilhelp.h"

#include <cstring>
#include <strings.h>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "lib/memalloc.h"
#include "ui/children.h"
#include "ui/defmsg.h"
#include "ui/evloop.h"
#include "ui/object.h"
#include "ui/uievent.h"
#include "ui/util.h"

namespace qx {

namespace {

// Dialog results of the help window and its index panel.
enum : int { CHOSEN = 152, CANCELLED = 153, LEAVE_HELP = 165 };
constexpr int CONTEXT_NAME_LIMIT = 40;
constexpr int NAME_LIMIT = 15;

struct HELP_FILE_T {
  int number;
  const char* root;
  uint8_t flag;  // its already-open flag
};
const HELP_FILE_T help_files[] = {
    {HELP_CTX_FILE, "helpctx", 1},
    {HELP_GRP_FILE, "helpgrp", 2},
    {HELP_XRF_FILE, "helpxrf", 4},
    {HELP_SBJ_FILE, "helpsbj", 8},
};

int help_id = 0;
uint8_t open_before = 0;
int request_depth = 0;  // open help requests; the files close when the outermost ends

// The topic history: a top index and slots 1..50.
struct HISTORY_T {
  int32_t top;
  int32_t slot[HELP_HISTORY_SLOTS + 1];  // slot[0] unused
};
HISTORY_T* history = nullptr;

// ---- small helpers ----

MsgValue send(OBJECT_T* o, int m, MsgValue a1 = mv_int(0), MsgValue a2 = mv_int(0)) {
  return o ? ui_send_message(o, m, a1, a2) : mv_int(0);
}
int32_t send_int(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send(o, m, mv_int(a1), mv_int(a2)));
}
// Three arguments as a start-up line packs them: argument 1 | argument 3 << 16, argument 2.
int32_t packed(int a1, int a3) { return int32_t((uint32_t(a1) & 0xFFFF) | (uint32_t(a3) << 16)); }

OBJECT_T* slot_of(OBJECT_T* o, int slot) {
  if (!o) return nullptr;
  int id = child_slot_id(o, slot);
  return id > 0 && id != NO_CHILD ? live_object(id) : nullptr;
}
bool shown(OBJECT_T* o) { return o && send_int(o, 1) != 0; }

bool not_found_error() {
  int e = error_number();
  return e == 25 || e == 41 || e == 42;
}
// A find; a record not found is no error.
bool find(int file, int designator, int mode) {
  if (db_find(file, designator, mode)) return true;
  if (not_found_error()) clear_error();
  return false;
}
void relate(int file) {
  relate_file(file);
  if (not_found_error()) clear_error();
}

int32_t field_long(int file, int field) {
  uint8_t n[NUMBER_SIZE];
  if (!get_field_number(file, field, n)) return 0;
  return number_to_long(n);
}
void put_long(int file, int field, int32_t v) {
  uint8_t n[NUMBER_SIZE];
  number_from_long(v, n);
  put_field_number(file, field, n);
}

// A text field with its trailing characters below 33 cut, in a copy of its own.
struct TRIMMED_T {
  char* text = nullptr;
  TRIMMED_T(int file, int field) {
    char buffer[2048];
    int n = get_field_text(file, field, buffer, sizeof buffer);
    if (n < 0) {
      clear_error();
      n = 0;
    }
    while (n > 0 && uint8_t(buffer[n - 1]) < 33) --n;
    text = static_cast<char*>(tool_alloc(size_t(n) + 1));
    if (!text) {
      char check[80];
      internal_check_text(check, sizeof check, "utilhelp", 281, "trimstr");
      internal_error(check);
    }
    std::memcpy(text, buffer, size_t(n));
    text[n] = '\0';
  }
  ~TRIMMED_T() { tool_free(text); }
  TRIMMED_T(const TRIMMED_T&) = delete;
  TRIMMED_T& operator=(const TRIMMED_T&) = delete;
};

// The last part of a root name (after its directory).
const char* base_name(const char* root) {
  const char* b = root;
  for (const char* p = root; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') b = p + 1;
  return b;
}

// Appends an item with `message` and `text`, its value `value`.
void add_item(OBJECT_T* list, int message, const char* text, int32_t value) {
  send(list, 57, mv_int(message), mv_text(text));
  int index = send_int(list, 21) - 1;
  if (index >= 0) send_int(list, 63, index, value);
}

// The text of item n of an object's item list.
void item_text(OBJECT_T* o, int n, char* out, size_t size) {
  const char* t = mv_string(send(o, 17, mv_int(n)));
  std::snprintf(out, size, "%s", t);
}

// The current item's value of a list.
int32_t current_value(OBJECT_T* list) {
  int index = send_int(list, 13);
  return index < 0 ? 0 : send_int(list, 62, index);
}

OBJECT_T* text_window(OBJECT_T* self) { return slot_of(self, 2); }
OBJECT_T* group_list(OBJECT_T* self) { return slot_of(self, 3); }
OBJECT_T* index_panel(OBJECT_T* self) { return slot_of(self, 5); }
OBJECT_T* index_list(OBJECT_T* self) { return slot_of(index_panel(self), 2); }
OBJECT_T* second_panel(OBJECT_T* self) { return slot_of(self, 6); }
OBJECT_T* context_names(OBJECT_T* self) { return slot_of(self, 7); }

void show_and_remember() {
  if (int32_t topic = HelpShowTopic()) help_history_push(topic);
}

// Context help for `o`: its own context or the nearest parent's, else the contents.
void context_help(OBJECT_T* o) {
  OBJECT_T* help = help_object();
  if (!help || !HelpOpenFiles()) return;
  for (OBJECT_T* x = o; x && x != null_object() && !error_pending(); x = x->parent) {
    const char* full = mv_string(send(x, 164));
    size_t n = std::strlen(full);
    if (n > CONTEXT_NAME_LIMIT) full += n - CONTEXT_NAME_LIMIT;
    char name[CONTEXT_NAME_LIMIT + 1];
    std::snprintf(name, sizeof name, "%s", full);
    if (HelpFindContext(name, 0)) {
      send(help, 905);
      HelpClose();
      return;
    }
  }
  if (!error_pending()) send(help, 904);
  HelpClose();
}

// ---- the help window's messages ----

using HELP_ANSWER = MsgValue (*)(OBJECT_T* self, int m, MsgValue a1, MsgValue a2);

int32_t desktop_scroll_setting = 0;

MsgValue focus_help(OBJECT_T*, int, MsgValue, MsgValue) {
  context_help(focus_object());
  return mv_int(0);
}
MsgValue self_help(OBJECT_T* self, int, MsgValue, MsgValue) {
  context_help(self);
  return mv_int(0);
}
MsgValue activate(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  desktop_scroll_setting = send_int(desktop_object(), 143);
  send_int(desktop_object(), 142, 0);
  send_int(index_panel(self), 27, 3);
  send_int(second_panel(self), 27, 3);
  MsgValue r = default_message_handler(self, m, a1, a2);
  send_int(index_panel(self), 27, 0);
  send_int(second_panel(self), 27, 0);
  return r;
}
MsgValue deactivate(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  MsgValue r = default_message_handler(self, m, a1, a2);
  send_int(desktop_object(), 142, desktop_scroll_setting);
  return r;
}
MsgValue construct(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  MsgValue r = default_message_handler(self, m, a1, a2);
  if (live_object(self->id) == self) help_id = self->id;
  return r;
}
MsgValue destroy(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  int id = self->id;
  MsgValue r = default_message_handler(self, m, a1, a2);
  if (help_id == id) help_id = 0;
  return r;
}
// 901, 903: the general contexts of the contents (item 0 of slot 7) and of item 1.
MsgValue general_help(OBJECT_T* self, int m, MsgValue, MsgValue) {
  bool was_shown = shown(self);
  if (!was_shown && !HelpOpenFiles()) return mv_int(0);
  char name[CONTEXT_NAME_LIMIT + 1];
  item_text(context_names(self), m == 901 ? 0 : 1, name, sizeof name);
  if (HelpFindContext(name, 1)) send(self, 905);
  if (!was_shown) HelpClose();
  return mv_int(0);
}
// 904: no context for the object: the contents.
MsgValue no_context(OBJECT_T* self, int, MsgValue, MsgValue) {
  bool was_shown = shown(self);
  if (!was_shown) {
    if (!HelpOpenFiles()) return mv_int(0);
    char name[CONTEXT_NAME_LIMIT + 1];
    item_text(context_names(self), 0, name, sizeof name);
    if (HelpFindContext(name, 1)) {
      show_and_remember();
      send(self, 118);
    }
    if (error_pending()) {
      HelpClose();
      return mv_int(0);
    }
  }
  int32_t r = send_int(self, 911);
  if (was_shown) return mv_int(0);
  if (r != LEAVE_HELP) ui_event_loop();
  send(self, 120);
  HelpClose();
  return mv_int(0);
}
MsgValue show_found(OBJECT_T* self, int, MsgValue, MsgValue) {
  show_and_remember();
  if (shown(self)) {
    send(text_window(self), 117);
  } else {
    send(self, 118);
    ui_event_loop();
    send(self, 120);
  }
  return mv_int(0);
}
MsgValue close_second(OBJECT_T* self, int, MsgValue, MsgValue) {
  if (shown(second_panel(self))) send(self, 916);
  return mv_int(CHOSEN);
}
// 907: a subject chosen in the index list.
MsgValue subject_chosen(OBJECT_T* self, int, MsgValue, MsgValue) {
  int32_t topic = current_value(index_list(self));
  put_long(HELP_XRF_FILE, 0, topic);
  if (find(HELP_XRF_FILE, 0, FIND_EQ)) {
    relate(HELP_XRF_FILE);
    show_and_remember();
    send(text_window(self), 117);
  }
  return mv_int(0);
}
// 908: a group chosen in the index list.
MsgValue group_chosen(OBJECT_T* self, int, MsgValue, MsgValue) {
  OBJECT_T* groups = group_list(self);
  int index = send_int(groups, 13);
  int32_t old = index >= 0 ? send_int(groups, 62, index) : 0;
  int32_t group = current_value(index_list(self));
  if (index >= 0) send_int(groups, 63, index, group);
  int32_t r = send_int(self, 910, group);
  if (r == CANCELLED && index >= 0) send_int(groups, 63, index, old);
  return mv_int(r == LEAVE_HELP ? LEAVE_HELP : 0);
}
// 909: a group chosen in the topic's group list.
MsgValue topic_group_chosen(OBJECT_T* self, int, MsgValue, MsgValue) {
  int32_t group = current_value(group_list(self));
  send(index_list(self), 59);
  int32_t r = send_int(self, 910, group);
  return mv_int(r == LEAVE_HELP ? LEAVE_HELP : 0);
}
// 910: the subjects of a group in the index panel.
MsgValue list_group(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  int32_t group = mv_long(a1);
  db_clear(HELP_XRF_FILE);
  put_long(HELP_XRF_FILE, 1, group);
  if (!find(HELP_XRF_FILE, -1, FIND_GE) || field_long(HELP_XRF_FILE, 1) != group) return mv_int(CANCELLED);
  put_long(HELP_GRP_FILE, 0, group);
  OBJECT_T* panel = index_panel(self);
  OBJECT_T* list = index_list(self);
  if (find(HELP_GRP_FILE, 0, FIND_EQ)) {
    TRIMMED_T title(HELP_GRP_FILE, 1);
    send(slot_of(panel, 1), 18, mv_int(0), mv_text(title.text));
  }
  send_int(list, 112, 0);
  send(list, 59);
  do {
    relate(HELP_XRF_FILE);
    TRIMMED_T subject(HELP_SBJ_FILE, 1);
    add_item(list, CHOSEN, subject.text, field_long(HELP_XRF_FILE, 0));
  } while (!error_pending() && find(HELP_XRF_FILE, -1, FIND_GT) && field_long(HELP_XRF_FILE, 1) == group);
  send(list, 60);
  send_int(list, 112, 1);
  return send(self, 912, mv_int(907));
}
// 911: the table of contents: every group in title order.
MsgValue contents(OBJECT_T* self, int, MsgValue, MsgValue) {
  db_clear(HELP_GRP_FILE);
  if (!find(HELP_GRP_FILE, -1, FIND_GT)) return mv_int(0);
  OBJECT_T* panel = index_panel(self);
  OBJECT_T* list = index_list(self);
  char title[CONTEXT_NAME_LIMIT + 1];
  item_text(context_names(self), 2, title, sizeof title);
  send(slot_of(panel, 1), 18, mv_int(0), mv_text(title));
  send(list, 59);
  do {
    int32_t group = field_long(HELP_GRP_FILE, 0);
    {
      TRIMMED_T name(HELP_GRP_FILE, 1);
      add_item(list, CHOSEN, name.text, group);
    }
    db_clear(HELP_XRF_FILE);
    put_long(HELP_XRF_FILE, 1, group);
    bool has_subjects = find(HELP_XRF_FILE, -1, FIND_GE) && field_long(HELP_XRF_FILE, 1) == group;
    if (!has_subjects) send_int(list, 35, send_int(list, 21) - 1, 1);
  } while (!error_pending() && find(HELP_GRP_FILE, -1, FIND_GT));
  return mv_int(send_int(self, 912, 908) == LEAVE_HELP ? LEAVE_HELP : 0);
}
// 912: the index panel run as a dialog, then the choice made.
MsgValue run_index(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  OBJECT_T* panel = index_panel(self);
  send(slot_of(panel, 1), 49);
  send(index_list(self), 49);
  int32_t r = panel ? activate_and_run(panel, 0) : 0;
  if (r == CANCELLED || r == LEAVE_HELP) return mv_int(r);
  return mv_int(send_int(self, mv_long(a1)) == LEAVE_HELP ? LEAVE_HELP : 0);
}
// 913: back to the previous topic.
MsgValue back(OBJECT_T* self, int, MsgValue, MsgValue) {
  int32_t topic = help_history_back();
  if (!topic) return mv_int(0);
  put_long(HELP_XRF_FILE, 0, topic);
  find(HELP_XRF_FILE, 0, FIND_EQ);
  int status = record_status(HELP_XRF_FILE);
  if (status == RS_CHANGED || status == RS_UNCHANGED || status == RS_KEYS_OUT) {
    relate(HELP_XRF_FILE);
    HelpShowTopic();
  }
  send(text_window(self), 117);
  return mv_int(0);
}
// 914: the subject's text into the text window from the DBMS channel.
MsgValue load_text(OBJECT_T* self, int, MsgValue, MsgValue) {
  char channel[32];
  std::snprintf(channel, sizeof channel, "DBMS:FS%d,%d", HELP_SBJ_FILE, 2);
  send(text_window(self), 140, mv_text(channel));
  return mv_int(0);
}
MsgValue open_second(OBJECT_T* self, int, MsgValue, MsgValue) {
  OBJECT_T* text = text_window(self);
  OBJECT_T* second = second_panel(self);
  send_int(text, 6, packed(1, 1), 1);
  send_int(text, 11, 18, 56);
  send(text, 117);
  send_int(second, 27, 0);
  send(second, 117);
  send_int(second, 27, 2);
  send(text, 117);
  return mv_int(0);
}
MsgValue close_second_panel(OBJECT_T* self, int, MsgValue, MsgValue) {
  OBJECT_T* text = text_window(self);
  OBJECT_T* second = second_panel(self);
  send(second, 119);
  send_int(second, 27, 3);
  send_int(text, 11, 10, 56);
  send_int(text, 6, packed(3, 1), 1);
  return mv_int(0);
}
MsgValue ask_906(OBJECT_T* self, int, MsgValue, MsgValue) { return send(self, 906); }
MsgValue unless_second(OBJECT_T* self, int m, MsgValue, MsgValue) {
  if (!shown(second_panel(self))) send(self, m == 918 ? 901 : m == 919 ? 52 : 115);
  return mv_int(0);
}
MsgValue leave(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(LEAVE_HELP); }
MsgValue toggle_second(OBJECT_T* self, int, MsgValue, MsgValue) {
  send(self, shown(second_panel(self)) ? 916 : 915);
  return mv_int(0);
}

struct HELP_ROW_T {
  int message;
  HELP_ANSWER answer;
};
const HELP_ROW_T help_rows[] = {
    {47, focus_help},          // context help for the focus object
    {217, self_help},          // context help for the help window itself
    {118, activate},           // activate, the desktop's scrolling noted and off
    {120, deactivate},         // deactivate, the desktop's scrolling back
    {219, construct},          // construct: this is the help object
    {204, destroy},            // destroy: no help object
    {901, general_help},       // general help: the contents' context
    {903, general_help},       // general help: the second context
    {904, no_context},         // no context for the object: the contents
    {905, show_found},         // show the context found
    {906, close_second},       // the second panel closed, answer 152
    {907, subject_chosen},     // a subject chosen in the index list
    {908, group_chosen},       // a group chosen in the index list
    {909, topic_group_chosen}, // a group chosen in the topic's group list
    {910, list_group},         // the subjects of a group
    {911, contents},           // the table of contents
    {912, run_index},          // the index panel run, then the choice
    {913, back},               // back to the previous topic
    {914, load_text},          // the subject's text into the text window
    {915, open_second},        // open the second panel
    {916, close_second_panel}, // close the second panel
    {917, ask_906},            // what 906 answers
    {918, unless_second},      // 901 unless the second panel is shown
    {919, unless_second},      // 52 unless the second panel is shown
    {920, unless_second},      // 115 unless the second panel is shown
    {921, leave},              // leave help
    {922, toggle_second},      // the second panel opened or closed
};

}  // namespace

OBJECT_T* help_object() {
  if (!help_id) return nullptr;
  OBJECT_T* o = live_object(help_id);
  if (!o) help_id = 0;
  return o;
}

int HelpOpenFiles() {
  if (request_depth > 0) {
    request_depth++;
    return 1;
  }
  open_before = 0;
  uint8_t opened = 0;
  bool usable = true;
  for (const HELP_FILE_T& h : help_files) {
    if (FCB_T* f = open_file_block(h.number)) {
      // Only a file open under its help root name is the help file; another file on the
      // number leaves help without its files.
      if (strcasecmp(base_name(f->root), h.root) != 0) {
        usable = false;
        break;
      }
      open_before |= h.flag;
      continue;
    }
    db_open_as(h.number, h.root, 0, 1, 1);
    if (error_pending()) break;
    opened |= h.flag;
  }
  if (error_pending() || !usable) {
    for (const HELP_FILE_T& h : help_files)
      if (opened & h.flag) db_close(h.number);
    open_before = 0;
    return 0;
  }
  request_depth = 1;
  return 1;
}

void HelpClose() {
  if (OBJECT_T* help = help_object()) {
    send(text_window(help), 59);
    send(group_list(help), 59);
    send(index_list(help), 59);
  }
  help_history_free();
  if (request_depth <= 0 || --request_depth > 0) return;
  for (const HELP_FILE_T& h : help_files)
    if (!(open_before & h.flag)) db_close(h.number);
  open_before = 0;
}

int HelpFindContext(const char* name, int general) {
  char application[NAME_LIMIT + 1] = "", program[NAME_LIMIT + 1] = "";
  if (!general) {
    OBJECT_T* help = help_object();
    std::snprintf(application, sizeof application, "%s", mv_string(send(help, 316)));
    std::snprintf(program, sizeof program, "%s", mv_string(send(help, 318)));
  }
  db_clear(HELP_CTX_FILE);
  put_field_string(HELP_CTX_FILE, 1, application);
  put_field_string(HELP_CTX_FILE, 2, program);
  put_field_string(HELP_CTX_FILE, 3, name);
  if (error_pending() || !find(HELP_CTX_FILE, -3, FIND_EQ)) return 0;
  relate(HELP_CTX_FILE);
  return error_pending() ? 0 : 1;
}

int32_t HelpShowTopic() {
  OBJECT_T* self = help_object();
  int32_t topic = field_long(HELP_XRF_FILE, 0);
  int32_t subject = field_long(HELP_SBJ_FILE, 0);
  db_clear(HELP_XRF_FILE);
  put_long(HELP_XRF_FILE, 2, subject);
  if (!find(HELP_XRF_FILE, -2, FIND_GE) || field_long(HELP_XRF_FILE, 2) != subject) return 0;
  TRIMMED_T group_title(HELP_GRP_FILE, 1);
  TRIMMED_T subject_title(HELP_SBJ_FILE, 1);
  OBJECT_T* groups = group_list(self);
  send_int(groups, 112, 0);
  send(groups, 59);
  do {
    relate(HELP_XRF_FILE);
    TRIMMED_T group(HELP_GRP_FILE, 1);
    add_item(groups, 909, group.text, field_long(HELP_GRP_FILE, 0));
  } while (!error_pending() && find(HELP_XRF_FILE, -2, FIND_GT) && field_long(HELP_XRF_FILE, 2) == subject);
  OBJECT_T* titles = slot_of(self, 1);
  send(titles, 18, mv_int(0), mv_text(group_title.text));
  send(titles, 18, mv_int(1), mv_text(subject_title.text));
  OBJECT_T* text = text_window(self);
  send(text, 237);
  send(text, 59);
  send(self, 914);
  send(text, 76);
  send(groups, 60);
  send_int(groups, 112, 1);
  send_int(groups, 14, 0);
  send(titles, 49);
  send(text, 49);
  send(groups, 49);
  return topic;
}

void help_history_push(int32_t topic) {
  if (!history) {
    history = static_cast<HISTORY_T*>(tool_calloc(sizeof(HISTORY_T)));
    if (!history) return;
  }
  if (++history->top > HELP_HISTORY_SLOTS) history->top = 1;
  history->slot[history->top] = topic;
}

int32_t help_history_back() {
  if (!history || history->top < 1 || history->slot[history->top] == 0) return 0;
  int below = history->top - 1;
  if (below < 1) below = HELP_HISTORY_SLOTS;
  if (history->slot[below] == 0) return 0;
  history->slot[history->top] = 0;
  history->top = below;
  return history->slot[below];
}

void help_history_free() {
  if (history) tool_free(history);
  history = nullptr;
}

MsgValue tool_help_request(OBJECT_T* self, int message, MsgValue a1, MsgValue a2) {
  OBJECT_T* help = help_object();
  if (!help) return mv_int(0);
  if (message == 217 && self != help) return ui_send_message(help, 217, a1, a2);
  return ui_send_message(help, message, a1, a2);
}

MsgValue TOOL_HELP_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  for (const HELP_ROW_T& r : help_rows)
    if (r.message == message) return r.answer(object, message, a1, a2);
  return default_message_handler(object, message, a1, a2);
}

MsgValue HELP_TEXT_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 140: {
      send_int(object, 268, 32767);
      ui_pass_to_parent(HELP_TEXT_HANDLER, object, message, a1, a2);
      int32_t lines = send_int(object, 103);
      send_int(object, 268, lines);
      return mv_int(0);
    }
    case 88: return mv_int(0);
    case 262:
      send(object, 259, a1, a2);
      return mv_int(0);
    case 923:
    case 924: return send(object, 68, mv_int(message == 923 ? 0 : 1), mv_int(1));
    default: return ui_pass_to_parent(HELP_TEXT_HANDLER, object, message, a1, a2);
  }
}

}  // namespace qx
