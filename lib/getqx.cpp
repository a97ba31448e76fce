// Builds and keeps the QXPATH search list and the one-entry list of the empty directory.
#include "lib/getqx.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/chartab.h"
#include "lib/errstat.h"
#include "platform/envtab.h"

namespace qx {

namespace {

SEARCH_DIR_T* empty_list = nullptr;  // the one-entry list {""}
SEARCH_DIR_T* path_list = nullptr;   // the QXPATH list, or empty_list
bool built = false;

void free_list(SEARCH_DIR_T* list) {
  while (list) {
    SEARCH_DIR_T* next = list->next;
    delete[] list->name;
    delete list;
    list = next;
  }
}

// A new entry holding a copy of `text`; an internal-error stop when memory runs out.
SEARCH_DIR_T* new_entry(const char* text, const char* entry_check, const char* name_check) {
  SEARCH_DIR_T* e = new (std::nothrow) SEARCH_DIR_T{nullptr, nullptr};
  if (!e) internal_error(entry_check);
  size_t n = strlen(text);
  e->name = new (std::nothrow) char[n + 1];
  if (!e->name) internal_error(name_check);
  memcpy(e->name, text, n + 1);
  return e;
}

bool ends_directory(char c) { return c == ':' || c == ']' || c == '/' || c == '\\'; }

}  // namespace

void build_search_path(const char* value) {
  if (path_list != empty_list) free_list(path_list);
  free_list(empty_list);
  path_list = nullptr;
  built = true;
  empty_list = new_entry("", "getqx : 91 ( noenv != 0L )", "getqx : 94 ( noenv->name != 0L )");

  size_t n = value ? strlen(value) : 0;
  while (n > 0 && is_blank_char(uint8_t(value[n - 1]))) --n;
  if (n == 0) {
    path_list = empty_list;
    return;
  }
  // A copy of the whole value first, as the list is built from it.
  char* envstr = new (std::nothrow) char[n + 1];
  if (!envstr) internal_error("getqx : 105 ( envstr != 0L )");
  memcpy(envstr, value, n);
  envstr[n] = 0;

  SEARCH_DIR_T** tail = &path_list;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < n && envstr[end] != ';') ++end;
    size_t len = end - start;
    bool add_slash = len == 0 || !ends_directory(envstr[end - 1]);
    if (len + (add_slash ? 1 : 0) <= SEARCH_DIR_LIMIT) {
      char dir[SEARCH_DIR_LIMIT + 1];
      memcpy(dir, envstr + start, len);
      if (add_slash) dir[len++] = '/';
      dir[len] = 0;
      *tail = new_entry(dir, "getqx : 125 ( env != 0L )", "getqx : 128 ( env->name != 0L )");
      tail = &(*tail)->next;
    }
    if (end >= n) break;
    start = end + 1;
  }
  delete[] envstr;
}

void read_search_path() { build_search_path(plat::get_env("QXPATH")); }

const SEARCH_DIR_T* search_path_list() {
  if (!built) read_search_path();
  return path_list;
}

const SEARCH_DIR_T* empty_dir_list() {
  if (!built) read_search_path();
  return empty_list;
}

void search_path_dirs(std::vector<std::string>* dirs) {
  dirs->clear();
  for (const SEARCH_DIR_T* d = search_path_list(); d; d = d->next) dirs->push_back(d->name);
}

}  // namespace qx
