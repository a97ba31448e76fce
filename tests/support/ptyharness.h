// A pseudo-terminal harness for end-to-end tests: starts a real program on a new pty, sends it
// keys, and reads its screen through libvterm (text and colours of each cell), its exit code,
// and the terminal settings it leaves behind.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace qx::test {

struct PTY_CELL_T {
  std::string text;  // the cell's character as UTF-8 ("" for an empty cell)
  int fg = -1;       // palette index 0..255, -1 = the terminal's default
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

class PtyProgram {
 public:
  PtyProgram(int rows = 25, int cols = 80);
  ~PtyProgram();  // a program still running is killed
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Makes the terminal answer a Primary Device Attributes query (ESC [ c) with
  // "ESC [ ? <reply> c" instead of libvterm's own answer, e.g. "62;4" for a terminal that
  // draws sixel images. Call before start().
  void set_device_attributes(const std::string& reply) { device_attributes_ = reply; }
  // Before start: the screen keeps a normal and an alternate screen as xterm does (without it
  // the alternate-screen codes are ignored and there is one screen).
  void use_alternate_screen();
  // Before start: the program may write files of at most `bytes` bytes (ulimit -f); going
  // past the limit sends it SIGXFSZ unless it ignores that signal.
  void limit_file_size(long bytes) { file_size_limit_ = bytes; }

  // Starts argv[0] (a path) with `env` ("NAME=value" entries; PATH and TERM=xterm are added
  // unless given) in `cwd`. False when the pty or the process cannot be made.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& cwd);

  // Sends bytes as typed keys.
  void send(const std::string& bytes);

  // Reads the program's output until nothing arrives for `quiet_ms`, or `timeout_ms` passed,
  // or the program ended. True when the screen settled (or the program ended).
  bool settle(int quiet_ms = 200, int timeout_ms = 10000);

  // Reads output until `text` appears somewhere on the screen; false after `timeout_ms`.
  bool wait_for_text(const std::string& text, int timeout_ms = 10000);

  // A row's text (UTF-8), trailing blanks cut; the whole screen joined with "\n".
  std::string row_text(int row) const;
  std::string screen_text() const;
  PTY_CELL_T cell(int row, int col) const;
  // The cursor's place and whether the program left it visible.
  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const { return cursor_visible_; }

  // Every byte the program wrote so far.
  const std::string& output() const { return output_; }

  // Waits for the program to end: its exit code, 128 + the signal that ended it, or -1 when
  // it is still running after `timeout_ms`.
  int wait_exit(int timeout_ms = 10000);

  // Sends a signal to the program.
  void signal(int sig);

  // The pty's settings before the program started, and now.
  const struct termios& initial_settings() const { return initial_; }
  bool current_settings(struct termios* out) const;

  pid_t pid() const { return pid_; }

 private:
  bool pump(int wait_ms);  // reads what is there; false when the program's side closed
  static void answer(const char* s, size_t len, void* user);  // the terminal's answers

  int rows_, cols_;
  int master_ = -1;
  int slave_keep_ = -1;  // kept open so that the settings can still be read after the end
  pid_t pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  bool cursor_visible_ = true;
  long file_size_limit_ = -1;
  std::string output_;
  std::string device_attributes_;
  struct termios initial_ {};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// True when two terminal settings agree in the modes a program may change.
bool same_terminal_modes(const struct termios& a, const struct termios& b);

}  // namespace qx::test
