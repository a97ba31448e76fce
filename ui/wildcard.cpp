// Wildcard compilation and matching. The matcher keeps only the last star's place: when the
// rest fails it lets that star take one more character, which gives the answers of trying
// every suffix at each star in time bounded by pattern x text.
#include "ui/wildcard.h"

#include "lib/chartab.h"

namespace qx {

namespace {

int respects_case = 0;

uint8_t folded(uint8_t c) { return respects_case ? c : to_upper_char(c); }

}  // namespace

int compile_wildcard(const char* pattern, uint8_t* out) {
  int n = 0;
  auto room = [&](int k) { return n + k <= WILDCARD_BUFFER - 2; };  // 2 for the end
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    uint8_t c = uint8_t(*p);
    if (c == '*' || c == '?') {
      if (!room(1)) return -1;
      out[n++] = c == '*' ? WC_ANY : WC_ONE;
      continue;
    }
    if (c == '~' && p[1]) c = uint8_t(*++p);
    if (!room(2)) return -1;
    out[n++] = WC_LITERAL;
    out[n++] = folded(c);
  }
  out[n++] = WC_END;
  out[n++] = 0;
  return n;
}

int match_wildcard(const uint8_t* code, const char* text) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text ? text : "");
  int p = 0, t = 0, star_p = -1, star_t = 0;
  for (;;) {
    bool ok = false;
    switch (code[p]) {
      case WC_END:
        if (s[t] == 0) return 1;
        break;
      case WC_ANY:
        star_p = ++p;
        star_t = t;
        continue;
      case WC_ONE:
        if (s[t]) ++p, ++t, ok = true;
        break;
      default:
        if (s[t] && folded(s[t]) == code[p + 1]) p += 2, ++t, ok = true;
    }
    if (ok) continue;
    if (star_p < 0 || s[star_t] == 0) return 0;
    p = star_p;
    t = ++star_t;
  }
}

void set_wildcard_case(int on) { respects_case = on != 0; }
int wildcard_case() { return respects_case; }

void escape_wildcards(const char* text, char* out, int size) {
  int n = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    bool special = *p == '*' || *p == '?' || *p == '~';
    if (n + (special ? 2 : 1) > size - 1) break;
    if (special) out[n++] = '~';
    out[n++] = *p;
  }
  out[n] = 0;
}

}  // namespace qx
