// The operating-system command group: one handler per command word 704 to 725. The DOS call
// has no DOS behind it: the version and the key check are answered here, any other function
// is an invalid one.
#include "runtime/sysgrp.h"

#include <climits>
#include <cstring>
#include <iterator>

#include "lib/chartab.h"
#include "lib/dates.h"
#include "lib/getqx.h"
#include "lib/heap.h"
#include "lib/heapchk.h"
#include "lib/keyboard.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "platform/clock.h"
#include "platform/envtab.h"
#include "platform/files.h"
#include "platform/plat.h"
#include "runtime/chantab.h"
#include "runtime/dosfiles.h"
#include "lib/filepool.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/shellrun.h"

namespace qx {

std::string load_trimmed_text(const uint8_t* descriptor) {
  load_operand_as(descriptor, VT_STRING);
  size_t n = valstr_length < 255 ? valstr_length : 255;
  while (n > 0 && is_blank_char(static_cast<unsigned char>(valstr[n - 1]))) --n;
  return std::string(valstr, n);
}

void load_trimmed_pair() {
  std::string program = load_trimmed_text(cmdregs.op1);
  std::memcpy(altstr, program.c_str(), program.size() + 1);
  altstr_length = uint16_t(program.size());
  std::string arguments = load_trimmed_text(cmdregs.op2);
  set_valstr(arguments.data(), arguments.size());
}

namespace {

int32_t clamp_to_int(uint64_t v) { return v > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(v); }

void store_integer(const uint8_t* descriptor, int32_t value) {
  acc.integer = value;
  store_operand(descriptor, VT_INTEGER);
}

// Where a bottom-row cursor goes after a listing or a copy.
void cursor_to_bottom_row() { screen_goto(screen.last_row, 0); }

void cmd_hand_over() { hand_over(); }

// 705: erase the matches of a name in the first data-path directory.
void cmd_erase() {
  std::string name = load_trimmed_text(cmdregs.op1);
  if (name.empty()) return;
  file_pool_close_all(0);
  intvar[12] = erase_files(prefix_data_path(name));
}

// 706: rename; only the old name goes to the data path.
void cmd_rename() {
  load_trimmed_pair();
  std::string old_name = altstr, new_name = valstr;
  if (old_name.empty() || new_name.empty()) return;
  file_pool_close_all(0);
  intvar[12] = rename_files(prefix_data_path(old_name), new_name);
}

void cmd_nothing() {}

// 708: the directory listing at the cursor; no page is current afterwards.
void cmd_directory() {
  display.current_page = 0;
  intvar[9] = 0;
  std::string path = prefix_data_path(load_trimmed_text(cmdregs.op1));
  intvar[12] = list_directory(path);
  cursor_to_bottom_row();
}

// 709: copy; without a current page the cursor goes to the bottom row.
void cmd_copy() {
  load_trimmed_pair();
  std::string source = altstr, destination = valstr;
  if (!source.empty() && !destination.empty()) {
    file_pool_close_all(0);
    intvar[12] = copy_files(prefix_data_path(source), prefix_data_path(destination));
  }
  if (display.current_page == 0) cursor_to_bottom_row();
}

void cmd_output_to_printer() {
  close_channel(outfile);
  open_channel(outfile, "LST:", CHANNEL_OUTPUT);
}

void cmd_end_all_programs() {
  intvar[IV_EXIT_VALUE] = -1;
  interp.stop = 1;
  if (interp.nesting_depth == 0) interp.chain_options = 0;
}

// 712: the DOS call. Function 30h gives version 5.0, 0Bh whether a key waits (AL FFh or 0);
// any other function is invalid (AX = 1). The address is loaded but never followed.
void cmd_dos_call() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  int function = acc.integer & 0xFF;
  load_operand_as(cmdregs.op2, VT_INTEGER);
  switch (function) {
    case 0x30: intvar[12] = 0x0005; break;
    case 0x0B: intvar[12] = kbd_key_check() ? 0x0BFF : 0x0B00; break;
    default: intvar[12] = 1; break;
  }
}

void cmd_date_time() {
  int32_t hour = 0, minute = 0, second = 0;
  today(acc.number, &hour, &minute, &second, nullptr);
  store_operand(cmdregs.op1, VT_DATE);
  intvar[13] = hour;
  intvar[12] = minute;
  intvar[37] = second;
}

void cmd_free_memory() {
  intvar[IV_FREE_MEMORY] = clamp_to_int(mem_available());
  store_integer(cmdregs.op1, intvar[IV_FREE_MEMORY]);
}

void cmd_run_and_return() { run_and_return(); }

void cmd_pause() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  if (acc.integer > 0) plat::clock_ops().sleep_ms(int64_t(acc.integer) * 1000);
}

