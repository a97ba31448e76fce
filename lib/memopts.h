// The memory options of QXMEM: the sizes of the virtual block store, the heap-check period,
// the bell on page releases, and the overlay settings for expanded and extended memory (which
// are parsed and kept, while expanded and extended memory report "not present").
#pragma once
#include <cstdint>

namespace qx {

struct MEM_OPTIONS_T {
  int32_t ems_overlay_pages = 64;     // p
  uint8_t beep_mode = 0;              // s: 1 bell on buffer releases, 2 also on evictions
  uint32_t vm_kb = 64;                // v
  uint32_t page_size = 4096;          // b
  int32_t ext_overlay_bytes = 1048576;  // e
  int32_t ext_overlay_start = 0;      // @
  uint16_t check_period = 0;          // t
};

extern MEM_OPTIONS_T mem_options;

constexpr uint32_t VBLOCK_PAGE_MIN = 1024;
constexpr uint32_t VBLOCK_PAGE_MAX = 64512;

// Parses a QXMEM value into mem_options (from its defaults). A page size is rounded up to a
// whole KB; one outside 1024..64512 bytes is refused (the default stays).
void parse_memory_options_text(const char* value);

// parse_memory_options_text of the environment's QXMEM.
void parse_memory_options();

// The first step of QXRUN's main: the options parsed, the heap-check period and the bell of
// the checked allocation set. No overlay run time caches in expanded or extended memory here.
void memory_startup();

// Expanded (EMS) and extended (XMS) memory: not present.
int ems_present();
int xms_present();

}  // namespace qx
