// The channel table's slots and the opening and closing of a program's channels.
#include "runtime/chantab.h"

#include "lib/memalloc.h"
#include "lib/rdini.h"

namespace qx {

// Keeps ten channel slots beside the pointers infile and outfile. A reset copies those two
// pointers into slots 0 and 1, so they must be set before it runs. Closing a program's channels
// reads them back from there.
CHANNEL_SLOT_T channel_slots[CHANNEL_SLOTS];
CHANNEL_T* infile = nullptr;
CHANNEL_T* outfile = nullptr;
int16_t current_input_slot = 0;
int16_t current_output_slot = 1;

void reset_channel_slots() {
  for (CHANNEL_SLOT_T& slot : channel_slots) {
    slot = CHANNEL_SLOT_T{};
    slot.page_length = ini_channel_defaults[0];
    slot.page_end_mode = ini_channel_defaults[1];
  }
  channel_slots[0].channel = infile;
  channel_slots[1].channel = outfile;
  current_input_slot = 0;
  current_output_slot = 1;
}

void open_standard_channels() {
  if (infile) open_channel(infile, "CON:", CHANNEL_INPUT);
  if (outfile) open_channel(outfile, "LST:", CHANNEL_OUTPUT);
}

void close_program_channels() {
  for (int i = 2; i < CHANNEL_SLOTS; ++i) {
    CHANNEL_T*& ch = channel_slots[i].channel;
    if (!ch) continue;
    close_channel(ch);
    mem_free(&ch);
  }
  // infile or outfile may still point at a block freed in the loop, so both are taken again from
  // slots 0 and 1 before they are used.
  infile = channel_slots[0].channel;
  outfile = channel_slots[1].channel;
  current_output_slot = 1;
  if (infile) close_channel(infile);
  if (outfile) close_channel(outfile);
  open_standard_channels();
}

}  // namespace qx
