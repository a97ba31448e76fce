// The interpreter's channel table: ten slots of a channel block and the report counters
// saved with it, the current input and output channels `infile` and `outfile`, and the
// current slot numbers. Slot 0 starts on "CON:" for input, slot 1 on "LST:" for output.
#pragma once
#include <cstdint>

#include "lib/seqdev.h"

namespace qx {

constexpr int CHANNEL_SLOTS = 10;

struct CHANNEL_SLOT_T {
  CHANNEL_T* channel = nullptr;  // null while the slot is empty
  int32_t line_count = 0;        // saved report line and page counts
  int32_t page_count = 0;
  int16_t page_length = 0;       // saved page length and page-end mode
  int16_t page_end_mode = 0;
};

extern CHANNEL_SLOT_T channel_slots[CHANNEL_SLOTS];
extern CHANNEL_T* infile;
extern CHANNEL_T* outfile;
extern int16_t current_input_slot;
extern int16_t current_output_slot;

// Every slot empty with counts 0 and the settings' page length and page-end mode (QXINI.CFG
// section 13 items 2 and 3); slot 0 = infile, slot 1 = outfile; current slots 0 and 1.
void reset_channel_slots();

// Opens infile on "CON:" (input) and outfile on "LST:" (output).
void open_standard_channels();

// The end of a program that does not keep its channels: channels 2 to 9 that are open are
// closed and their blocks freed; infile and outfile come back from slots 0 and 1, output slot
// 1, both closed and opened again on "CON:" and "LST:".
void close_program_channels();

}  // namespace qx
