// The string command group: one handler per command word 576 to 591 over valstr and altstr.
// Loading orders follow the commands: two-string commands keep their first-loaded operand in
// altstr while the other comes into valstr.
#include "runtime/strgrp.h"

#include <cstring>
#include <iterator>

#include "lib/chartab.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/runloop.h"
#include "runtime/uibind.h"

namespace qx {

int find_substring(const char* needle, size_t needle_length, const char* text,
                   size_t text_length) {
  if (needle_length == 0 || needle_length > text_length) return -1;
  for (size_t i = 0; i + needle_length <= text_length; ++i)
    if (std::memcmp(text + i, needle, needle_length) == 0) return int(i);
  return -1;
}

namespace {

// The parameters of the command being run (variables 12 and 13, negative read as 0).
int32_t param_p = 0, param_n = 0;

// The longest result: the maximum string length, within the accumulators' blocks.
size_t max_length() {
  size_t room = acc_string_size ? acc_string_size - 1 : 0;
  return max_string_length < room ? max_string_length : room;
}

// valstr = its first n bytes (n <= its length); the length follows.
void keep_valstr(size_t n) {
  valstr[n] = '\0';
  valstr_length = uint16_t(n);
}

void load_string(const uint8_t* descriptor) { load_operand_as(descriptor, VT_STRING); }

// valstr into altstr, with its length.
void valstr_to_altstr() {
  std::memcpy(altstr, valstr, size_t(valstr_length) + 1);
  altstr_length = valstr_length;
}

void store_string(const uint8_t* descriptor) { store_operand(descriptor, VT_STRING); }

void store_integer(const uint8_t* descriptor, int32_t value) {
  acc.integer = value;
  store_operand(descriptor, VT_INTEGER);
}

// 576: S1 padded with blanks or cut to exactly P characters (at most the maximum).
void cmd_pad() {
  load_string(cmdregs.op1);
  size_t p = size_t(param_p) < max_length() ? size_t(param_p) : max_length();
  for (size_t i = valstr_length; i < p; ++i) valstr[i] = ' ';
  keep_valstr(p);
  store_string(cmdregs.op2);
}

// 577: the first P characters when P < L1.
void cmd_left() {
  load_string(cmdregs.op1);
  if (size_t(param_p) < valstr_length) keep_valstr(size_t(param_p));
  store_string(cmdregs.op2);
}

// 578: the last min(N, L1) characters.
void cmd_right() {
  load_string(cmdregs.op1);
  size_t n = size_t(param_n) < valstr_length ? size_t(param_n) : valstr_length;
  std::memmove(valstr, valstr + valstr_length - n, n);
  keep_valstr(n);
  store_string(cmdregs.op2);
}

// 579: S1 followed by S2, S2 cut so that the result stays within the maximum.
void cmd_append() {
  load_string(cmdregs.op2);
  valstr_to_altstr();
  load_string(cmdregs.op1);
  size_t room = max_length() > valstr_length ? max_length() - valstr_length : 0;
  size_t n = altstr_length < room ? altstr_length : room;
  std::memcpy(valstr + valstr_length, altstr, n);
  keep_valstr(size_t(valstr_length) + n);
  store_string(cmdregs.op1);
}

// 580: the place of S1 in S2 into variables 12 and 13, indicator 126 when absent.
void cmd_search() {
  load_string(cmdregs.op1);
  valstr_to_altstr();
  load_string(cmdregs.op2);
  int at = find_substring(altstr, altstr_length, valstr, valstr_length);
  intvar[12] = at + 1;
  intvar[13] = at < 0 ? int32_t(valstr_length) + 1 : int32_t(valstr_length) - at;
  indicator[IND_FAILED] = at < 0 ? 1 : 0;
}

// 581: min(N, L1 - P + 1) characters from character P; empty when P is outside 1..L1.
void cmd_mid() {
  load_string(cmdregs.op1);
  size_t length = valstr_length;
  if (param_p < 1 || size_t(param_p) > length) {
    keep_valstr(0);
  } else {
    size_t rest = length - size_t(param_p) + 1;
    size_t n = size_t(param_n) < rest ? size_t(param_n) : rest;
    std::memmove(valstr, valstr + param_p - 1, n);
    keep_valstr(n);
  }
  store_string(cmdregs.op2);
}

void cmd_length() {
  load_string(cmdregs.op1);
  store_integer(cmdregs.op2, valstr_length);
}

// 583: the first character's code, 0..255.
void cmd_code() {
  load_string(cmdregs.op1);
  store_integer(cmdregs.op2, valstr_length ? static_cast<unsigned char>(valstr[0]) : 0);
}

// 584: a one-character string of the low byte, length 1 even for code 0.
void cmd_char() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  valstr[0] = char(acc.integer & 0xFF);
  valstr[1] = '\0';
  valstr_length = 1;
  store_string(cmdregs.op2);
}

void cmd_upper() {
  load_string(cmdregs.op1);
  for (size_t i = 0; i < valstr_length; ++i)
    valstr[i] = char(upper_case_table[static_cast<unsigned char>(valstr[i])]);
  store_string(cmdregs.op2);
}

// 586: the next word of the command-line buffer.
void cmd_next_word() {
  char word[COMMAND_LINE_SIZE];
  next_command_line_word(word, sizeof word);
  set_valstr_text(word);
  store_string(cmdregs.op1);
}

// 587: trailing, then leading blanks removed.
void cmd_trim() {
  load_string(cmdregs.op1);
  size_t end = valstr_length;
  while (end > 0 && is_blank_char(static_cast<unsigned char>(valstr[end - 1]))) --end;
  size_t start = 0;
  while (start < end && is_blank_char(static_cast<unsigned char>(valstr[start]))) ++start;
  std::memmove(valstr, valstr + start, end - start);
  keep_valstr(end - start);
  store_string(cmdregs.op2);
}

// 588: S2 inserted into S1 before character P (0: in front, past the end: behind).
void cmd_insert() {
  load_string(cmdregs.op2);
  valstr_to_altstr();
  load_string(cmdregs.op1);
  size_t l2 = altstr_length;
  if (size_t(valstr_length) + l2 > max_length()) keep_valstr(max_length() - l2);
  size_t l1 = valstr_length;
  size_t at = param_p == 0 ? 0 : size_t(param_p) > l1 ? l1 : size_t(param_p) - 1;
  std::memmove(valstr + at + l2, valstr + at, l1 - at);
  std::memcpy(valstr + at, altstr, l2);
  keep_valstr(l1 + l2);
  store_string(cmdregs.op1);
}

// 589: the first S2 removed from S1; its place + 1 (0 when absent) into variable 12.
void cmd_remove() {
  load_string(cmdregs.op2);
  valstr_to_altstr();
  load_string(cmdregs.op1);
  int at = find_substring(altstr, altstr_length, valstr, valstr_length);
  if (at >= 0) {
    size_t from = size_t(at) + altstr_length;
    std::memmove(valstr + at, valstr + from, valstr_length - from);
    keep_valstr(valstr_length - altstr_length);
  }
  store_string(cmdregs.op1);
  intvar[12] = at + 1;
  indicator[IND_FAILED] = at < 0 ? 1 : 0;
}

[[noreturn]] void accumulator_check_failed(int line, const char* pointer) {
  char check[80];
  internal_check_text(check, sizeof check, "strgrp", line, pointer);
  internal_error(check);
}

// 590: both accumulators made again for a maximum of 256..32767; their contents are lost.
// Channels opened afterwards read lines of that length.
void cmd_set_maximum() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  int32_t n = acc.integer;
  if (n < 256) return set_error(4126);
  if (n > 32767) return set_error(4125);
  mem_free(&valstr);
  mem_free(&altstr);
  max_string_length = uint16_t(n);
  acc_string_size = uint32_t(n) + 1;
  if (!mem_alloc(&valstr, acc_string_size)) accumulator_check_failed(454, "valstr");
  if (!mem_alloc(&altstr, acc_string_size)) accumulator_check_failed(457, "altstr");
  valstr[0] = altstr[0] = '\0';
  valstr_length = altstr_length = 0;
  channel_default_width = max_string_length;
  refresh_accumulator_hooks();  // the object system writes results into the new valstr
}

