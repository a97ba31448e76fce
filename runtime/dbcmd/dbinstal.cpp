// The database command groups and the constraint-set hooks put into the interpreter's tables,
// and the data sets bound into the object system.
#include "lib/isam/isopen.h"
#include "runtime/cmdloop.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/rthooks.h"

namespace qx {

void install_database_commands() {
  command_groups[3] = exec_database_command;
  command_groups[12] = exec_filelist_command;
  command_groups[13] = exec_file_attribute_command;
  runtime_hooks.free_constraint_sets = free_all_constraint_sets;
  runtime_hooks.take_constraint_sets = take_constraint_sets;
  runtime_hooks.give_constraint_sets = give_constraint_sets;
  db_open_entry_hook = remember_filelist_entry;
  install_data_sets();
}

}  // namespace qx
