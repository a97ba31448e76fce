// The pseudo-terminal harness: posix_openpt + fork + execve, and libvterm as the screen.
#include "tests/support/ptyharness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>

namespace qx::test {

namespace {

// The monotonic clock keeps the timeouts right when the system's time of day is changed.
int64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Appends one code point as one to four bytes. U+2500, for example, takes the three-byte branch
// and becomes E2 94 80.
void to_utf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

// Answers of the terminal (cursor position reports and the like) go back to the program.
void write_back(const char* s, size_t len, void* user) {
  int fd = *static_cast<int*>(user);
  // A write may take only part of the bytes, so the loop goes on from where it stopped; an
  // interrupting signal just repeats the call.
  while (len > 0) {
    ssize_t n = write(fd, s, len);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    s += n;
    len -= size_t(n);
  }
}

// user is the address of cursor_visible_, as registered in the constructor. Returning 1 tells
// libvterm that the property was handled.
int settermprop(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = val->boolean;
  return 1;
}

VTermScreenCallbacks screen_callbacks() {
  VTermScreenCallbacks cb;
  std::memset(&cb, 0, sizeof cb);
  cb.settermprop = settermprop;
  return cb;
}
// libvterm keeps the pointer to this table and does not copy it, so it has to outlive every
// PtyProgram.
const VTermScreenCallbacks callbacks = screen_callbacks();

// Gives -1 for the terminal's default colour. That is tested first because a default colour also
// carries an index or RGB value, which would otherwise be returned as if the program had chosen
// it.
int color_index(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  // A colour given as RGB: map back to the nearest of the 16 standard ones by brightness bits.
  int r = c.rgb.red > 127, g = c.rgb.green > 127, b = c.rgb.blue > 127;
  // Red is bit 0, green bit 1 and blue bit 2, as in the ANSI order: RGB (0, 0, 200) gives 4. Only
  // 0 to 7 can result.
  return r | (g << 1) | (b << 2);
}

}  // namespace

// Compares field by field because a memcmp would also see padding and the other control
// characters. Of c_cflag only character size and parity count.
bool same_terminal_modes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         (a.c_cflag & (CSIZE | PARENB)) == (b.c_cflag & (CSIZE | PARENB)) &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The callbacks are set before the reset so that cursor_visible_ follows what the reset reports.
// libvterm holds this and the address of a member, so the object must stay where it is.
PtyProgram::PtyProgram(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &callbacks, &cursor_visible_);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, answer, this);
}

PtyProgram::~PtyProgram() {
  // A program still running is killed with a signal it cannot catch and then reaped, so no test
  // leaves a process or a zombie. After exited_ is set the pid may belong to another process and
  // must not be used.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_keep_ >= 0) close(slave_keep_);
  vterm_free(vt_);
}

bool PtyProgram::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& cwd) {
  if (argv.empty()) return false;
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
  char slave_name[128];
  if (ptsname_r(master_, slave_name, sizeof slave_name) != 0) return false;
  struct winsize ws{};
  ws.ws_row = (unsigned short)rows_;
  ws.ws_col = (unsigned short)cols_;
  // The size is set before the fork, so the program finds it from its first query on.
  ioctl(master_, TIOCSWINSZ, &ws);
  // This descriptor stays open for the object's life, so the modes can still be read after the
  // program has ended. It also keeps the master from reporting a closed line at that point, which
  // is why the waiting methods ask waitpid about the end.
  slave_keep_ = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_keep_ < 0) return false;
  tcgetattr(slave_keep_, &initial_);

  // The program gets only these variables and nothing of the test's own environment; the caller's
  // PATH and TERM win over the defaults.
  std::vector<std::string> environment = env;
  auto has = [&](const char* name) {
    for (const std::string& e : environment)
      if (e.rfind(std::string(name) + "=", 0) == 0) return true;
    return false;
  };
  if (!has("PATH")) environment.push_back("PATH=/usr/bin:/bin");
  if (!has("TERM")) environment.push_back("TERM=xterm");
  // The pointers refer to the strings in argv and environment, which must not change before
  // execve. Building the arrays before the fork spares the child any allocation.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one with TIOCSCTTY, so setsid comes first.
    setsid();
    int s = open(slave_name, O_RDWR);
    if (s < 0) _exit(126);
    ioctl(s, TIOCSCTTY, 0);
    dup2(s, 0);
    dup2(s, 1);
    dup2(s, 2);
    if (s > 2) close(s);
    // Ignored signals stay ignored across execve; without this reset the program could inherit
    // that from the test runner and miss a SIGTERM.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaction(sig, &dfl, nullptr);
    if (file_size_limit_ >= 0) {
      // Only the soft limit changes; the hard one is read first and kept.
      struct rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = rlim_t(file_size_limit_);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    // 126 stands for a failed setup and 127 for a failed execve. _exit leaves out the exit
    // handlers and buffered output copied from the test process.
    _exit(127);
  }
  // pump reads until nothing is left; on a blocking descriptor its last read would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

