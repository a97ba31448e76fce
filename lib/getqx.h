// The QXPATH search list: the directories, in order, along which the file pool opens a bare
// file name, and the one-entry list of the empty directory used for names that carry a drive
// or a directory of their own.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qx {

// One directory of a search list: its text (ending in ":", "]", "/" or "\", or empty for the
// name as given) and the next entry.
struct SEARCH_DIR_T {
  char* name;
  SEARCH_DIR_T* next;
};

// Longest directory text of a list entry, with the "/" added to it (the work buffer holds 82
// bytes with its NUL).
constexpr size_t SEARCH_DIR_LIMIT = 81;

// Frees the old lists and builds them from `value`: without a value, or with an empty one,
// the search list is the one-entry list of the empty directory. Otherwise trailing blanks are
// cut and the value is split at ";" into directories in the order given; one that does not end
// in ":", "]", "/" or "\" gets "/" (an empty part so becomes "/", the root directory). A
// directory longer than SEARCH_DIR_LIMIT with its "/" is left out. Allocation failure is an
// internal-error stop.
void build_search_path(const char* value);

// build_search_path with the value of the environment variable QXPATH.
void read_search_path();

// The search list for bare names (built on first use when no build has run).
const SEARCH_DIR_T* search_path_list();

// The one-entry list of the empty directory.
const SEARCH_DIR_T* empty_dir_list();

// The directories of search_path_list(), in order, into *dirs (replacing what it held); the
// shape of the file pool's search-path hook.
void search_path_dirs(std::vector<std::string>* dirs);

}  // namespace qx
