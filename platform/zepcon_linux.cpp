// The tools' console on Linux: raw terminal modes, a decoder that turns terminal key
// sequences into BIOS key codes, and screen output as ANSI cursor moves and colours with the
// PC character set drawn as UTF-8.
#include "platform/zepcon.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/exits.h"

namespace qx::zep {
namespace {

// The PC glyphs of bytes 0x00-0x1F, and of 0x7F-0xFF (code page 850), as Unicode.
const char16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
const char16_t kHighGlyphs[129] = {
    0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2,
    0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4,
    0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD,
    0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0,
    0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// PC colour number to ANSI colour number.
const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Console {
  bool raw = false;
  bool codes = true;  // standard output is a terminal: escape sequences go out
  struct termios saved {};
  std::string out;
  int row = 0, col = 0;
  int attr = -1;  // attribute last sent; -1 unknown
  std::deque<uint8_t> in;
  std::deque<uint16_t> keys;
  bool ended = false;
} con;

void put_utf8(std::string& s, unsigned cp) {
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
}

// Where no terminal reads the output, the place the plain text has reached: a move to
// another row becomes a line end and a move on within the row blanks, so that the text still
// reads line by line; a move back sends nothing.
int plain_row = 0, plain_col = 0;

void put_glyph(uint8_t ch) {
  ++plain_col;
  if (ch < 0x20) put_utf8(con.out, kLowGlyphs[ch]);
  else if (ch < 0x7F) con.out += char(ch);
  else put_utf8(con.out, kHighGlyphs[ch - 0x7F]);
}

// The byte of code page 850 for a Unicode character; '?' when it has none.
uint8_t from_unicode(unsigned cp) {
  if (cp < 0x80) return uint8_t(cp);
  for (int i = 1; i < 129; ++i)
    if (kHighGlyphs[i] == cp) return uint8_t(0x7F + i);
  return '?';
}

void set_attr(uint8_t a) {
  if (con.attr == a) return;
  con.attr = a;
  if (!con.codes) return;
  int fg = kAnsiColour[a & 7], bg = kAnsiColour[(a >> 4) & 7];
  con.out += "\x1b[0;" + std::to_string((a & 8) ? 90 + fg : 30 + fg) + ";" +
             std::to_string(40 + bg) + ((a & 0x80) ? ";5m" : "m");
}

void send_goto() {
  if (!con.codes) {
    if (con.row != plain_row) {
      con.out += "\r\n";
      plain_row = con.row;
      plain_col = 0;
    }
    if (con.col > plain_col) con.out.append(size_t(con.col - plain_col), ' ');
    if (con.col > plain_col) plain_col = con.col;
    return;
  }
  con.out += "\x1b[" + std::to_string(con.row + 1) + ";" + std::to_string(con.col + 1) + "H";
}

void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(1, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

// Puts the terminal back; only async-signal-safe calls, since it also runs as an exit
// handler when a termination signal ends the tool.
void restore_terminal() {
  static const char reset[] = "\x1b[0m\x1b[?25h";
  if (con.codes) write_all(reset, sizeof reset - 1);
  if (con.raw) {
    tcsetattr(0, TCSAFLUSH, &con.saved);
    con.raw = false;
  }
}

// The exit handler of a termination signal: the terminal back, and a line end so that the
// shell's prompt starts on a line of its own.
void restore_on_signal() {
  restore_terminal();
  if (con.codes) write_all("\r\n", 2);
}

// Reads what standard input has within `timeout_ms` (-1 waits). False when nothing came.
bool fill(int timeout_ms) {
  if (con.ended) return false;
  struct pollfd p = {0, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r < 0 && errno == EINTR) return false;
  if (r <= 0) return false;
  uint8_t buf[256];
  ssize_t n = ::read(0, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) {
    con.ended = true;
    return false;
  }
  con.in.insert(con.in.end(), buf, buf + n);
  return true;
}

uint16_t fkey(int n, int mod) {  // n = 1..10; mod as xterm sends it (2 Shift, 3 Alt, 5 Ctrl)
  int base = 0x3B;
  if (mod == 2) base = 0x54;
  else if (mod == 5) base = 0x5E;
  else if (mod == 3) base = 0x68;
  return uint16_t((base + n - 1) << 8);
}

// Decodes one key sequence that begins with Esc. `seq` is the whole sequence.
// Returns 0 for a sequence that means no BIOS key.
uint16_t decode_escape(const std::string& seq) {
  if (seq.size() == 3 && seq[1] == 'O') {
    switch (seq[2]) {
      case 'A': return KEY_UP;
      case 'B': return KEY_DOWN;
      case 'C': return KEY_RIGHT;
      case 'D': return KEY_LEFT;
      case 'H': return KEY_HOME;
      case 'F': return KEY_END;
      case 'P': case 'Q': case 'R': case 'S': return fkey(seq[2] - 'P' + 1, 0);
    }
    return 0;
  }
  if (seq.size() == 4 && seq[1] == '[' && seq[2] == '[' && seq[3] >= 'A' && seq[3] <= 'E')
    return fkey(seq[3] - 'A' + 1, 0);  // Linux console F1-F5
  // CSI: parameters and a final byte.
  char final = seq.back();
  int p[2] = {0, 0}, np = 0;
  for (size_t i = 2; i + 1 < seq.size(); ++i) {
    char c = seq[i];
    if (c >= '0' && c <= '9') {
      if (np == 0) np = 1;
      if (np <= 2 && p[np - 1] < 1000) p[np - 1] = p[np - 1] * 10 + (c - '0');
    } else if (c == ';') {
      ++np;
    }
  }
  int mod = np >= 2 ? p[1] : 0;
  switch (final) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': case 'Q': case 'R': case 'S': return fkey(final - 'P' + 1, mod);
    case '~':
      switch (p[0]) {
        case 1: case 7: return KEY_HOME;
        case 2: return KEY_INS;
        case 3: return KEY_DEL;
        case 4: case 8: return KEY_END;
        case 5: return KEY_PGUP;
        case 6: return KEY_PGDN;
        case 11: case 12: case 13: case 14: case 15: return fkey(p[0] - 10, mod);
        case 17: case 18: case 19: case 20: case 21: return fkey(p[0] - 11, mod);
      }
  }
  return 0;
}

// Takes the next key from the input bytes into the key queue. False when no whole key is
// there yet.
bool decode_one() {
  if (con.in.empty()) return false;
  uint8_t b = con.in.front();
  if (b == 0x1B) {
    // A lone Esc is told from a sequence by a short pause.
    if (con.in.size() < 2 && !fill(50)) {
      con.in.pop_front();
      con.keys.push_back(KEY_ESC);
      return true;
    }
    uint8_t b1 = con.in[1];
    if (b1 != '[' && b1 != 'O') {
      con.in.pop_front();
      con.keys.push_back(KEY_ESC);
      return true;
    }
    for (;;) {
      std::string seq(con.in.begin(), con.in.end());
      size_t end = 0;
      if (b1 == 'O' && seq.size() >= 3) end = 3;
      if (b1 == '[') {
        if (seq.size() >= 3 && seq[2] == '[') {
          if (seq.size() >= 4) end = 4;
        } else {
          for (size_t i = 2; i < seq.size(); ++i)
            if (uint8_t(seq[i]) >= 0x40 && uint8_t(seq[i]) <= 0x7E) {
              end = i + 1;
              break;
            }
        }
      }
      if (end) {
        uint16_t k = decode_escape(seq.substr(0, end));
        con.in.erase(con.in.begin(), con.in.begin() + long(end));
        if (k) con.keys.push_back(k);
        return true;
      }
      if (seq.size() > 16 || !fill(50)) {  // not a sequence after all
        con.in.pop_front();
        con.keys.push_back(KEY_ESC);
        return true;
      }
    }
  }
  if (b >= 0xC2 && b <= 0xF4) {  // UTF-8
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    while (con.in.size() < len && fill(50)) {}
    unsigned cp = b & (0x3F >> (len - 1));
    size_t i = 1;
    for (; i < len && i < con.in.size() && (con.in[i] & 0xC0) == 0x80; ++i)
      cp = (cp << 6) | (con.in[i] & 0x3F);
    con.in.erase(con.in.begin(), con.in.begin() + long(i));
    con.keys.push_back(i == len ? from_unicode(cp) : '?');
    return true;
  }
  con.in.pop_front();
  switch (b) {
    case 0x7F: case 0x08: con.keys.push_back(KEY_BACKSPACE); break;
    case 0x0D: case 0x0A: con.keys.push_back(KEY_ENTER); break;
    case 0x09: con.keys.push_back(KEY_TAB); break;
    default: con.keys.push_back(b >= 0x80 ? '?' : b); break;
  }
  return true;
}

}  // namespace

void con_open() {
  con.codes = isatty(1) != 0;
  if (isatty(0) && tcgetattr(0, &con.saved) == 0) {
    struct termios t = con.saved;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSAFLUSH, &t) == 0) con.raw = true;
  }
  std::atexit(con_close);
  // SIGTERM, SIGHUP and (without a raw terminal) Ctrl-C end the tool with the terminal put
  // back, but never in the middle of writing a file back.
  plat::add_exit_handler(restore_on_signal);
  plat::install_signal_handling();
  plat::end_on_interrupt_signal();
}

