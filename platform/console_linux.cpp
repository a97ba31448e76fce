// The Linux tty behind the console: raw mode and its restore (async-signal-safe), writes to
// descriptor 1, reads from descriptor 0 through poll(), the window size and SIGWINCH.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/console.h"

namespace qx::plat {

namespace {

// Puts the terminal on descriptor 0 into raw mode and moves bytes and window sizes between it and
// the callers of the console table. The first prepare keeps the modes it found, and restore puts
// them back. The SIGWINCH handler only sets a flag: a wait in linux_read ends early on it, and
// linux_resized reports and clears it.
struct termios saved_modes;
std::atomic<bool> modes_saved{false};
volatile sig_atomic_t winch_seen = 0;
bool winch_installed = false;

void on_winch(int) { winch_seen = 1; }

// Goes on after a short write until the whole run is out; when the descriptor would block, it
// waits up to 100 ms before each new try.
void write_all(int fd, const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd pfd = {fd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return;  // the terminal is gone: nothing more to do
    }
    p += w;
    n -= size_t(w);
  }
}

int linux_prepare() {
  if (!winch_installed) {
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes an interrupted read or write, but poll() still fails with EINTR, which is
    // how linux_read notices a resize.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
    winch_installed = true;
  }
  if (!isatty(0)) return -ENOTTY;
  struct termios t;
  if (tcgetattr(0, &t) != 0) return -errno;
  // A second prepare without a restore between would find modes that are already raw, so only the
  // first set is kept.
  if (!modes_saved.load()) {
    saved_modes = t;
    modes_saved.store(true);
  }
  t.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSAFLUSH, &t) != 0) return -errno;
  return 0;
}

void linux_restore(const char* leave, size_t n) {
  if (n > 0) write_all(1, leave, n);
  // The exchange makes a repeated restore leave the modes alone until a prepare has saved a new
  // set.
  if (modes_saved.exchange(false)) tcsetattr(0, TCSAFLUSH, &saved_modes);
}

void linux_write(const void* bytes, size_t n) { write_all(1, bytes, n); }

int linux_read(uint8_t* buffer, size_t n, int timeout_ms) {
  for (;;) {
    struct pollfd pfd = {0, POLLIN, 0};
    int r = ::poll(&pfd, 1, timeout_ms);
    if (r < 0) {
      if (errno == EINTR) {
        // The flag stays set here so that linux_resized can still report the change.
        if (winch_seen) return 0;  // let the caller repaint
        continue;
      }
      return -1;
    }
    if (r == 0) return 0;
    ssize_t got = ::read(0, buffer, n);
    if (got > 0) return int(got);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return -1;  // end of input, or the terminal hung up
  }
}

int linux_size(int* rows, int* cols) {
  struct winsize ws {};
  // Descriptor 1 may be redirected, so descriptor 0 is asked next; a zero row or column count is
  // treated as no answer.
  if (ioctl(1, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    if (ioctl(0, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return -1;
  }
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return 0;
}

int linux_resized() {
  if (!winch_seen) return 0;
  winch_seen = 0;
  return 1;
}

int64_t linux_now_ms() { return clock_ops().monotonic_ms(); }

const CONSOLE_OPS_T linux_table = {linux_prepare, linux_restore, linux_write, linux_read,
                                   linux_size,    linux_resized, linux_now_ms};
const CONSOLE_OPS_T* current = &linux_table;

}  // namespace

const CONSOLE_OPS_T& console_ops() { return *current; }
void set_console_ops(const CONSOLE_OPS_T* ops) { current = ops ? ops : &linux_table; }
const CONSOLE_OPS_T& linux_console_ops() { return linux_table; }

}  // namespace qx::plat
