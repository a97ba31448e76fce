// QXMEM: letters with values, every other character skipped.
#include "lib/memopts.h"

#include <cstdlib>

#include "lib/memalloc.h"
#include "platform/envtab.h"

namespace qx {

// Turns one option text into the mem_options record and hands two of its values to the checked
// allocator. memory_startup fetches the QXMEM text, and parse_memory_options_text walks it once: a
// letter picks the case, and take_number reads the value behind it and moves the position on. A
// character that no case takes is skipped, so separators are free and a later option overrides an
// earlier one with the same letter.
MEM_OPTIONS_T mem_options;

int ems_present() { return 0; }
int xms_present() { return 0; }

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number right at p (an optional "-" and digits); false when none. p moves past it.
bool take_number(const char*& p, long* out) {
  const char* q = p;
  bool negative = false;
  if (*q == '-' && is_digit(q[1])) {
    negative = true;
    ++q;
  }
  if (!is_digit(*q)) return false;
  long v = 0;
  while (is_digit(*q)) {
    // Once v reaches 100000000 further digits are consumed but not added, so v stays at or below
    // 999999999 and fits a 32-bit long.
    if (v < 100000000) v = v * 10 + (*q - '0');
    ++q;
  }
  p = q;
  *out = negative ? -v : v;
  return true;
}

// Below 1000 (or negative) in KB, else bytes.
long kb_or_bytes(long v) { return (v < 1000) ? v * 1024 : v; }

}  // namespace

void parse_memory_options_text(const char* value) {
  mem_options = MEM_OPTIONS_T{};
  // No extended-memory driver: no extended memory for overlays unless an e option says so.
  mem_options.ext_overlay_bytes = 0;
  const char* p = value ? value : "";
  while (*p) {
    char c = *p++;
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    long v = 0;
    switch (c) {
      case 'p':
        if (*p == '-') { mem_options.ems_overlay_pages = 0; ++p; }
        else if (*p == '+') { mem_options.ems_overlay_pages = 64; ++p; }
        else if (take_number(p, &v)) {
          long bytes = v < 1000 ? v * 1024 : v;
          // Rounded up to whole 16384-byte pages: p20 is 20480 bytes and gives 2.
          mem_options.ems_overlay_pages = int32_t(bytes <= 0 ? 0 : (bytes + 16383) / 16384);
        }
        break;
      case 's':
        if (*p == '1' || *p == '2') mem_options.beep_mode = uint8_t(*p++ - '0');
        break;
      case 'v':
        if (take_number(p, &v) && v > 0) mem_options.vm_kb = uint32_t(v <= 1000 ? v : v / 1024);
        break;
      case 'b':
        if (take_number(p, &v)) {
          // b5000 becomes 5120; b64 becomes 65536, above the maximum, so the value set before
          // stays.
          long size = (kb_or_bytes(v) + 1023) / 1024 * 1024;
          if (size >= long(VBLOCK_PAGE_MIN) && size <= long(VBLOCK_PAGE_MAX))
            mem_options.page_size = uint32_t(size);
        }
        break;
      case 'e':
        if (*p == '-') { mem_options.ext_overlay_bytes = 0; ++p; }
        else if (*p == '+') { mem_options.ext_overlay_bytes = 1048576; ++p; }
        else if (take_number(p, &v)) {
          // Cut to a signed 16-bit word before the unit is chosen, so e65537 counts as 1 and gives
          // 1024 bytes.
          int16_t w = int16_t(uint16_t(v & 0xFFFF));
          mem_options.ext_overlay_bytes = w < 1000 ? int32_t(w) * 1024 : w;
        }
        break;
      case '@':
        if (take_number(p, &v)) mem_options.ext_overlay_start = int32_t(kb_or_bytes(v));
        break;
      case 't':
        if (take_number(p, &v)) mem_options.check_period = uint16_t(v & 0xFFFF);
        break;
      default:
        break;
    }
  }
}

void parse_memory_options() { parse_memory_options_text(plat::get_env("QXMEM")); }

void memory_startup() {
  parse_memory_options();
  // These are copies: a later parse alone does not change the allocator's period or bell.
  heap_check_period = mem_options.check_period;
  mem_release_beep = mem_options.beep_mode >= 1;
}

}  // namespace qx
