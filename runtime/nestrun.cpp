// Nested program runs in their fourteen steps: the state record, the order in which the
// program's blocks go onto the byte stack and come back, the parent's blocks allocated again
// in an order that fits, and the user-interface state kept around the child.
#include "runtime/nestrun.h"

#include <cstring>

#include "lib/bytestk.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/memalloc.h"
#include "lib/ptrreg.h"
#include "lib/rdinicri.h"
#include "lib/screen.h"
#include "lib/textwin.h"
#include "lib/vblock.h"
#include "runtime/allocset.h"
#include "runtime/chantab.h"
#include "runtime/entry.h"
#include "runtime/expr.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/loadcode.h"
#include "runtime/methcall.h"
#include "runtime/rthooks.h"
#include "runtime/runloop.h"
#include "runtime/winfmt.h"

namespace qx {

WRAP_WINDOW_T* wrap_list_head = nullptr;
WRAP_WINDOW_T* wrap_list_tail = nullptr;
TEXT_WINDOW_T* nested_run_window = nullptr;

namespace {

// The running program's state that a nested run pushes onto the byte stack with its blocks.
struct NESTED_RUN_STATE_T {
  // The database files, and the selected one.
  FCB_T* files[MAX_FILES + 1];
  int cfile_number;
  // The blocks that stay in memory, and what the blocks on the stack need to come back.
  uint8_t* page_table;
  int32_t page_count, window_count;
  uint32_t data_size, arglist_size, image_size;
  uint8_t arglist_separate;
  VARRAY_T* code;
  void* report_break[REPORT_BREAK_BUFFERS];
  char pads[8];
  char name[PROGRAM_NAME_SIZE];
  uint8_t file_open, loading_default;
  POOLED_FILE_T* loaded_code_file;
  // The channels (when they are not kept).
  CHANNEL_SLOT_T channels[CHANNEL_SLOTS];
  CHANNEL_T* infile;
  CHANNEL_T* outfile;
  int16_t input_slot, output_slot;
  // The screen, the display registers, the command registers and the run switches.
  int attribute, normal_attribute;
  DISPLAY_STATE_T display;
  WINDOW_REGS_T window;
  PAGE_REGS_T page;
  WINDOW_FORMAT_T format;
  COMMAND_REGS_T commands;
  INTERP_T interp;
  ENTRY_STATE_T entry;
  int32_t intvar[INT_VARIABLES];
  uint8_t indicator[INDICATORS];
  char command_line[COMMAND_LINE_SIZE];
  // Other command groups' lists.
  void* constraint_current;
  void* constraint_list;
  WRAP_WINDOW_T* wrap_head;
  WRAP_WINDOW_T* wrap_tail;
  // The user-interface state saved before the child.
  void* ui_state;
};

// The user-interface state kept while the object system keeps none of its own: the text
// window current at the save (command 331 raises the child's windows to just above it).
struct TEXT_WINDOW_STATE_T {
  TEXT_WINDOW_T* current;
  TEXT_WINDOW_T* outer_nested_window;
  uint16_t global_flags;
  int hold_count;
};

void* save_text_window_state() {
  TEXT_WINDOW_STATE_T* s = nullptr;
  if (!mem_alloc(&s, sizeof *s)) return nullptr;
  s->current = current_text_window();
  s->outer_nested_window = nested_run_window;
  s->global_flags = textwin.global_flags;
  s->hold_count = textwin.hold_count;
  nested_run_window = s->current;
  return s;
}

void restore_text_window_state(void* record) {
  TEXT_WINDOW_STATE_T* s = static_cast<TEXT_WINDOW_STATE_T*>(record);
  textwin.global_flags = s->global_flags;
  textwin.hold_count = s->hold_count;
  nested_run_window = s->outer_nested_window;
  if (window_driver_active()) select_text_window(s->current);
  mem_free(&s);
}

void* save_ui() {
  return runtime_hooks.save_ui_state ? runtime_hooks.save_ui_state() : save_text_window_state();
}

void restore_ui(void* record) {
  if (runtime_hooks.restore_ui_state) runtime_hooks.restore_ui_state(record);
  else restore_text_window_state(record);
}

// The parent's current code page is unlocked while the child runs: every level would hold a
// locked page, and the store allows three. The next fetch makes a page current again.
void release_code_page(VARRAY_T* a) {
  if (!a || a->current_page < 0) return;
  if (a->flags & VA_LOCK_CURRENT) vblock_unlock_page(a, uint32_t(a->current_page));
  a->current_page = a->first_current = a->last_current = -1;
  a->current_buffer = nullptr;
}

// A push that fails leaves the program's blocks half on the stack: nothing can run on.
void push_or_stop(bool pushed) {
  if (!pushed) fatal_exit();
}

void pop_into(void* block, uint32_t size) {
  uint32_t n = 0;
  byte_stack_pop(&n, sizeof n);
  if (n != size) fatal_exit();
  byte_stack_pop(block, size);
}

// Steps 5 and 6: the state recorded, the child's lists emptied, the blocks pushed.
void save_program(NESTED_RUN_STATE_T* st, int mode) {
  std::memcpy(st->files, file_table, sizeof st->files);
  st->cfile_number = cfile_number;
  st->page_table = prog.page_table;
  st->page_count = prog.page_count;
  st->window_count = prog.window_count;
  st->data_size = prog.data_size;
  st->arglist_size = prog.arglist_size;
  st->arglist_separate = prog.arglist && prog.arglist != prog.data;
  st->image_size = prog.image_size;
  st->code = prog.code;
  release_code_page(prog.code);
  std::memcpy(st->report_break, prog.report_break, sizeof st->report_break);
  std::memcpy(st->pads, prog.pads, sizeof st->pads);
  std::memcpy(st->name, prog.name, sizeof st->name);
  st->file_open = prog.file_open;
  st->loading_default = prog.loading_default;
  st->loaded_code_file = loaded_code_file;
  st->attribute = screen.attribute;
  st->normal_attribute = screen.clear_attribute;
  st->display = display;
  st->window = winreg;
  st->page = pagereg;
  st->format = winfmt;
  st->commands = cmdregs;
  st->interp = interp;
  st->entry = entry_state;
  std::memcpy(st->intvar, intvar, sizeof st->intvar);
  std::memcpy(st->indicator, indicator, sizeof st->indicator);
  std::memcpy(st->command_line, command_line, sizeof st->command_line);
  if (runtime_hooks.take_constraint_sets)
    runtime_hooks.take_constraint_sets(&st->constraint_current, &st->constraint_list);
  st->wrap_head = wrap_list_head;
  st->wrap_tail = wrap_list_tail;
  wrap_list_head = wrap_list_tail = nullptr;
  interp.chain_options = uint16_t(mode);
  if ((mode & CHAIN_KEEP_FILES) == 0) file_table_clear();
  loaded_code_file = nullptr;
  for (void*& b : prog.report_break) b = nullptr;

  push_or_stop(byte_stack_push(prog.header, PROGRAM_HEADER_SIZE));
  push_or_stop(byte_stack_push_block(reinterpret_cast<void**>(&prog.window_table),
                                     size_t(st->window_count + 1) * WINDOW_RECORD_SIZE));
  push_or_stop(byte_stack_push_block(reinterpret_cast<void**>(&prog.image), st->image_size));
  if (st->arglist_separate)
    push_or_stop(byte_stack_push_block(reinterpret_cast<void**>(&prog.arglist), st->arglist_size + 1));
  push_or_stop(byte_stack_push_block(reinterpret_cast<void**>(&prog.data), st->data_size + 1));
  prog.arglist = nullptr;
  prog.page_table = nullptr;
  prog.code = nullptr;
  void* record = st;
  push_or_stop(byte_stack_push_block(&record, sizeof *st));
}

// Step 10: the files by the mode. A child that kept files the parent's table does not list
// has them closed before that table comes back, so that none stays open unreachable.
void restore_files(const NESTED_RUN_STATE_T* st, int mode) {
  const bool own_table = (mode & CHAIN_KEEP_FILES) == 0;
  if ((mode & 2) || own_table)
    for (int n = 1; n <= MAX_FILES; ++n)
      if (file_table[n] && !st->files[n]) db_close(n);
  if (own_table) std::memcpy(file_table, st->files, sizeof file_table);
  if (!st->cfile_number || !set_current_file(st->cfile_number)) {
    cfile = nullptr;
    cfile_number = 0;
  }
}

// Step 11: the child's channels closed and freed, the parent's back.
void restore_channels(const NESTED_RUN_STATE_T* st) {
  for (CHANNEL_SLOT_T& slot : channel_slots) {
    if (!slot.channel) continue;
    close_channel(slot.channel);
    mem_free(&slot.channel);
  }
  std::memcpy(static_cast<void*>(channel_slots), st->channels, sizeof channel_slots);
  infile = st->infile;
  outfile = st->outfile;
  current_input_slot = st->input_slot;
  current_output_slot = st->output_slot;
}

// Step 12: the parent's blocks again, by size, else in any order that fits (none: the fatal
// stop). Returns the state record, which may have moved down in the heap.
NESTED_RUN_STATE_T* allocate_parent_blocks(NESTED_RUN_STATE_T* st, ALLOCATION_SET_T* set) {
  add_allocation(set, reinterpret_cast<void**>(&prog.data), st->data_size + 1);
  add_allocation(set, reinterpret_cast<void**>(&prog.window_table),
                 uint32_t(st->window_count + 1) * WINDOW_RECORD_SIZE);
  add_allocation(set, reinterpret_cast<void**>(&prog.image), st->image_size);
  if (st->arglist_separate)
    add_allocation(set, reinterpret_cast<void**>(&prog.arglist), st->arglist_size + 1);
  if (allocate_in_some_order(set)) return st;
  if (error_number() == 10) clear_error();
  free_allocations(set);
  st = static_cast<NESTED_RUN_STATE_T*>(heap_move_block_down(st));
  if (!find_allocation_order(set)) fatal_exit();
  if (error_number() == 10) clear_error();
  return st;
}

// Steps 13 and 14: the blocks popped in the order opposite to the pushes, and the state.
void restore_program(NESTED_RUN_STATE_T* st) {
  pop_into(prog.data, st->data_size + 1);
  if (st->arglist_separate) pop_into(prog.arglist, st->arglist_size + 1);
  else prog.arglist = prog.data;
  pop_into(prog.image, st->image_size);
  pop_into(prog.window_table, uint32_t(st->window_count + 1) * WINDOW_RECORD_SIZE);
  byte_stack_pop(prog.header, PROGRAM_HEADER_SIZE);
  std::memcpy(command_line, st->command_line, sizeof command_line);
  std::memcpy(intvar, st->intvar, sizeof intvar);
  std::memcpy(indicator, st->indicator, sizeof indicator);
  switch_window_driver(0, get_le32s(prog.header + PH_REVISION) >= 30 ? 1 : 0);

  prog.page_table = st->page_table;
  prog.page_count = st->page_count;
  prog.window_count = st->window_count;
  prog.data_size = st->data_size;
  prog.arglist_size = st->arglist_size;
  prog.image_size = st->image_size;
  prog.code = st->code;
  std::memcpy(prog.report_break, st->report_break, sizeof prog.report_break);
  std::memcpy(prog.pads, st->pads, sizeof prog.pads);
  std::memcpy(prog.name, st->name, sizeof prog.name);
  prog.file_open = st->file_open;
  prog.loading_default = st->loading_default;
  prog.symbols_opened = 0;  // the symbol lookup now holds the child's index
  loaded_code_file = st->loaded_code_file;
  if (wrap_list_head && runtime_hooks.free_wrap_windows) runtime_hooks.free_wrap_windows(wrap_list_head);
  if (runtime_hooks.give_constraint_sets)
    runtime_hooks.give_constraint_sets(st->constraint_current, st->constraint_list);
  wrap_list_head = st->wrap_head;
  wrap_list_tail = st->wrap_tail;
  display = st->display;
  winreg = st->window;
  pagereg = st->page;
  winfmt = st->format;
  entry_state = st->entry;
  const uint16_t depth = interp.nesting_depth;
  interp = st->interp;
  interp.nesting_depth = depth;
  interp.stop = 0;
  cmdregs = st->commands;
  cmdregs.record = nullptr;
  err_state.current_line = int16_t(cmdregs.current);
  screen.clear_attribute = st->normal_attribute;
  if (screen.attribute != st->attribute) screen_set_attribute(st->attribute);
}

}  // namespace

void run_subprogram(const char* program, int mode) {
  // 1
  if (lock_all_count != 0) {
    set_error(24);
    return;
  }
  check_nested_call_stack();

  // 2 and 3: everything the run needs is taken first; a failure gives it back, nothing runs.
  void* ui = save_ui();
  if (!ui) return;
  NESTED_RUN_STATE_T* st = nullptr;
  POOLED_FILE_T* program_file = nullptr;
  ALLOCATION_SET_T set;
  CHANNEL_T* child_in = nullptr;
  CHANNEL_T* child_out = nullptr;
  const bool keep_channels = (mode & CHAIN_KEEP_CHANNELS) != 0;
  bool taken = mem_alloc(&st, sizeof *st) && mem_alloc(&program_file, sizeof *program_file) &&
               begin_allocation_set(&set, 4);
  if (taken && !keep_channels)
    taken = mem_alloc(&child_in, sizeof *child_in) && mem_alloc(&child_out, sizeof *child_out);
  if (!taken) {
    mem_free(&child_in);
    mem_free(&child_out);
    end_allocation_set(&set);
    mem_free(&program_file);
    mem_free(&st);
    restore_ui(ui);
    return;
  }
  std::memset(static_cast<void*>(st), 0, sizeof *st);
  st->ui_state = ui;
  if (!keep_channels) {
    std::memcpy(st->channels, static_cast<const void*>(channel_slots), sizeof st->channels);
    st->infile = infile;
    st->outfile = outfile;
    st->input_slot = current_input_slot;
    st->output_slot = current_output_slot;
    for (CHANNEL_T* ch : {child_in, child_out}) {
      std::memset(static_cast<void*>(ch), 0, sizeof *ch);
      channel_reset(ch);
    }
    infile = child_in;
    outfile = child_out;
    reset_channel_slots();
    open_standard_channels();
  }

  // 4: the program file's pooled record moves aside, so that the child can use its place;
  // it stays open for the parent's page texts.
  const uint8_t parent_file_open = prog.file_open;
  file_pool_move(&prog.file, program_file);
  file_pool_init_record(&prog.file, "");
  prog.file_open = 0;

  // 5 and 6
  save_program(st, mode);

  // 7: the child and whatever it chains to.
  std::memset(command_line, 0, COMMAND_LINE_SIZE);
  size_t n = strnlen(program, COMMAND_LINE_SIZE - 1);
  std::memcpy(command_line, program, n);
  intvar[IV_EXIT_VALUE] = -1;
  pointer_registry_add(reinterpret_cast<void**>(&machine.code));
  ++interp.nesting_depth;
  intvar[IV_NESTING_DEPTH] = interp.nesting_depth;
  program_run_loop();
  --interp.nesting_depth;
  pointer_registry_remove(reinterpret_cast<void**>(&machine.code));

  // 8 and 9
  interp.stop = 0;
  crit_clear_abort();
  restore_ui(ui);
  size_t length = 0;
  st = static_cast<NESTED_RUN_STATE_T*>(byte_stack_pop_block(&length));
  if (length != sizeof *st) fatal_exit();

  // 10-12
  restore_files(st, mode);
  if (!keep_channels) restore_channels(st);
  st = allocate_parent_blocks(st, &set);

  // 13 and 14
  restore_program(st);
  file_pool_move(program_file, &prog.file);
  prog.file_open = parent_file_open;
  refresh_all_files();
  mem_free(&st);
  end_allocation_set(&set);
  mem_free(&program_file);
}

void install_nested_run_hook() { runtime_hooks.run_subprogram = run_subprogram; }

}  // namespace qx
