// QXSORT's main: the start-up, the job loop over the command line, a list file or all files,
// the data files opened for each job, and the end of the run with its log line, its error
// display and the hand-over to QXRUN.
#include "qxsort/qxsort.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/chartab.h"
#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/memalloc.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "lib/strutil.h"
#include "platform/exits.h"
#include "platform/files.h"
#include "platform/plat.h"
#include "platform/progexec.h"
#include "qxsort/iload.h"
#include "qxsort/sortfl.h"
#include "ui/util.h"

namespace qx {

namespace {

// The engine's part of the start-up, as QXRUN fills it.
const ENGINE_HOOKS_T engine_hooks = {multiuser_init, filelist_open, filelist_close, file_table_clear};

// The names of a data file opened for a job, from the root name it was opened under.
void keep_names(const std::string& opened) {
  sort_run.opened_name = opened;
  size_t cut = opened.find_last_of("/\\:");
  std::string root = cut == std::string::npos ? opened : opened.substr(cut + 1);
  for (char& c : root) c = char(to_upper_char(uint8_t(c)));
  sort_run.root_name = root;
  sort_run.full_name = opened;
}

// The full name of the open .DAT without its extension.
void keep_full_name(int n) {
  FCB_T* f = open_file_block(n);
  if (!f || !f->dat) return;
  std::string name = f->dat->name;
  size_t dot = name.rfind('.'), cut = name.find_last_of("/\\:");
  if (dot != std::string::npos && (cut == std::string::npos || dot > cut)) name.erase(dot);
  sort_run.full_name = name;
}

// The open with read-write access and deny-write sharing, both put back afterwards.
int open_shared(int n, const char* path) {
  swap_share_mode(SHARE_DENY_WRITE);
  push_open_mode(plat::OPEN_READ_WRITE);
  int failed = path ? open_file_by_path(n, path) : db_open_no_index(n);
  pop_open_mode();
  restore_share_mode();
  if (failed) {
    set_error_detail(sort_run.opened_name.c_str());
    return 1;
  }
  sort_run.file = n;
  keep_full_name(n);
  return 0;
}

void run_all_files() {
  show_progress_list();
  const SORT_JOB_T job = sort_job;
  for (int n = 1; n <= MAX_FILES; ++n) {
    char root[FL_ROOT_SIZE] = {}, logical[FL_LOGICAL_SIZE] = {};
    // Free entries and entries whose .DAT is not there are no files.
    if (read_filelist_name(n, root, logical)) {
      clear_error();
      continue;
    }
    if (!find_file_path((std::string(root) + ".DAT").c_str())) continue;
    if (open_sort_file(n) == 0) {
      sort_run.old_layout = open_file_block(n)->image[H_LAYOUT] == LAYOUT_CONVERTED;
      const uint16_t none[17] = {};
      rebuild_file_indexes(n, none, job.bad_mode, job.dup_mode, job.all_kind);
    }
    close_sort_file();
    if (error_pending()) {
      log_sort_error();
      clear_error();
      sort_run.errors_in_all_files = true;
    }
  }
}

// One job of the command line or of a list line.
void run_job() {
  int n = sort_job.file_number;
  if (!sort_job.path.empty()) open_sort_file_by_path(SORT_PATH_FILE, sort_job.path.c_str());
  else if (n) open_sort_file(n);
  else report_sort_error(536);
  if (error_pending()) return;
  n = sort_run.file;
  sort_run.old_layout = open_file_block(n)->image[H_LAYOUT] == LAYOUT_CONVERTED;
  if (sort_job.delete_index) {
    delete_index(n, sort_job.delete_index);
  } else {
    uint16_t selection[17] = {};
    std::memcpy(selection, sort_job.selection, sizeof selection);
    bool defined = false;
    if (sort_job.define_index) {
      define_index(n, sort_job.define_index, sort_job.define_count, sort_job.define_fields,
                   sort_job.define_online);
      defined = !error_pending();
      // -M rebuilds the index it defines.
      std::memset(selection, 0, sizeof selection);
      selection[sort_job.define_index] = 1;
    }
    if (!error_pending())
      rebuild_file_indexes(n, selection, sort_job.bad_mode, sort_job.dup_mode, ALL_EVERY);
    if (defined && error_pending()) {
      // The index file still holds keys of the old definition: it goes, so that the engine
      // reports the index as missing until it is rebuilt.
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, ".K%d", sort_job.define_index);
      if (const char* old = find_file_path((sort_run.opened_name + suffix).c_str()))
        plat::file_ops().unlink(old);
    }
  }
  close_sort_file();
}

}  // namespace

