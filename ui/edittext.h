// The editing operations of edit windows: typing, deleting, splitting and cutting lines, the
// word wrap that keeps a paragraph broken at word starts to the line width and the reflow
// that re-joins it after a deletion, width changes, word moves, search and replace with
// wildcard patterns, and block copies between edit windows (the CLIPBOARD included).
#pragma once

namespace qx {

struct EDITOR_T;

// One character at the cursor in insert or overwrite mode; a line that grew past the width
// is wrapped. `step_follows`: a cursor-right step comes after (typing), so the wrap carries
// the cursor on with the character it stands on.
void edit_put_char(EDITOR_T* e, int c, int step_follows);
// Deletes the character at the cursor (at or after the line end: joins the next line).
void edit_delete_char(EDITOR_T* e);
// Enter in insert mode: the line is split at the cursor; nothing on the line max_line.
void edit_split_line(EDITOR_T* e);
// Cuts the current line at the cursor.
void edit_delete_to_end(EDITOR_T* e);

// The current line, longer than line_limit after an insertion, is broken at word starts and
// its rest pushed into the following soft lines; otherwise it is only stored. Error 10 when
// the work buffer cannot be had or grown.
void edit_wrap_line(EDITOR_T* e, int step_follows);
// Soft lines from the current one on take up the first words of the lines after them while
// they fit. Nothing when the current line has a hard line end.
void edit_reflow(EDITOR_T* e);
// The break position of a text of `len` > w characters for the largest column w.
int wrap_break_position(const char* text, int len, int w);
// Message 102 (w = width - 1) and the first sizing: narrower re-wraps every line, wider
// re-joins every paragraph; the cursor ends at (0, 0). w above MAX_LINE_WIDTH - 1 becomes
// MAX_LINE_WIDTH - 1.
void edit_set_line_limit(EDITOR_T* e, int w);

// Ctrl+Left (d = -1) and Ctrl+Right (d = 1): to the start of the previous or next word.
void edit_word_move(EDITOR_T* e, int d);
// From (cur_line, cur_col + skip): 1 with the cursor on the first match of the pattern, else
// 0 with the cursor where it was.
int edit_search(EDITOR_T* e, const char* pattern, int skip);
// The match at or after the cursor replaced by `text`; the cursor after it. 1, else 0.
int edit_replace(EDITOR_T* e, const char* pattern, const char* text);

// Copies (with `cut` moves) the source's block into the destination at its cursor; with
// `clear` the destination's text is emptied first and takes the source's block mode. Nothing
// without a mark or when both are one window.
void edit_copy_block(EDITOR_T* source, EDITOR_T* dest, int cut, int clear);

}  // namespace qx