// libvterm calls this while pump feeds it output. With device_attributes_ set to "1;2", a reply of
// the form ESC [ ? ... c goes out as ESC [ ? 1;2 c; other replies pass unchanged.
void PtyProgram::answer(const char* s, size_t len, void* user) {
  PtyProgram* p = static_cast<PtyProgram*>(user);
  std::string reply(s, len);
  // libvterm's device attributes; the harness may stand for another terminal.
  if (!p->device_attributes_.empty() && reply.rfind("\x1b[?", 0) == 0 && reply.back() == 'c')
    reply = "\x1b[?" + p->device_attributes_ + "c";
  write_back(reply.data(), reply.size(), &p->master_);
}

void PtyProgram::use_alternate_screen() { vterm_screen_enable_altscreen(screen_, 1); }

void PtyProgram::send(const std::string& bytes) { write_back(bytes.data(), bytes.size(), &master_); }

// Waits up to wait_ms for output, then drains it into both the raw log and the emulated screen.
// True also covers a timeout; false means the line gave end of file or an error.
bool PtyProgram::pump(int wait_ms) {
  struct pollfd p{master_, POLLIN, 0};
  int r = poll(&p, 1, wait_ms);
  if (r <= 0) return true;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, size_t(n));
      vterm_input_write(vt_, buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // EIO: the program's side is closed
  }
}

// True once no output has come for quiet_ms or the program has ended, false if output was still
// coming at timeout_ms.
bool PtyProgram::settle(int quiet_ms, int timeout_ms) {
  int64_t end = now_ms() + timeout_ms;
  size_t seen = output_.size();
  int64_t last_change = now_ms();
  while (now_ms() < end) {
    bool open = pump(20);
    if (output_.size() != seen) {
      seen = output_.size();
      last_change = now_ms();
    }
    // waitpid delivers the status only once, so it is kept in status_ and exited_ stops further
    // calls; wait_exit then works from these.
    if (!exited_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    if (exited_ && !open) return true;
    if (exited_) {
      pump(20);
      return true;
    }
    if (now_ms() - last_change >= quiet_ms) return true;
  }
  return false;
}

// Searches the drawn screen, not the raw output, so text put together by several cursor moves is
// found. Text running over a row's end is not, as rows are joined by a newline.
bool PtyProgram::wait_for_text(const std::string& text, int timeout_ms) {
  int64_t end = now_ms() + timeout_ms;
  while (now_ms() < end) {
    if (screen_text().find(text) != std::string::npos) return true;
    pump(20);
    if (!exited_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    if (exited_) {
      // Output written just before the end may still be waiting, so it is read before the last
      // look.
      pump(50);
      return screen_text().find(text) != std::string::npos;
    }
  }
  return screen_text().find(text) != std::string::npos;
}

// Blank cells become spaces, so with ASCII text an index in the string equals the column; trailing
// blanks are cut, which makes an empty row "".
std::string PtyProgram::row_text(int row) const {
  std::string s;
  for (int col = 0; col < cols_; ++col) {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    if (c.width == 0) continue;
    if (c.chars[0] == 0)
      s.push_back(' ');
    else
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) to_utf8(c.chars[i], &s);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string PtyProgram::screen_text() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) {
    if (r) s.push_back('\n');
    s += row_text(r);
  }
  return s;
}

PTY_CELL_T PtyProgram::cell(int row, int col) const {
  PTY_CELL_T out;
  VTermScreenCell c;
  // A position outside the screen gives a cell with its default values.
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) to_utf8(c.chars[i], &out.text);
  out.fg = color_index(c.fg, true);
  out.bg = color_index(c.bg, false);
  out.bold = c.attrs.bold;
  out.reverse = c.attrs.reverse;
  return out;
}

int PtyProgram::cursor_row() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.row;
}

int PtyProgram::cursor_col() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.col;
}

int PtyProgram::wait_exit(int timeout_ms) {
  int64_t end = now_ms() + timeout_ms;
  while (!exited_) {
    // Reading goes on during the wait, since a program blocked on a full terminal buffer would
    // never exit.
    pump(20);
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (now_ms() >= end) return -1;
  }
  pump(20);
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // Follows the shell's convention: death by SIGTERM (15) gives 143.
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

void PtyProgram::signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

// Reads through the descriptor kept by start, so it works after the program has ended; before
// start it returns false.
bool PtyProgram::current_settings(struct termios* out) const {
  return slave_keep_ >= 0 && tcgetattr(slave_keep_, out) == 0;
}

}  // namespace qx::test
