// The key decoder: terminal input (escape sequences of xterm, VT220 and the Linux console in
// normal and application keypad mode, UTF-8 text, SGR mouse reports) into BIOS keys.
#include "platform/keydec.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"

namespace qx::plat {

namespace {

enum PARSE { P_MORE, P_DONE };

// A terminal report may carry more numbers than any key sequence.
constexpr int MAX_REPORT_PARAMS = 16;

// Shift state from an xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl).
struct MODS_T {
  bool shift = false, alt = false, ctrl = false;
};
MODS_T mods_from(int param) {
  MODS_T m;
  if (param >= 2) {
    int b = param - 1;
    m.shift = b & 1;
    m.alt = b & 2;
    m.ctrl = b & 4;
  }
  return m;
}

uint16_t bios(uint8_t ch, uint8_t scan) { return uint16_t(scan << 8 | ch); }

// Named keys and their scan codes: plain, Shift, Ctrl, Alt; grey keys carry 0xE0.
struct NAMED_T {
  uint8_t plain, shift, ctrl, alt;
  bool grey;
};
enum NAMED_KEY {
  NK_UP, NK_DOWN, NK_RIGHT, NK_LEFT, NK_HOME, NK_END, NK_PGUP, NK_PGDN, NK_INS, NK_DEL,
  NK_F1, NK_F2, NK_F3, NK_F4, NK_F5, NK_F6, NK_F7, NK_F8, NK_F9, NK_F10, NK_F11, NK_F12,
  NK_COUNT
};
const NAMED_T named[NK_COUNT] = {
    {72, 72, 141, 152, true},  {80, 80, 145, 160, true},  {77, 77, 116, 157, true},
    {75, 75, 115, 155, true},  {71, 71, 119, 151, true},  {79, 79, 117, 159, true},
    {73, 73, 132, 153, true},  {81, 81, 118, 161, true},  {82, 82, 146, 162, true},
    {83, 83, 147, 163, true},
    {59, 84, 94, 104, false},  {60, 85, 95, 105, false},  {61, 86, 96, 106, false},
    {62, 87, 97, 107, false},  {63, 88, 98, 108, false},  {64, 89, 99, 109, false},
    {65, 90, 100, 110, false}, {66, 91, 101, 111, false}, {67, 92, 102, 112, false},
    {68, 93, 103, 113, false}, {133, 135, 137, 139, false}, {134, 136, 138, 140, false},
};

uint16_t named_key(int k, MODS_T m) {
  const NAMED_T& n = named[k];
  if (m.alt) return bios(0, n.alt);
  if (m.ctrl) return bios(0, n.ctrl);
  uint8_t scan = m.shift ? n.shift : n.plain;
  return bios(n.grey ? 0xE0 : 0, scan);
}

// Scan codes of the US layout for Alt with a character (0 = none).
uint8_t alt_scan(uint8_t c) {
  static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t starts[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
  for (int r = 0; r < 3; ++r) {
    const char* p = std::strchr(rows[r], c);
    if (c && p) return uint8_t(starts[r] + (p - rows[r]));
  }
  if (c >= '1' && c <= '9') return uint8_t(120 + c - '1');
  static const char shifted_digits[] = "!@#$%^&*()";
  if (const char* p = c ? std::strchr(shifted_digits, c) : nullptr) return uint8_t(120 + (p - shifted_digits));
  switch (c) {
    case '0': return 129;
    case '-': case '_': return 130;
    case '=': case '+': return 131;
    case '[': case '{': return 26;
    case ']': case '}': return 27;
    case ';': case ':': return 39;
    case '\'': case '"': return 40;
    case '`': case '~': return 41;
    case '\\': case '|': return 43;
    case ',': case '<': return 51;
    case '.': case '>': return 52;
    case '/': case '?': return 53;
    default: return 0;
  }
}

// A character typed with Alt (Esc and the character).
uint16_t alt_char(uint8_t c) {
  switch (c) {
    case 0x7F: case 0x08: return bios(0, 14);  // Alt+Backspace
    case 0x0D: return bios(0, 28);             // Alt+Enter
    case 0x09: return bios(0, 165);            // Alt+Tab
    case ' ': return bios(' ', 57);
    default: break;
  }
  uint8_t s = alt_scan(c);
  return s ? bios(0, s) : 0;
}

// A plain byte typed on its own (not part of a sequence).
uint16_t plain_byte(uint8_t c) {
  if (c == 0x7F || c == 0x08) return bios(0x08, 14);  // both are the PC's Backspace
  if (c == 0x1B) return bios(0x1B, 1);
  if (c == 0) return bios(0, 3);                      // Ctrl+@
  return bios(c, 0);
}

// A key given by its character code with modifiers (CSI u and modifyOtherKeys forms).
uint16_t coded_key(int code, MODS_T m) {
  switch (code) {
    case 13: return m.alt ? bios(0, 28) : m.ctrl ? bios(0x0A, 28) : bios(0x0D, 28);
    case 9:
      if (m.alt) return bios(0, 165);
      if (m.ctrl) return bios(0, 148);
      return m.shift ? bios(0, 15) : bios(0x09, 15);
    case 127: case 8:
      if (m.alt) return bios(0, 14);
      return m.ctrl ? bios(0x7F, 14) : bios(0x08, 14);
    case 27: return m.alt ? bios(0, 1) : bios(0x1B, 1);
    default: break;
  }
  if (code < 0x20 || code > 0x7E) return 0;
  uint8_t c = uint8_t(code);
  if (m.alt) return alt_char(c);
  if (m.ctrl) {
    if (c >= 'a' && c <= 'z') return bios(uint8_t(c - 'a' + 1), alt_scan(c));
    if (c >= '@' && c <= '_') return bios(uint8_t(c - '@'), 0);
    return bios(c, 0);
  }
  if (m.shift && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
  return bios(c, 0);
}

// The named key of a "CSI n ~" number (0 = none; the Linux console's 25..34 are Shift+F3..F10).
uint16_t tilde_key(int n, MODS_T m) {
  switch (n) {
    case 1: case 7: return named_key(NK_HOME, m);
    case 2: return named_key(NK_INS, m);
    case 3: return named_key(NK_DEL, m);
    case 4: case 8: return named_key(NK_END, m);
    case 5: return named_key(NK_PGUP, m);
    case 6: return named_key(NK_PGDN, m);
    case 11: case 12: case 13: case 14: case 15: return named_key(NK_F1 + n - 11, m);
    case 17: case 18: case 19: case 20: case 21: return named_key(NK_F6 + n - 17, m);
    case 23: return named_key(NK_F11, m);
    case 24: return named_key(NK_F12, m);
    default: break;
  }
  static const int linux_shifted[][2] = {{25, NK_F3}, {26, NK_F4}, {28, NK_F5}, {29, NK_F6},
                                         {31, NK_F7}, {32, NK_F8}, {33, NK_F9}, {34, NK_F10}};
  for (const auto& e : linux_shifted)
    if (e[0] == n) {
      MODS_T s = m;
      s.shift = true;
      return named_key(e[1], s);
    }
  return 0;
}

// The named key of a final letter (CSI or SS3 form).
int letter_key(uint8_t f) {
  switch (f) {
    case 'A': return NK_UP;
    case 'B': return NK_DOWN;
    case 'C': return NK_RIGHT;
    case 'D': return NK_LEFT;
    case 'H': return NK_HOME;
    case 'F': return NK_END;
    case 'P': return NK_F1;
    case 'Q': return NK_F2;
    case 'R': return NK_F3;
    case 'S': return NK_F4;
    default: return -1;
  }
}

// Application keypad (SS3 j..y, M, X): the characters the keys carry.
int keypad_char(uint8_t f) {
  if (f >= 'p' && f <= 'y') return '0' + (f - 'p');
  switch (f) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    case 'M': return 0x0D;
    default: return -1;
  }
}

struct RESULT_T {
  uint16_t key = 0;       // 0: no key (in KD_BIOS mode)
  bool raw = false;       // KD_RAW mode: `key` is a byte, 0 included
  bool mouse = false;
  MOUSE_REPORT_T report;
};

// An SGR mouse report "CSI < b ; x ; y M|m".
void mouse_report(KEYDEC_T* d, int b, int x, int y, bool release, RESULT_T* r) {
  if (b & 64) return;  // wheel: the PC mouse had none
  static const uint16_t bit[3] = {1, 4, 2};     // SGR left, middle, right -> buttons held
  static const uint16_t press[3] = {2, 32, 8};
  static const uint16_t rel[3] = {4, 64, 16};
  int btn = b & 3;
  MOUSE_REPORT_T m;
  if (b & 32) {
    m.mask = 1;
  } else if (btn < 3) {
    if (release) {
      m.mask = rel[btn];
      d->mouse_buttons &= uint16_t(~bit[btn]);
    } else {
      m.mask = press[btn];
      d->mouse_buttons |= bit[btn];
    }
  } else {
    return;
  }
  if (b & 32 && btn == 3) d->mouse_buttons = 0;  // movement with nothing held
  m.buttons = d->mouse_buttons;
  m.x = uint16_t(x > 0 ? (x - 1) * 8 : 0);
  m.y = uint16_t(y > 0 ? (y - 1) * 8 : 0);
  r->mouse = true;
  r->report = m;
}

// Parses a CSI sequence starting after "ESC [" at p[0..n).
PARSE parse_csi(KEYDEC_T* d, const uint8_t* p, size_t n, size_t* used, RESULT_T* r) {
  size_t i = 0;
  bool lt = false, bracket = false, report = false;
  if (i < n && p[i] == '<') lt = true, ++i;
  else if (i < n && p[i] == '?') report = true, ++i;  // a terminal's report, never a key
  else if (i < n && p[i] == '[') bracket = true, ++i;  // Linux console F1..F5
  if (bracket) {
    if (i >= n) return P_MORE;
    *used = i + 1;
    uint8_t f = p[i];
    if (f >= 'A' && f <= 'E') r->key = named_key(NK_F1 + (f - 'A'), MODS_T{});
    return P_DONE;
  }
  int params[MAX_REPORT_PARAMS] = {};
  const int max_params = report ? MAX_REPORT_PARAMS : 4;
  int count = 0;
  bool have = false;
  for (; i < n; ++i) {
    uint8_t c = p[i];
    if (c >= '0' && c <= '9') {
      if (count < max_params && params[count] < 100000) params[count] = params[count] * 10 + (c - '0');
      have = true;
    } else if (c == ';' || c == ':') {
      if (count < max_params) ++count;
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes: none of the keys use them
    } else {
      break;
    }
    if (i > (report ? 160 : 40)) {  // no key sequence (or report) is this long: drop it
      *used = i + 1;
      return P_DONE;
    }
  }
  if (i >= n) return P_MORE;
  uint8_t f = p[i];
  *used = i + 1;
  int nparams = have || count ? count + 1 : 0;
  if (f < 0x40 || f > 0x7E) return P_DONE;  // not a proper final: dropped
  if (report) {
    if (f == 'c') {  // Primary Device Attributes: the class, then one number per feature
      d->device_attributes.assign(params, params + std::min(nparams, max_params));
      d->attributes_seen = true;
    }
    return P_DONE;
  }
  if (lt) {
    if ((f == 'M' || f == 'm') && nparams >= 3) mouse_report(d, params[0], params[1], params[2], f == 'm', r);
    return P_DONE;
  }
  MODS_T m = mods_from(nparams >= 2 ? params[1] : 0);
  switch (f) {
    case '~':
      if (params[0] == 27 && nparams >= 3) r->key = coded_key(params[2], mods_from(params[1]));
      else r->key = tilde_key(params[0], m);
      return P_DONE;
    case '^': r->key = tilde_key(params[0], MODS_T{false, false, true}); return P_DONE;
    case '$': r->key = tilde_key(params[0], MODS_T{true, false, false}); return P_DONE;
    case '@': r->key = tilde_key(params[0], MODS_T{true, false, true}); return P_DONE;
    case 'u': r->key = coded_key(params[0], m); return P_DONE;
    case 'Z': r->key = m.alt ? bios(0, 165) : m.ctrl ? bios(0, 148) : bios(0, 15); return P_DONE;
    case 'a': case 'b': case 'c': case 'd':  // rxvt Shift+arrows
      r->key = named_key(letter_key(uint8_t(f - 32)), MODS_T{true, false, false});
      return P_DONE;
    default: break;
  }
  int k = letter_key(f);
  if (k >= 0) r->key = named_key(k, m);
  return P_DONE;  // focus reports, paste markers, keypad 5 and the like give no key
}

// Parses an SS3 sequence starting after "ESC O".
PARSE parse_ss3(const uint8_t* p, size_t n, size_t* used, RESULT_T* r) {
  size_t i = 0;
  int mod = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') mod = mod * 10 + (p[i++] - '0');
  if (i >= n) return P_MORE;
  uint8_t f = p[i];
  *used = i + 1;
  int k = letter_key(f);
  if (k >= 0) {
    r->key = named_key(k, mods_from(mod));
    return P_DONE;
  }
  if (f >= 'a' && f <= 'd') {  // rxvt Ctrl+arrows
    r->key = named_key(letter_key(uint8_t(f - 32)), MODS_T{false, false, true});
    return P_DONE;
  }
  int c = keypad_char(f);
  if (c == 0x0D) r->key = bios(0x0D, 0xE0);
  else if (c > 0) r->key = bios(uint8_t(c), 0);
  return P_DONE;
}

// Length of the UTF-8 sequence a lead byte begins, 0 for a byte that begins none.
int utf8_length(uint8_t c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// A UTF-8 character at p: its CP850 byte into *out (-1 when the code page lacks it).
PARSE parse_utf8(const uint8_t* p, size_t n, size_t* used, int* out) {
  int len = utf8_length(p[0]);
  *out = -1;
  if (len == 0) {
    *used = 1;
    return P_DONE;
  }
  if (n < size_t(len)) {
    for (size_t k = 1; k < n; ++k)
      if ((p[k] & 0xC0) != 0x80) {
        *used = k;
        return P_DONE;
      }
    return P_MORE;
  }
  uint32_t u = p[0] & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) {
      *used = size_t(k);
      return P_DONE;
    }
    u = (u << 6) | (p[k] & 0x3F);
  }
  *used = size_t(len);
  *out = unicode_to_cp850(u);
  return P_DONE;
}

// One event from the front of the pending bytes in KD_BIOS mode.
PARSE parse_bios(KEYDEC_T* d, const uint8_t* p, size_t n, size_t* used, RESULT_T* r) {
  uint8_t c = p[0];
  if (c == 0x1B) {
    if (n < 2) return P_MORE;
    uint8_t c2 = p[1];
    if (c2 == '[') {
      PARSE s = parse_csi(d, p + 2, n - 2, used, r);
      if (s == P_DONE) *used += 2;
      return s;
    }
    if (c2 == 'O') {
      PARSE s = parse_ss3(p + 2, n - 2, used, r);
      if (s == P_DONE) *used += 2;
      return s;
    }
    if (c2 == 0x1B) {  // Esc typed twice: the first is a key of its own
      *used = 1;
      r->key = bios(0x1B, 1);
      return P_DONE;
    }
    if (c2 >= 0x80) {  // Alt with a non-ASCII character: the character alone
      *used = 1;
      return P_DONE;
    }
    *used = 2;
    r->key = alt_char(c2);
    if (!r->key && c2 < 0x20) {  // Alt with a control key: Esc, then the key
      *used = 1;
      r->key = bios(0x1B, 1);
    }
    return P_DONE;
  }
  if (c >= 0x80) {
    int cp;
    PARSE s = parse_utf8(p, n, used, &cp);
    if (s == P_DONE && cp >= 0) r->key = bios(uint8_t(cp), 0);
    return s;
  }
  *used = 1;
  r->key = plain_byte(c);
  return P_DONE;
}

// One event from the front of the pending bytes in KD_RAW mode: bytes as sent, UTF-8 as
// CP850, mouse reports taken out.
PARSE parse_raw(KEYDEC_T* d, const uint8_t* p, size_t n, size_t* used, RESULT_T* r) {
  uint8_t c = p[0];
  if (c == 0x1B) {
    if (n < 2) return P_MORE;
    if (p[1] == '[') {
      if (n < 3) return P_MORE;
      if (p[2] == '<' || p[2] == '?') {  // mouse reports and terminal reports
        PARSE s = parse_csi(d, p + 2, n - 2, used, r);
        if (s == P_DONE) *used += 2;
        return s;
      }
    }
  }
  if (c >= 0x80) {
    int cp;
    PARSE s = parse_utf8(p, n, used, &cp);
    if (s == P_DONE && cp >= 0) r->raw = true, r->key = uint16_t(cp);
    return s;
  }
  *used = 1;
  r->raw = true;
  r->key = c;
  return P_DONE;
}

void run_parser(KEYDEC_T* d) {
  while (!d->pending.empty()) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(d->pending.data());
    size_t n = d->pending.size(), used = 0;
    RESULT_T r;
    PARSE s = d->mode == KD_BIOS ? parse_bios(d, p, n, &used, &r) : parse_raw(d, p, n, &used, &r);
    if (s == P_MORE) return;
    if (used == 0) used = 1;
    d->pending.erase(0, used);
    if (r.mouse) d->mice.push_back(r.report);
    if (r.key || r.raw) d->keys.push_back(r.key);
  }
}

}  // namespace

void keydec_feed(KEYDEC_T* d, const uint8_t* bytes, size_t n, int64_t now) {
  if (n == 0) return;
  d->pending.append(reinterpret_cast<const char*>(bytes), n);
  d->pending_since = now;
  run_parser(d);
}

int64_t keydec_deadline(const KEYDEC_T& d) {
  return d.pending.empty() ? -1 : d.pending_since + ESC_WAIT_MS;
}

void keydec_timeout(KEYDEC_T* d, int64_t now) {
  if (d->pending.empty() || now < keydec_deadline(*d)) return;
  const std::string p = d->pending;
  d->pending.clear();
  if (p[0] != 0x1B) return;  // an unfinished UTF-8 character: dropped
  if (d->mode == KD_RAW) {
    // The Esc and whatever followed go on as typed bytes.
    for (char ch : p) d->keys.push_back(uint8_t(ch));
    return;
  }
  if (p.size() == 1) {
    d->keys.push_back(bios(0x1B, 1));
  } else if (p.size() == 2) {
    uint16_t k = alt_char(uint8_t(p[1]));
    if (k) d->keys.push_back(k);
  }
}

}  // namespace qx::plat
