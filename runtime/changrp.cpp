// The channel command group: one handler per command word 256 to 268 over infile, outfile
// and the ten channel slots.
#include "runtime/changrp.h"

#include <climits>
#include <cstring>
#include <iterator>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/rdini.h"
#include "lib/seqdev.h"
#include "runtime/chantab.h"
#include "runtime/fieldrd.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/runloop.h"

namespace qx {

int operand_present(const uint8_t* descriptor) { return (descriptor[2] & 0x0F) != SC_NONE; }

void load_channel_name(const char* fallback) {
  if (operand_present(cmdregs.op1)) {
    load_operand_as(cmdregs.op1, VT_STRING);
    cut_valstr_255();
  } else {
    char word[COMMAND_LINE_SIZE];
    next_command_line_word(word, sizeof word);
    set_valstr_text(word);
  }
  if (std::strcmp(valstr, " ") <= 0) set_valstr_text(fallback);
}

namespace {

// The longest string a read may give: the maximum string length, within valstr's block.
size_t string_room() {
  size_t room = acc_string_size ? acc_string_size - 1 : 0;
  return max_string_length < room ? max_string_length : room;
}

void count_line() { intvar[IV_LINE_COUNT] = int32_t(uint32_t(intvar[IV_LINE_COUNT]) + 1u); }

void write_line_end(CHANNEL_T* ch) {
  channel_device(ch)->ops.line_end(ch);
  channel_last_status = ch->status;
}

int32_t operand_integer(const uint8_t* descriptor) {
  load_operand_as(descriptor, VT_INTEGER);
  return acc.integer;
}

// 256: input from the named device ("CON:" for none).
void cmd_direct_input() {
  close_channel(infile);
  load_channel_name("CON:");
  open_channel(infile, valstr, CHANNEL_INPUT);
  indicator[IND_END_OF_INPUT] = 0;
}

// 257: output to the named device ("LST:" for none) in mode 1 or operand 2's.
void cmd_direct_output() {
  int mode = operand_present(cmdregs.op2) ? operand_integer(cmdregs.op2) : CHANNEL_OUTPUT;
  close_channel(outfile);
  intvar[IV_LINE_COUNT] = 0;
  load_channel_name("LST:");
  open_channel(outfile, valstr, mode);
  indicator[IND_END_OF_INPUT] = channel_last_status;
}

void cmd_close_input() {
  close_channel(infile);
  open_channel(infile, "CON:", CHANNEL_INPUT);
}

void cmd_close_output() {
  close_channel(outfile);
  open_channel(outfile, "LST:", CHANNEL_OUTPUT);
}

// 260: one line, empty once the input or the line (indicator 121) has ended.
void cmd_read_line() {
  channel_last_status = infile->status;
  if (channel_last_status || indicator[IND_END_OF_INPUT]) {
    set_valstr("", 0);
  } else {
    size_t n = channel_read_line(infile, valstr, string_room() + 1);
    valstr_length = uint16_t(n);
  }
  indicator[IND_END_OF_INPUT] = channel_last_status;
  store_operand(cmdregs.op1, VT_STRING);
}

void cmd_write_line() {
  load_operand_as(cmdregs.op1, VT_STRING);
  if (valstr_length) channel_write_string(outfile, valstr);
  write_line_end(outfile);
  count_line();
}

void cmd_write() {
  load_operand_as(cmdregs.op1, VT_STRING);
  if (valstr_length) channel_write_string(outfile, valstr);
}

void cmd_line_end() {
  count_line();
  write_line_end(outfile);
}

// 264: one comma-separated field.
void cmd_read_field() {
  uint8_t at_end = indicator[IND_END_OF_INPUT];
  size_t n = read_field(infile, &at_end, valstr, string_room());
  valstr_length = uint16_t(n);
  indicator[IND_END_OF_INPUT] = at_end;
  store_operand(cmdregs.op1, VT_STRING);
}

// 265: a block of operand 2's count of characters.
void cmd_read_block() {
  int32_t count = operand_integer(cmdregs.op2);
  size_t n = read_block_chars(infile, count, valstr, string_room());
  valstr_length = uint16_t(n);
  store_operand(cmdregs.op1, VT_STRING);
}

// Error 44 for a slot outside 0..9.
CHANNEL_SLOT_T* slot_at(int32_t s) {
  if (s >= 0 && s < CHANNEL_SLOTS) return &channel_slots[s];
  set_error(44);
  return nullptr;
}

void save_counters(CHANNEL_SLOT_T* slot) {
  slot->line_count = intvar[IV_LINE_COUNT];
  slot->page_count = intvar[IV_PAGE_NUMBER];
  slot->page_length = int16_t(intvar[IV_PAGE_LENGTH]);
  slot->page_end_mode = int16_t(intvar[IV_PAGE_END_MODE]);
}

void load_counters(const CHANNEL_SLOT_T* slot) {
  intvar[IV_LINE_COUNT] = slot->line_count;
  intvar[IV_PAGE_NUMBER] = slot->page_count;
  intvar[IV_PAGE_LENGTH] = slot->page_length;
  intvar[IV_PAGE_END_MODE] = slot->page_end_mode;
}

// 266: output (1) or input (0) to slot 0..9; an empty slot gets a channel on "CON:".
void cmd_select_slot() {
  int32_t d = operand_integer(cmdregs.op1);
  int32_t s = operand_integer(cmdregs.op2);
  if ((d != 0 && d != 1) || s < 0 || s >= CHANNEL_SLOTS) return set_error(44);
  CHANNEL_SLOT_T& slot = channel_slots[s];
  if (!slot.channel) {
    if (!mem_alloc(&slot.channel, sizeof(CHANNEL_T))) return;
    channel_reset(slot.channel);
    open_channel(slot.channel, "CON:", CHANNEL_INPUT);
    slot.line_count = slot.page_count = 0;
    slot.page_length = ini_channel_defaults[0];
    slot.page_end_mode = ini_channel_defaults[1];
  }
  if (d == 1) {
    save_counters(&channel_slots[current_output_slot]);
    outfile = slot.channel;
    current_output_slot = int16_t(s);
    load_counters(&slot);
  } else {
    set_channel_eof_flag(infile, indicator[IND_END_OF_INPUT]);
    infile = slot.channel;
    current_input_slot = int16_t(s);
    indicator[IND_END_OF_INPUT] = (infile->status || channel_eof_flag(infile)) ? 1 : 0;
    channel_last_status = infile->status;
  }
}

// 267: the slot's channel position (0 without a channel) into operand 2.
void cmd_position() {
  CHANNEL_SLOT_T* slot = slot_at(operand_integer(cmdregs.op1));
  if (!slot) return;
  int64_t at = slot->channel ? channel_tell(slot->channel) : 0;
  acc.integer = at > INT32_MAX ? INT32_MAX : at < INT32_MIN ? INT32_MIN : int32_t(at);
  store_operand(cmdregs.op2, VT_INTEGER);
}

// 268: the slot's channel to operand 2's position (-1 the end).
void cmd_seek() {
  CHANNEL_SLOT_T* slot = slot_at(operand_integer(cmdregs.op1));
  if (!slot) return;
  int32_t at = operand_integer(cmdregs.op2);
  if (slot->channel) channel_seek(slot->channel, at);
}

using CHANNEL_HANDLER = void (*)();

const CHANNEL_HANDLER channel_commands[] = {
    cmd_direct_input,   // 256 input from a device (name)
    cmd_direct_output,  // 257 output to a device (name, mode)
    cmd_close_input,    // 258 input back to "CON:"
    cmd_close_output,   // 259 output back to "LST:"
    cmd_read_line,      // 260 read a line (target)
    cmd_write_line,     // 261 write a text and a line end (text)
    cmd_write,          // 262 write a text (text)
    cmd_line_end,       // 263 write a line end
    cmd_read_field,     // 264 read a comma-separated field (target)
    cmd_read_block,     // 265 read a block (target, count)
    cmd_select_slot,    // 266 select a channel slot (direction, slot)
    cmd_position,       // 267 position of a slot's channel (slot, target)
    cmd_seek,           // 268 seek a slot's channel (slot, position)
};

}  // namespace

void exec_channel_command() {
  size_t i = size_t(cmdregs.command) - 256;
  if (i >= std::size(channel_commands)) return;
  channel_commands[i]();
  indicator[IND_CHANNEL_STATUS] = channel_last_status;
}

}  // namespace qx
