// The boxes, the please-wait box, the progress and exit-status windows, the in-use test of a
// data file, the open of a definition for editing and the command processor's run.
#include "qxutil/msgbox.h"

#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/filetab.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "lib/textwin.h"
#include "platform/console.h"
#include "platform/envtab.h"
#include "platform/files.h"
#include "platform/plat.h"
#include "platform/process.h"
#include "qxfutil/mtext.h"
#include "qxsort/iload.h"
#include "qxutil/modal.h"
#include "qxutil/uisubs.h"
#include "ui/keybind.h"
#include "ui/keyread.h"
#include "ui/mouswait.h"
#include "ui/children.h"
#include "ui/uievent.h"

namespace qx {

namespace {

constexpr int MSG_SHOW = 4, MSG_CURRENT = 14, MSG_SET_VALUE = 18, MSG_SHADE = 27, MSG_CLEAR = 59;
constexpr int MSG_SCROLL = 72, MSG_LINE_SHOWN = 73, MSG_LINE_ADDED = 80, MSG_ADD = 92;
constexpr int MSG_ACTIVE = 1, MSG_END_POS = 103, MSG_ACTIVATE = 117, MSG_DEACTIVATE = 119;
constexpr int MSG_READ_ONLY = 126, MSG_MOVE_TO = 268, MSG_ON_DEMAND = 290, MSG_COLOUR = 320;
constexpr int MSG_PALETTE = 207, MSG_REPAINT_ALL = 114;
constexpr int MSG_CANCEL = 1174;
constexpr int KEY_MOUSE = 309;

// Number of open `please_wait_show` calls; the box appears on the step from 0 to 1 and goes on the
// step from 1 to 0.
int wait_depth = 0;
OBJECT_T* remembered_focus = nullptr;

// One letter for each argument, in order: a text followed by a number gives "sd". An argument with
// a null text counts as a number.
std::string signature_of(BOX_ARGS args) {
  std::string s;
  for (const FORMAT_ARG_T& a : args) s += a.text ? 's' : 'd';
  return s;
}

// Message 92 writes the text of its first argument at the cursor.
void write_text(OBJECT_T* object, const std::string& text) {
  if (object) ui_send_message(object, MSG_ADD, mv_text(text.c_str()), mv_int(0));
}

void replace_text(OBJECT_T* object, const std::string& text) {
  ask(object, MSG_CLEAR);
  write_text(object, text);
}

// With n at -1 the text already in the box stays. The prompt is set back to 0 before each run, so
// an earlier choice does not carry over.
int run_box(MAINT_OBJECT text, MAINT_OBJECT prompt, MAINT_OBJECT box, int n, const char* sig,
            BOX_ARGS args) {
  clear_error();
  if (n != -1) replace_text(mobj(text), box_text(n, sig, args));
  ask(mobj(prompt), MSG_CURRENT, 0);
  return run_modal(mobj(box));
}

// The palette byte `k` of an object's palette entry (message 207 answers the entry's place).
int palette_byte(OBJECT_T* object, int k) {
  // Bytes count from the low end, k from 0 to 3: for an entry of 0x00030201, k = 2 shifts by 16
  // and gives 3.
  int32_t entry = ask(object, MSG_PALETTE);
  return (entry >> (8 * k)) & 0xFF;
}

}  // namespace

std::string box_text(int n, const char* signature, BOX_ARGS args, size_t limit) {
  // A null or empty signature is built from the arguments themselves, so callers may leave it out.
  std::string sig = signature && *signature ? signature : signature_of(args);
  std::string t = maint_format(n, sig.c_str(), args);
  if (t.size() > limit) t.resize(limit);
  return t;
}

int error_box(int n, const char* sig, BOX_ARGS args) {
  return run_box(OBJ_ERRORMESSAGETEXT, OBJ_ERRORMESSAGEPROMPT, OBJ_ERRORMESSAGE, n, sig, args);
}

int info_box(int n, const char* sig, BOX_ARGS args) {
  return run_box(OBJ_STATUSMESSAGETEXT, OBJ_STATUSMESSAGEPROMPT, OBJ_STATUSMESSAGE, n, sig, args);
}

int question_child(const char* text) {
  // A null or empty text counts as "0" and picks child 0. Letters are not folded: "a" gives 97 -
  // 55 = 42, not 10.
  unsigned char c = uint8_t(text && *text ? text[0] : '0');
  return c >= '0' && c <= '9' ? c - '0' : c - 55;
}

int question_box(int n, const char* sig, BOX_ARGS args) {
  // The selecting character is taken from the unformatted text, so no argument can change which
  // button group is chosen.
  const char* raw = maint_text(n);
  OBJECT_T* group = live_object(child_slot_id(mobj(OBJ_PROMPT), question_child(raw)));
  std::string text = box_text(n, sig, args, 256);
  // The first two characters only steer the choice and are not shown. The limit of 256 applies
  // before the cut, so at most 254 bytes appear; a text of two or fewer leaves the message empty.
  text = text.size() > 2 ? text.substr(2) : std::string();
  ask(group, MSG_SHADE, 0);
  replace_text(mobj(OBJ_PROMPTMESSAGE), text);
  ask(group, MSG_CURRENT, 0);
  int32_t result = run_modal(mobj(OBJ_PROMPT));
  // The group's shade goes back to 3 after the run, because the next question may pick another
  // group in the same dialog.
  ask(group, MSG_SHADE, 3);
  return result;
}

void set_text(int n, OBJECT_T* object, const char* sig, BOX_ARGS args) {
  replace_text(object, box_text(n, sig, args));
}

void add_line(OBJECT_T* object, const std::string& line) {
  write_text(object, line);
  ask(object, MSG_LINE_ADDED);
  ask(object, MSG_LINE_SHOWN);
}

void set_text_and_show(int n, OBJECT_T* object, const char* sig, BOX_ARGS args) {
  add_line(object, box_text(n, sig, args));
}

// The error comes in as a number because the pending error state is cleared before the line is
// built.
void error_line(int error, OBJECT_T* object) {
  clear_error();
  add_line(object, maint_error_line(error));
}

void please_wait_show(int n, const char* sig, BOX_ARGS args) {
  // The text is set at every depth, so a nested call replaces the message of the outer one, and
  // the matching hide does not bring the old message back.
  ask_text(mobj(OBJ_PLEASEWAIT), MSG_SET_VALUE, 0, box_text(n, sig, args).c_str());
  if (wait_depth++ == 0) ask(mobj(OBJ_PLEASEWAIT), MSG_SHOW, 1);
}

void please_wait_hide() {
  // A hide at depth 0 does nothing, so the depth never goes negative.
  if (wait_depth > 0 && --wait_depth == 0) ask(mobj(OBJ_PLEASEWAIT), MSG_SHOW, 0);
}

int please_wait_depth() { return wait_depth; }

void progress_open(int n, const char* sig, BOX_ARGS args) { progress_open_text(box_text(n, sig, args, 256)); }

namespace {
// The object that held the focus when the progress window opened.
int progress_focus_id = 0;
}  // namespace

void progress_open_text(const std::string& title) {
  ask_text(mobj(OBJ_STATUSTITLE), MSG_SET_VALUE, 0, title.substr(0, 256).c_str());
  OBJECT_T* buttons = mobj(OBJ_STATUSBUTTONS);
  // A window that is already open only gets the new title. Going on would record the window's own
  // focus as the one to return to.
  if (ask(buttons, MSG_ACTIVE)) return;
  ask(buttons, MSG_COLOUR, palette_byte(buttons, 2));
  OBJECT_T* focus = focus_object();
  progress_focus_id = focus ? focus->id : 0;
  ask(mobj(OBJ_STATUS), MSG_ON_DEMAND);
  // Keys are polled while the window is open, for `progress_poll`; `progress_close` sets the plain
  // mode again, even when the window was not active.
  set_key_read_mode(KEY_READ_POLL);
}

void progress_text(int n, const char* sig, BOX_ARGS args) { progress_set_text(box_text(n, sig, args, 256)); }

void progress_set_text(const std::string& text) { replace_text(mobj(OBJ_STATUSTEXT), text.substr(0, 256)); }

void progress_close() {
  OBJECT_T* buttons = mobj(OBJ_STATUSBUTTONS);
  if (ask(buttons, MSG_ACTIVE)) {
    ask(buttons, MSG_COLOUR, palette_byte(buttons, 0));
    ask(mobj(OBJ_STATUS), MSG_DEACTIVATE);
    // The focus goes back to the object that held it when the window opened: left to the
    // focus rings it would fall to the window's neighbour, often the status line.
    OBJECT_T* back = object_of(progress_focus_id);
    progress_focus_id = 0;
    if (back && back != focus_object() && ask(back, MSG_ACTIVE)) activate_object(back);
  }
  set_key_read_mode(KEY_READ_PLAIN);
}

// Answers 1 only when the key or mouse event resolves to message 1174; no event, an unbound key
// and other messages all give 0. The long operation has to call this repeatedly and stop by itself
// on 1.
int progress_poll() {
  int key = poll_key_event();
  if (key == 0) return 0;
  OBJECT_T* focus = focus_object();
  int message = key;
  // The lookup gets the key in `message` and may put the bound message in its place, which is why
  // the test below looks at `message` and not at `key`.
  OBJECT_T* target = focus ? find_key_binding(focus, &message) : nullptr;
  if (!target && key == KEY_MOUSE) {
    message = int(dispatch_mouse_event().integer);
  } else if (!target) {
    return 0;
  }
  if (message != MSG_CANCEL) return 0;
  info_box(20523);
  return 1;  // the operation stops, whatever the box answers
}

void exit_status_open() {
  remembered_focus = focus_object();
  ask(mobj(OBJ_EXITSTATUS), MSG_ON_DEMAND);
}

void exit_status_line(int n, const char* name) {
  set_text_and_show(n, mobj(OBJ_EXITSTATUSTEXT), "s", {FORMAT_ARG_T::of(name)});
}

// Ends the sequence begun by `exit_status_open` and filled by `exit_status_line`. The text is
// read-only just for the modal run, then opened again and emptied for the next set of lines.
void exit_status_show() {
  OBJECT_T* text = mobj(OBJ_EXITSTATUSTEXT);
  ask(text, MSG_SCROLL, 0);
  ask(text, MSG_MOVE_TO, ask(text, MSG_END_POS));
  ask(text, MSG_READ_ONLY, 1);
  run_modal(mobj(OBJ_EXITSTATUSBUTTONS));
  // The old focus object is activated before the window is deactivated, and only if it is still
  // active.
  if (remembered_focus && ask(remembered_focus, MSG_ACTIVE)) ask(remembered_focus, MSG_ACTIVATE);
  ask(mobj(OBJ_EXITSTATUS), MSG_DEACTIVATE);
  ask(text, MSG_READ_ONLY, 0);
  ask(text, MSG_CLEAR);
  ask(text, MSG_MOVE_TO, 32766);
}

void filelist_error_box() {
  const char* name = find_file_path("filelist.cfg");
  error_box(16422, "s", {FORMAT_ARG_T::of(name ? name : "filelist.cfg")});
}

// Decided by two opens. If the first, read-write and denying writes to others, succeeds, the file
// is free. If it fails but a plain open succeeds, the file is in use. When both fail, as for a
// missing file, the answer is false.
bool file_in_use(FILE_REF_T ref) {
  const char* root = root_name(ref);
  if (!root || !*root) return false;
  std::string name = std::string(root) + ".DAT";
  POOLED_FILE_T record;
  file_pool_init_record(&record, "");
  // Preset to a failure value, so only an open that reports 0 counts as a success.
  uint8_t status = 255;
  swap_share_mode(SHARE_DENY_WRITE);
  push_open_mode(plat::OPEN_READ_WRITE);
  open_file(&record, name.c_str(), &status);
  // Open and share modes are put back before the status is looked at, so both outcomes leave them
  // as they were and the second open runs without them.
  pop_open_mode();
  restore_share_mode();
  if (status == 0) {
    file_close(&record, &status);
    clear_error();
    return false;
  }
  clear_error();
  file_pool_init_record(&record, "");
  open_file(&record, name.c_str(), &status);
  bool in_use = status == 0;
  if (in_use) file_close(&record, &status);
  clear_error();
  return in_use;
}

// Answers 2 when the definition is open for editing, also when error 62 was accepted in the box; 1
// when the answer 1171 released it again; 4 for other errors, once shown.
int open_for_edit(FILE_REF_T ref) {
  open_definition(ref, false);
  if (!error_pending()) return 2;
  if (error_number() == 62) {
    // Flags 0x6 are bits 1 and 2, so the second and third buttons are offered; the 0x1 below
    // offers the first alone.
    int answer = runtime_error_box(0x6, 20520, "s", {FORMAT_ARG_T::of(logical_name(ref))});
    if (answer == 1171) {
      release_definition(ref);
      clear_error();
      return 1;
    }
    return 2;
  }
  runtime_error_box(0x1);
  return 4;
}

// A negative `title` skips clearing the screen and the title line. An empty command starts the
// shell without arguments, and the call returns when the user leaves it.
int run_shell_command(const std::string& command, int title) {
  TEXT_WINDOW_T* window = current_text_window();
  const int32_t kept_exit = run_record.word[3];
  // The word holds -1 while the mailbox is saved and the command runs; the kept value returns once
  // the child has ended.
  run_record.word[3] = -1;
  save_run_mailbox();
  screen_set_attribute(ATTR_LEAVE);
  if (title >= 0) {
    if (window) front_text_window(window);
    screen_clear();
    std::string line = maint_text(title);
    screen_set_attribute(112);
    screen_write_string(line.c_str());
    screen_set_attribute(ATTR_NORMAL);
  }
  const char* comspec = plat::get_env("COMSPEC");
  std::string shell = comspec && *comspec ? comspec : "/bin/sh";
  std::vector<std::string> argv{shell};
  if (!command.empty()) argv.insert(argv.end(), {"-c", command});
  console_restore();
  int result = plat::process_ops().spawn_wait(shell.c_str(), argv, 0);
  console_prepare();
  // The child may have written anything to the screen, so what the console layer remembers of it
  // no longer holds; the desktop is repainted at the end for the same reason.
  plat::console_invalidate();
  run_record.word[3] = kept_exit;
  screen_set_attribute(ATTR_ENTER);
  if (title >= 0 && window) {
    screen_clear();
    front_text_window(window);
  }
  ask_desktop(MSG_REPAINT_ALL, 1);
  return result;
}

int runtime_error_box(int flags, int n, const char* sig, BOX_ARGS args) {
  if (!error_pending()) return 0;
  // The number is taken before the error is cleared, since the text lookup below needs it.
  int number = error_number();
  clear_error();
  char text[256] = {};
  get_error_text(number, text, sizeof text);
  trim_right(text);
  OBJECT_T* box = mobj(OBJ_RUNTIMEERROR);
  OBJECT_T* first = live_object(child_slot_id(box, 1));
  OBJECT_T* second = live_object(child_slot_id(box, 2));
  OBJECT_T* buttons = live_object(child_slot_id(box, 3));
  char line[300];
  // A text "X" with number 62 reads "X(62)". At most 255 text bytes, two brackets and 11 number
  // characters fit the 300 bytes.
  std::snprintf(line, sizeof line, "%s(%d)", text, number);
  replace_text(first, line);
  ask(second, MSG_CLEAR);
  if (n != -1) write_text(second, box_text(n, sig, args));
  int current = -1;
  // Each button gets 0 when its bit is set and 1 when not, and the lowest set bit becomes the
  // current button. Flags 0x6 send 1, 0, 0, 1 and make button 1 current.
  for (int b = 0; b < 4; ++b) {
    bool on = (flags >> b) & 1;
    ask(buttons, 35, b, on ? 0 : 1);
    if (on && current < 0) current = b;
  }
  if (current >= 0) ask(buttons, MSG_CURRENT, current);
  return run_modal(box);
}

}  // namespace qx