void run_sort_jobs() {
  if (sort_job.all_files) {
    run_all_files();
    return;
  }
  CHANNEL_T list;
  channel_reset(&list);
  if (sort_run.list_mode) {
    std::string name = sort_job.list_file;
    open_channel(&list, name.c_str(), CHANNEL_INPUT);
    if (channel_status(&list)) {
      close_channel(&list);
      report_sort_error(506, {FORMAT_ARG_T::of(name.c_str())});
      return;
    }
    sort_run.reading_list = true;
  }
  do {
    if (sort_run.list_mode) {
      size_t n = channel_read_line(&list, command_line, COMMAND_LINE_SIZE);
      if (n == 0 && channel_status(&list)) break;  // the end of the list
      if (parse_sort_options(command_line)) break;
    }
    run_job();
  } while (sort_run.list_mode && !error_pending() && !sort_run.run_qxrun);
  if (sort_run.list_mode) close_channel(&list);
}

namespace {

// QXRUN with the -E text, split at blanks, as its arguments: returns only when it failed.
void hand_over() {
  std::vector<std::string> args;
  size_t i = 0;
  const std::string& t = sort_run.run_text;
  while (i < t.size()) {
    while (i < t.size() && is_blank_char(uint8_t(t[i]))) ++i;
    size_t start = i;
    while (i < t.size() && !is_blank_char(uint8_t(t[i]))) ++i;
    if (i > start) args.push_back(t.substr(start, i - start));
  }
  startup_console_restore();
  plat::exec_system_program("qxrun", args);
  startup_console_prepare();
  report_sort_error(509, {FORMAT_ARG_T::of("qxrun")});
  show_sort_error();
}

[[noreturn]] void end_run() {
  // 1-2: what the run leaves to report. A run that failed (in a job, or in a file of -A) hands
  // over to nothing, also when the quiet flag left its error unshown.
  const bool failed = error_pending() || sort_run.errors_in_all_files;
  if (error_pending()) {
    log_sort_error();
    show_sort_error();
  } else {
    if (sort_run.found_bad_or_duplicate) {
      report_sort_error(538);
      show_sort_error();
      log_sort_text(13);
    }
    if (sort_run.errors_in_all_files) {
      report_sort_error(542);
      show_sort_error();
    }
  }
  // 3-5: the library, the log, the texts.
  runtime_shutdown();
  close_sort_log();
  if (error_pending()) show_sort_error();
  free_program_texts();
  // 6: the hand-over after a run without error (its pages stay for the error it may give).
  if (!failed && !error_pending() && sort_run.run_qxrun) hand_over();
  close_ui_program_file();
  free_ui_buffers();
  // 7: the normal end.
  if (!error_pending()) startup_clear_screen(0);
  screen_set_attribute(ATTR_LEAVE);
  startup_console_restore();
  std::fputs("\n", stdout);
  std::fflush(stdout);
  plat::exit_process(EXIT_OK);
}

}  // namespace

int open_sort_file(int n) {
  if (n < 1 || n > MAX_FILES) {
    report_sort_error(502, {FORMAT_ARG_T::of(int64_t(n))});
    return 1;
  }
  char root[FL_ROOT_SIZE] = {}, logical[FL_LOGICAL_SIZE] = {};
  if (read_filelist_name(n, root, logical)) {
    keep_names("");
    return 1;
  }
  keep_names(root);
  return open_shared(n, nullptr);
}

int open_sort_file_by_path(int n, const char* path) {
  keep_names(path);
  return open_shared(n, path);
}

void close_sort_file() {
  if (!sort_run.file) return;
  db_close(sort_run.file);
  sort_run.file = 0;
}

uint32_t sort_free_memory() { return mem_available(); }

int qxsort_main(int argc, char** argv) {
  set_engine_hooks(&engine_hooks);
  sort_run = SORT_RUN_T{};
  // 1: "-c" first keeps the screen as it is for the whole run.
  sort_run.no_clear = argc > 1 && strcasecmp(argv[1], "-c") == 0;
  // 2: the arguments after the program's name, joined (the start-up empties the buffer).
  join_arguments(argc, argv);
  char joined[COMMAND_LINE_SIZE];
  std::memcpy(joined, command_line, sizeof joined);
  // 3: the UI string buffers, then the library start-up and the screen input.
  heap_init();
  if (!allocate_ui_buffers()) plat::exit_process(EXIT_OK);
  install_sort_null_routines();
  runtime_setup(sort_run.no_clear ? 1 : 0);
  if (sort_run.no_clear) suppress_clear_screen();
  init_screen_input();
  install_sort_key_reader();
  std::memcpy(command_line, joined, sizeof joined);
  // 4-5: QXSORT.VRX beside the program (else QXSORT along the data path) and its version.
  std::string self;
  if (plat::executable_path(&self) < 0 && argc > 0 && argv[0]) self = argv[0];
  if (load_program_texts(self.c_str(), "QXSORT")) {
    show_error();
    exit_program_keep_screen();
  }
  check_sort_texts();
  check_ui_program_version(SORT_VERSION);
  // 6-7: the command line and the log.
  parse_sort_options(command_line);
  if (!error_pending() && sort_run.logging) open_sort_log(sort_job.log_name.c_str());
  if (!error_pending()) run_sort_jobs();
  end_run();
}

}  // namespace qx
