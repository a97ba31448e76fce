// QXMAINT's boxes and long-operation windows: error, information and question boxes over the
// UI program's dialogs, the please-wait box with its nesting, the progress window with its
// cancel poll, the exit-status window that collects result lines, the in-use test of a data
// file, the open of a definition for editing, and running the command processor.
#pragma once
#include <initializer_list>
#include <string>

#include "lib/argfmt.h"
#include "qxfutil/ddwork.h"
#include "ui/object.h"

namespace qx {

using BOX_ARGS = std::initializer_list<FORMAT_ARG_T>;

// Text n formatted (signature: the kinds of `args`), at most `limit` bytes.
std::string box_text(int n, const char* signature, BOX_ARGS args, size_t limit = 512);

int error_box(int n, const char* signature = "", BOX_ARGS args = {});
int info_box(int n, const char* signature = "", BOX_ARGS args = {});
int question_box(int n, const char* signature = "", BOX_ARGS args = {});
// The child of OBJ_PROMPT a question text chooses: "0"-"9" 0-9, another character its code
// less 55 ("A" = 10).
int question_child(const char* text);

void set_text(int n, OBJECT_T* object, const char* signature = "", BOX_ARGS args = {});
void set_text_and_show(int n, OBJECT_T* object, const char* signature = "", BOX_ARGS args = {});
void add_line(OBJECT_T* object, const std::string& line);
void error_line(int error, OBJECT_T* object);

void please_wait_show(int n, const char* signature = "", BOX_ARGS args = {});
void please_wait_hide();
int please_wait_depth();

void progress_open(int n, const char* signature = "", BOX_ARGS args = {});
void progress_text(int n, const char* signature = "", BOX_ARGS args = {});
// The same with a finished text (at most 256 bytes shown).
void progress_open_text(const std::string& title);
void progress_set_text(const std::string& text);
void progress_close();
int progress_poll();

void exit_status_open();
void exit_status_show();
// A line into the exit-status text: text n with a name.
void exit_status_line(int n, const char* name);

void filelist_error_box();
bool file_in_use(FILE_REF_T ref);
int open_for_edit(FILE_REF_T ref);
int run_shell_command(const std::string& command, int title);

// The run-time error box (buttons by bits 0..3 of `flags`); 0 without a pending error.
int runtime_error_box(int flags, int n = -1, const char* signature = "", BOX_ARGS args = {});

}  // namespace qx
