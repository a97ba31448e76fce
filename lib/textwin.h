// The overlapping text-window manager: windows with their own character and attribute
// buffers in a z-ordered stack, painted through the base screen driver only where no window
// above covers them, holds that collect painting, screen driver 5 (the current window) and
// the current-window layer used by the interpreter and the object system.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// Window flags.
enum : uint16_t {
  TW_DEFERRED = 0x01,  // not painted when created
  TW_HIDDEN = 0x02,
  TW_FORCE = 0x04,     // paint even when held (also deferred or pending)
  TW_HELD = 0x08,      // no painting
  TW_WRAP = 0x10,      // text wraps at the right edge
  TW_DIRECT = 0x20,    // painted directly, as if on top
  TW_PENDING = 0x40,   // a paint is owed
};

struct TEXT_WINDOW_T {
  int16_t row = 0, col = 0;        // screen place of the top-left corner
  int16_t height = 0, width = 0;
  uint8_t* chars = nullptr;        // height x width characters (at least one byte)
  uint8_t* attrs = nullptr;        // the same for attribute numbers, right after the chars
  int16_t current_attr = 2, clear_attr = 2;
  int16_t fill = ' ';
  int16_t cursor_row = 0, cursor_col = 0;
  TEXT_WINDOW_T* above = nullptr;  // the window directly above (null for the top)
  TEXT_WINDOW_T* below = nullptr;
  int16_t on_top = 0;
  uint16_t flags = 0;
};

struct TEXTWIN_STATE_T {
  TEXT_WINDOW_T* top = nullptr;
  TEXT_WINDOW_T* base = nullptr;     // the full-screen base window
  TEXT_WINDOW_T* current = nullptr;  // the current window (driver 5 writes there)
  uint16_t global_flags = 0;         // ORed into every window's flags while painting
  int hold_count = 0;
  int saved_driver = -1;             // the driver current before window mode, -1 = none
  int escape = 0;                    // driver 5's put-character escape state
};
extern TEXTWIN_STATE_T textwin;

// The largest window in cells (its two buffers are one allocation of a 16-bit size).
constexpr int TEXTWIN_MAX_CELLS = 32767;

// Where a window's buffers come from and go back to: the program installs its own heap's
// allocation (QXRUN's checked allocation, the tools' wrappers). Default: the C library. The
// allocation gives null when memory is short.
extern void* (*textwin_alloc)(size_t n);
extern void (*textwin_free)(void* pointer);

// ---- window operations: a null window ends the program through window_fatal ----

// A new window on top, buffers filled with `fill` in `attr`, cursor 0,0, pending while the
// screen is held; painted unless deferred, hidden, held or pending. The size is kept as
// given (negative sizes count as 0). Null with error 10 pending when the record cannot be
// made or the window would have more than TEXTWIN_MAX_CELLS cells.
TEXT_WINDOW_T* textwin_create(int row, int col, int height, int width, int attr, int fill,
                              int flags);