void cmd_get_maximum() { store_integer(cmdregs.op1, max_string_length); }

using STRING_HANDLER = void (*)();

const STRING_HANDLER string_commands[] = {
    cmd_pad,          // 576 pad or cut S1 to P          -> operand 2
    cmd_left,         // 577 first P characters           -> operand 2
    cmd_right,        // 578 last N characters            -> operand 2
    cmd_append,       // 579 S1 + S2                      -> operand 1
    cmd_search,       // 580 S1 in S2: variables 12, 13, indicator 126
    cmd_mid,          // 581 N characters from P          -> operand 2
    cmd_length,       // 582 length                       -> operand 2
    cmd_code,         // 583 first character's code       -> operand 2
    cmd_char,         // 584 character of a code          -> operand 2
    cmd_upper,        // 585 upper case                   -> operand 2
    cmd_next_word,    // 586 next command-line word       -> operand 1
    cmd_trim,         // 587 blanks trimmed               -> operand 2
    cmd_insert,       // 588 S2 into S1 at P              -> operand 1
    cmd_remove,       // 589 S2 out of S1: variable 12    -> operand 1
    cmd_set_maximum,  // 590 maximum string length
    cmd_get_maximum,  // 591 maximum string length        -> operand 1
};

}  // namespace

void exec_string_command() {
  size_t i = size_t(cmdregs.command) - 576;
  if (i >= std::size(string_commands)) return;
  param_p = intvar[12] < 0 ? 0 : intvar[12];
  param_n = intvar[13] < 0 ? 0 : intvar[13];
  string_commands[i]();
}

}  // namespace qx
