// DOS name rules shared by every file table: wildcard matching and device names.
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>

#include "platform/files.h"

namespace qx::plat {

namespace {

bool match_part(const char* p, const char* pe, const char* s, const char* se) {
  while (p < pe) {
    char c = *p;
    if (c == '*') {
      ++p;
      if (p == pe) return true;
      for (const char* t = s; t <= se; ++t)
        if (match_part(p, pe, t, se)) return true;
      return false;
    }
    if (c == '?') {
      ++p;
      if (s < se) ++s;  // one character, or none at the end of the part
      continue;
    }
    if (s == se || std::tolower((unsigned char)c) != std::tolower((unsigned char)*s)) return false;
    ++p;
    ++s;
  }
  return s == se;
}

}  // namespace

bool dos_wildcard_match(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    // The directory entries match only patterns that accept them as they are.
    return std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0 ||
           std::strcmp(pattern, name) == 0;
  }
  const char* pdot = std::strrchr(pattern, '.');
  const char* ndot = std::strrchr(name, '.');
  if (ndot == name) ndot = nullptr;  // ".profile" is a name without an extension
  const char* pend = pattern + std::strlen(pattern);
  const char* nend = name + std::strlen(name);
  const char* pbase_end = pdot ? pdot : pend;
  const char* nbase_end = ndot ? ndot : nend;
  if (!match_part(pattern, pbase_end, name, nbase_end)) return false;
  const char* pext = pdot ? pdot + 1 : pend;
  const char* next = ndot ? ndot + 1 : nend;
  return match_part(pext, pend, next, nend);
}

const char* dos_device_name(const char* name) {
  static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "LPT1", "LPT2",
                                        "LPT3", "COM1", "COM2", "COM3", "COM4"};
  if (!name) return nullptr;
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || (*p == ':' && p == name + 1)) base = p + 1;
  size_t n = 0;
  while (base[n] && base[n] != '.' && base[n] != ':') ++n;
  // "PRN:" and "NUL.TXT" are devices as well as the bare names.
  for (const char* d : devices)
    if (std::strlen(d) == n && strncasecmp(base, d, n) == 0) return d;
  return nullptr;
}

}  // namespace qx::plat
