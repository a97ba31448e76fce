// Wildcard compilation and matching. The matcher keeps only the last star's place: when the
// rest fails it lets that star take one more character, which gives the answers of trying
// every suffix at each star in time bounded by pattern x text.
#include "ui/wildcard.h"

#include <algorithm>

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

int wildcard_match_length(const uint8_t* code, const char* text) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text ? text : "");
  auto width = [code](int p) { return code[p] == WC_LITERAL ? 2 : 1; };
  int end = 0;
  while (end < WILDCARD_BUFFER && code[end] != WC_END) end += width(end);
  if (end >= WILDCARD_BUFFER) return -1;
  // The pattern places reachable after the characters read so far (a place is the offset of
  // a code); a star's place also reaches the place after it without taking a character.
  bool now[WILDCARD_BUFFER + 1] = {}, next[WILDCARD_BUFFER + 1];
  auto close = [&](bool* set) {
    for (int p = 0; p < end; p += width(p))
      if (set[p] && code[p] == WC_ANY) set[p + 1] = true;
  };
  now[0] = true;
  close(now);
  int best = now[end] ? 0 : -1;
  for (int t = 0; s[t]; ++t) {
    std::fill(next, next + end + 1, false);
    bool live = false;
    for (int p = 0; p < end; p += width(p)) {
      if (!now[p]) continue;
      if (code[p] == WC_ANY) next[p] = live = true;
      else if (code[p] == WC_ONE) next[p + 1] = live = true;
      else if (folded(s[t]) == code[p + 1]) next[p + 2] = live = true;
    }
    if (!live) break;
    close(next);
    std::copy(next, next + end + 1, now);
    if (now[end]) best = t + 1;
  }
  return best;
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
