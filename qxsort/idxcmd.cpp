// QXINDEX's QXSORT command: the check of field numbers given on the command line, the command
// built from the slots and flags in the syntax QXSORT reads, and the hand-over to QXSORT.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "platform/progexec.h"
#include "qxsort/qxindex.h"

namespace qx {

namespace {

// The command's words, split at blanks: QXSORT's argument vector.
std::vector<std::string> command_words(const std::string& command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && command[i] == ' ') ++i;
    size_t start = i;
    while (i < command.size() && command[i] != ' ') ++i;
    if (i > start) words.push_back(command.substr(start, i - start));
  }
  return words;
}

// The numbers of the open file's batch indexes, each after a blank; empty when it has none.
std::string batch_index_list(int file) {
  std::string list;
  const FCB_T* f = open_file_block(file);
  if (!f) return list;
  for (int i = 1; i <= MAX_INDEXES; ++i)
    if (index_is_batch(f, i)) list += " " + std::to_string(i);
  return list;
}

}  // namespace

int check_field_arguments(int n) {
  set_current_file(n);
  const FCB_T* f = open_file_block(n);
  const int field_count = f ? fcb_nf(f) : 0;
  const int stored = std::min(reindex.slot_count, REINDEX_SLOTS);
  for (int s = 3; s <= stored; ++s)
    if (text_to_long(reindex.slots[s]) > field_count) return 1;
  if (reindex.slot_count - 2 > REINDEX_MAX_FIELDS) return 2;
  return 0;
}

std::string compose_sort_command(int file, int index) {
  // 1: the file, or every file.
  std::string command = reindex.all ? "-a" : std::to_string(file);
  // 2: an index defined from the slots (index number, then its fields), or one index rebuilt.
  if (index == -1) {
    command += " -m";
    const int stored = std::min(reindex.slot_count, REINDEX_SLOTS);
    for (int s = 2; s <= stored; ++s) command += std::string(" ") + reindex.slots[s];
    if (!(reindex.flags & RX_BATCH)) command += " -o";
    reindex.flags &= uint16_t(~RX_BATCH);
  } else if (index > 0) {
    command = std::to_string(file) + " -i " + std::to_string(index);
  }
  // 3: only the batch indexes. With ALL no file is open to name them: QXSORT's -A with B
  // rebuilds the batch indexes of every file.
  if (reindex.flags & RX_BATCH) {
    if (reindex.all) {
      command = "-ab";
    } else {
      std::string list = batch_index_list(file);
      command = list.empty() ? std::string() : command + " -i" + list;
    }
  }
  // 4: the ad hoc index deleted.
  if (reindex.flags & RX_DELETE) command = std::to_string(file) + " -k " + std::to_string(index);
  // 5: the words after VORN, for QXSORT to hand over to QXRUN. A command that runs nothing
  // stays empty.
  if ((reindex.flags & RX_VORN) && !command.empty()) {
    command += " -e ";
    char word[COMMAND_LINE_SIZE];
    while (next_command_word(word, sizeof word) > 0) command += std::string(word) + " ";
  }
  return command;
}

void build_sort_command(int file, int index) {
  std::string command = compose_sort_command(file, index);
  run_sort_program(command, file);
}

void run_sort_program(const std::string& command, int file) {
  if (file) db_close(file);
  if (file == reindex.open_file) reindex.open_file = 0;
  if (reindex.open_file) {
    db_close(reindex.open_file);
    reindex.open_file = 0;
  }
  if (!command.empty()) {
    // QXSORT inherits what must survive (the mailbox) and the console as it was.
    save_run_mailbox();
    screen_set_attribute(ATTR_LEAVE);
    startup_console_restore();
    plat::exec_system_program("qxsort", command_words(command));
    startup_console_prepare();
    screen_clear();
    static const char not_found[] = "QXSORT was not found";
    screen_write_string(not_found);
    // The end clears the screen: the line is written again once the console is given back.
    remember_shown_message(not_found);
    keep_last_message_at_end();
  }
  exit_program();
}

}  // namespace qx