void con_close() {
  con_flush();
  plat::remove_exit_handler(restore_on_signal);
  restore_terminal();
}

uint16_t con_read_key() {
  con_flush();
  for (;;) {
    while (con.keys.empty() && decode_one()) {}
    if (!con.keys.empty()) {
      uint16_t k = con.keys.front();
      con.keys.pop_front();
      return k;
    }
    if (con.ended) return KEY_INPUT_ENDED;
    fill(-1);
  }
}

void con_push_key(uint16_t key) { con.keys.push_front(key); }

bool con_key_waiting() {
  if (!con.keys.empty()) return true;
  if (con.in.empty()) fill(0);
  while (con.keys.empty() && decode_one()) {}
  return !con.keys.empty();
}

void con_clear() {
  set_attr(7);
  if (con.codes) con.out += "\x1b[2J";
  con.row = con.col = 0;
  send_goto();
}

void con_goto(int row, int col) {
  con.row = row < 0 ? 0 : row > 24 ? 24 : row;
  con.col = col < 0 ? 0 : col > 79 ? 79 : col;
  send_goto();
}

int con_row() { return con.row; }
int con_col() { return con.col; }

void con_put(uint8_t ch, uint8_t attr) {
  set_attr(attr);
  put_glyph(ch);
  if (con.col < 79) ++con.col;
  else send_goto();  // the BIOS keeps the cursor in the last column
}

void con_write(const char* text, uint8_t attr) {
  for (; *text; ++text) con_put(uint8_t(*text), attr);
}

void con_tty(uint8_t ch) {
  switch (ch) {
    case '\r': con.col = plain_col = 0; con.out += '\r'; return;
    case '\n': con.out += '\n'; if (con.row < 24) ++con.row; plain_row = con.row; return;
    case 0x08: if (con.col > 0) { --con.col; --plain_col; con.out += '\b'; } return;
    case 0x07: con.out += '\a'; return;
  }
  if (con.attr != -1) set_attr(7);  // plain text until the screen has been painted
  put_glyph(ch);
  if (++con.col == 80) {
    con.col = 0;
    if (con.row < 24) ++con.row;
    plain_row = con.row;
    plain_col = 0;
    con.out += "\r\n";
  }
}

void con_tty_text(const char* text) {
  for (; *text; ++text) con_tty(uint8_t(*text));
}

void con_flush() {
  if (con.out.empty()) return;
  write_all(con.out.data(), con.out.size());
  con.out.clear();
}

}  // namespace qx::zep
