// The files of an entry deleted in order: the indexes 1..16 the definition defines, the
// header copy beside the .DAT (never another directory's copy found along the path), then,
// once the definition is released, the .FD, .TAG, .VLD of a compressed file and the .DAT.
#include "qxfutil/delfiles.h"

#include <string>

#include "lib/errstat.h"
#include "lib/isam/filetab.h"
#include "platform/files.h"

namespace qx {

namespace {

constexpr int TEXT_DELETED = 16443;
constexpr int TEXT_NOT_DELETED = 20601;

// The .DAT's full name with `extension` in place of its own.
std::string beside_dat(const std::string& dat, const char* extension) {
  size_t dot = dat.rfind('.');
  size_t cut = dat.find_last_of("/\\:");
  std::string base = (dot != std::string::npos && (cut == std::string::npos || dot > cut)) ? dat.substr(0, dot) : dat;
  return base + extension;
}

}  // namespace

int delete_definition_files(FILE_REF_T ref, FILE_LINE_SINK sink) {
  std::string logical = logical_name(ref);
  open_definition(ref, false);
  if (error_number() == 62) clear_error();
  if (error_pending()) return 1;
  bool failed = false;
  auto report = [&](const std::string& name, bool ok) {
    if (!ok) {
      clear_error();
      failed = true;
    }
    sink(ok ? TEXT_DELETED : TEXT_NOT_DELETED, name.c_str());
  };
  FCB_T* f = open_file_block(ref.file);
  std::string root = root_name(ref) ? root_name(ref) : "";
  for (int i = 1; i <= DD_MAX_INDEX; ++i) {
    if (index_segment_count(f, i) == 0) continue;
    std::string name = root + ".K" + std::to_string(i);
    report(name, delete_file(name.c_str()) == 0);
  }
  if (fcb_checksums_on(f) && f->dat) {
    std::string copy = beside_dat(f->dat->name, ".HDR");
    bool ok = plat::file_ops().unlink(copy.c_str()) == 0;
    if (!ok) set_error(4118);
    report(copy, ok);
  }
  const bool compressed = fcb_compression(f) != 0;
  release_definition(ref);
  clear_error();
  for (const std::string& name : {logical + ".FD", root + ".TAG"})
    report(name, delete_file(name.c_str()) == 0);
  if (compressed) report(root + ".VLD", delete_file((root + ".VLD").c_str()) == 0);
  report(root + ".DAT", delete_file((root + ".DAT").c_str()) == 0);
  return failed ? 1 : 0;
}

}  // namespace qx
