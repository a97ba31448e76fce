// Logical names and the creation probe. A logical name becomes a file name (name + ".FD"), so
// whatever characters the UI program's texts allow, it never holds a path or a device part.
// The probe makes its test file exclusively and deletes only that file.
#include "qxutil/flnames.h"

#include <cstring>

#include "lib/fname.h"
#include "platform/files.h"
#include "qxfutil/mtext.h"
#include "qxsort/iload.h"

namespace qx {

int valid_logical_name(std::string* text) {
  const std::string first = maint_text(20604), rest = maint_text(20605);
  if (text->empty()) return 1;
  for (size_t i = 0; i < text->size(); ++i) {
    unsigned char c = uint8_t((*text)[i]);
    if (c < 32 || c == 127 || std::strchr("/\\:. ", c)) return 1;
    if ((i == 0 ? first : rest).find(char(c)) == std::string::npos) return 1;
  }
  std::string name = *text;
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.empty() || name.size() > size_t(LOGICAL_NAME_LIMIT)) return 1;
  *text = name;
  return 0;
}

int can_create(const std::string& name, const char* extension, std::string* full) {
  if (name.empty()) return 4;
  std::string with = has_dot(name.c_str()) ? name : name + extension;
  if (const char* found = find_file_path(with.c_str())) {
    *full = found;
    return 2;
  }
  const plat::FILE_OPS_T& fo = plat::file_ops();
  int fd = fo.open(with.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_EXCLUSIVE, nullptr);
  if (fd < 0) return 4;
  fo.close(fd);
  fo.unlink(with.c_str());
  return 1;
}

}  // namespace qx