void cmd_environment() {
  std::string name = load_trimmed_text(cmdregs.op1);
  for (char& c : name) c = char(to_upper_char(static_cast<unsigned char>(c)));
  const char* value = plat::get_env(name.c_str());
  set_valstr_text(value ? value : "");
  store_operand(cmdregs.op2, VT_STRING);
}

void cmd_data_path() {
  load_operand_as(cmdregs.op1, VT_STRING);
  build_search_path(valstr);
}

void cmd_current_directory() {
  std::string path;
  if (plat::current_directory(&path) != 0) path.clear();
  set_valstr(path.data(), path.size());
  store_operand(cmdregs.op1, VT_STRING);
}

void cmd_heap_statistics() {
  const HEAP_STATS_T& s = the_heap.stats;
  intvar[92] = clamp_to_int(s.used_blocks);
  intvar[93] = clamp_to_int(s.free_fragments);
  intvar[94] = clamp_to_int(s.used_bytes);
  intvar[95] = clamp_to_int(s.free_bytes);
  intvar[96] = clamp_to_int(s.alloc_calls);
}

void cmd_heap_check() {
  heap_check();
  load_operand_as(cmdregs.op1, VT_INTEGER);
  if (acc.integer != 0) heap_check_period = uint16_t(acc.integer);
}

void cmd_heap_report() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  heap_report(acc.integer);
}

// 725: the drive's QXDRIVE_X directory, or the current one; a drive with no directory gives 0.
void cmd_free_space() {
  load_operand_as(cmdregs.op2, VT_STRING);
  unsigned char d = valstr_length ? to_upper_char(static_cast<unsigned char>(valstr[0])) : 0;
  std::string place;
  bool valid = true;
  if (d >= 'A') {
    valid = d <= 'Z';
    place = std::string(1, char(d)) + ":";
  }
  int64_t bytes = 0;
  if (!valid || plat::file_ops().free_space(place.c_str(), &bytes) != 0) bytes = 0;
  store_integer(cmdregs.op1, clamp_to_int(uint64_t(bytes < 0 ? 0 : bytes)));
}

using SYSTEM_HANDLER = void (*)();

const SYSTEM_HANDLER system_commands[] = {
    cmd_hand_over,            // 704 hand over to a program (program, arguments)
    cmd_erase,                // 705 erase (name)
    cmd_rename,               // 706 rename (old, new)
    cmd_nothing,              // 707
    cmd_directory,            // 708 directory listing (path)
    cmd_copy,                 // 709 copy (source, destination)
    cmd_output_to_printer,    // 710 output to "LST:"
    cmd_end_all_programs,     // 711 end all programs
    cmd_dos_call,             // 712 DOS call (function, address): variable 12
    cmd_date_time,            // 713 today into operand 1; 13, 12, 37 hour, minute, second
    cmd_free_memory,          // 714 free memory: variable 18 and operand 1
    cmd_hand_over,            // 715 hand over to a program (program, arguments)
    cmd_run_and_return,       // 716 run a program and come back (program, arguments)
    cmd_run_and_return,       // 717 the same
    cmd_pause,                // 718 pause (seconds)
    cmd_environment,          // 719 environment variable (name) into operand 2
    cmd_data_path,            // 720 data search path (";"-separated directories)
    cmd_current_directory,    // 721 current directory into operand 1
    cmd_heap_statistics,      // 722 heap statistics into variables 92 to 96
    cmd_heap_check,           // 723 heap check (period)
    cmd_heap_report,          // 724 heap report (level)
    cmd_free_space,           // 725 free disk space (target, drive)
};

}  // namespace

void exec_system_command() {
  size_t i = size_t(cmdregs.command) - 704;
  if (i >= std::size(system_commands)) return;
  if (cmdregs.command == 704 && interp.nesting_depth > 0) {
    interp.stop = 1;
    run_and_return();
    return;
  }
  system_commands[i]();
}

}  // namespace qx
