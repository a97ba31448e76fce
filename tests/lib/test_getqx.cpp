// The QXPATH search list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/getqx.h"

namespace qx {
namespace {

std::vector<std::string> dirs(const SEARCH_DIR_T* list) {
  std::vector<std::string> r;
  for (; list; list = list->next) r.push_back(list->name);
  return r;
}

TEST(Getqx, BuildSearchPath) {
  using V = std::vector<std::string>;
  // Each entry gets a slash unless it already ends in a slash, backslash, colon or closing
  // bracket. An empty entry between or after semicolons becomes "/", but a missing or blank value
  // gives a single empty directory.
  struct Case { const char* value; V want; } cases[] = {
      {nullptr, {""}},
      {"", {""}},
      {"   ", {""}},
      {"C:\\DATA;D:", {"C:\\DATA/", "D:"}},
      {"/usr/data/;lib;[X]  ", {"/usr/data/", "lib/", "[X]"}},
      {"a\\;;b", {"a\\", "/", "b/"}},
      {"x;", {"x/", "/"}}};
  for (const auto& k : cases) {
    build_search_path(k.value);
    EXPECT_EQ(dirs(search_path_list()), k.want) << (k.value ? k.value : "(null)");
    EXPECT_EQ(dirs(empty_dir_list()), V{""});
  }
}

TEST(Getqx, OverlongDirectoryIsLeftOut) {
  // The limit is 81 characters with the slash: 80 letters and an added slash fit, 81 letters would
  // need 82. The third entry brings its own slash and fits. Leaving one out doesn't stop the list,
  // so z follows.
  std::string ok(80, 'a'), too_long(81, 'b'), exact(81, 'c');
  exact.back() = '/';
  build_search_path((ok + ";" + too_long + ";" + exact + ";z").c_str());
  auto got = dirs(search_path_list());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], ok + "/");
  EXPECT_EQ(got[1], exact);
  EXPECT_EQ(got[2], "z/");
}

TEST(Getqx, ReadsQxpath) {
  setenv("QXPATH", "one;two", 1);
  read_search_path();
  EXPECT_EQ(dirs(search_path_list()), (std::vector<std::string>{"one/", "two/"}));
  std::vector<std::string> v{"old"};
  // The vector's old contents are replaced, not added to.
  search_path_dirs(&v);
  EXPECT_EQ(v, (std::vector<std::string>{"one/", "two/"}));
  unsetenv("QXPATH");
  // Reading again without the variable drops the earlier list and returns to the single empty
  // directory.
  read_search_path();
  EXPECT_EQ(dirs(search_path_list()), std::vector<std::string>{""});
}

}  // namespace
}  // namespace qx