// Unlinks, repaints what it covered (unless deferred or hidden) and frees the window.
void textwin_remove(TEXT_WINDOW_T* w);
// To the top, painting the bounding rectangle of what the windows above covered (pending
// instead while the screen is held).
void textwin_to_front(TEXT_WINDOW_T* w);
// Directly below `other`, or to the top when `other` is null; no painting.
void textwin_restack(TEXT_WINDOW_T* w, TEXT_WINDOW_T* other);
// Moves the window, pulled back inside the screen; repaints the old and the new place.
void textwin_move(TEXT_WINDOW_T* w, int row, int col);
// New size, cut at the screen's edge (and at TEXTWIN_MAX_CELLS); contents kept where they
// overlap, the cursor pulled inside; repaints.
void textwin_resize(TEXT_WINDOW_T* w, int height, int width);
// Writes n characters at the cursor in the current attribute (wrapping with TW_WRAP, else cut
// at the row's end), paints them where visible, and moves the cursor on. Never writes outside
// the window's buffers.
void textwin_write(TEXT_WINDOW_T* w, const uint8_t* text, int n);
void textwin_set_cursor(TEXT_WINDOW_T* w, int row, int col);
void textwin_clear(TEXT_WINDOW_T* w);
void textwin_clear_to_end(TEXT_WINDOW_T* w, int row, int col);
void textwin_fill_attribute(TEXT_WINDOW_T* w, int attr, int row, int col, int rows, int cols);
void textwin_new_line(TEXT_WINDOW_T* w);
// The buffers one row up, the last row blanked; the window is painted again where visible
// (under every screen driver, so that a terminal shows the scroll too).
void textwin_scroll_up(TEXT_WINDOW_T* w);
void textwin_backspace(TEXT_WINDOW_T* w);
void textwin_carriage_return(TEXT_WINDOW_T* w);
void textwin_set_attribute(TEXT_WINDOW_T* w, int attr);  // current and clear attribute
void textwin_set_clear_attribute(TEXT_WINDOW_T* w, int attr);
int textwin_attribute(TEXT_WINDOW_T* w);
int textwin_clear_attribute(TEXT_WINDOW_T* w);
int textwin_flags(TEXT_WINDOW_T* w);
// The pending bit is kept; a change of the hidden bit, or a deferred window, repaints the
// window's rectangle from the window downwards unless the new flags carry the pending bit.
void textwin_set_flags(TEXT_WINDOW_T* w, int flags);
// Paints a rectangle (screen coordinates) of the window from its buffers, clipped to the
// window and to the screen, by runs of equal attribute; nothing when hidden or held, or
// deferred or pending, without the force bit.
void textwin_paint_rect(TEXT_WINDOW_T* w, int row, int col, int rows, int cols);
// Paints the whole window (force bit) where visible, unless it is pending.
void textwin_repaint(TEXT_WINDOW_T* w);
// For w and every window below it: the part of the rectangle in that window that no window
// above it covers.
void repaint_text_windows_below(TEXT_WINDOW_T* w, int row, int col, int rows, int cols);
// Clears every pending bit and repaints the whole screen from the top down (force bit).
void repaint_all_text_windows();
// A deferred or pending window loses its pending bit and is painted.
void textwin_flush(TEXT_WINDOW_T* w);

void hold_screen_updates(int flag);
void release_screen_updates(int* count);
void restore_screen_updates(int saved);

// Error 10 with the detail "WINDOWS", the error shown, exit code 33. Entered again while it
// shows the error (the display itself failing), it ends at once.
[[noreturn]] void window_fatal();

// ---- the current-window layer ----

void open_base_window();
TEXT_WINDOW_T* open_text_window(int row, int col, int height, int width, int attr, int flags);
void close_text_window(TEXT_WINDOW_T* w);
void front_text_window(TEXT_WINDOW_T* w);
// Null or the base window: the base window current, the driver before window mode back.
// Another window: current, driver 5 selected. Result: the window's current attribute.
int select_text_window(TEXT_WINDOW_T* w);
TEXT_WINDOW_T* current_text_window();
void move_text_window(TEXT_WINDOW_T* w, int row, int col);
void resize_text_window(TEXT_WINDOW_T* w, int height, int width);
void refresh_screen();
// The base window at the full screen size and blank, painted only by a later refresh.
void reset_base_window();

// ---- screen driver 5 on the current window ----

void winscr_init();
void winscr_clear();
void winscr_cursor(int row, int col);
void winscr_clear_to_end(int row, int col);
void winscr_new_line();
void winscr_put_char(int c);
void winscr_write(const uint8_t* buffer, int n);
void winscr_write_raw(const uint8_t* buffer, int n);
void winscr_set_attribute(int n);

// Frees every window and resets the manager (tests).
void textwin_reset();

}  // namespace qx
