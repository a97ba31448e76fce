// Fuzz target of termlist.cfg: any file is loaded as record 0 and as an entry, its entry list
// counted and its key table run over the input, without a crash or an overrun.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/files.h"

namespace {

struct KEYS_T {
  const uint8_t* data;
  size_t size, next;
};

int next_key(void* context) {
  auto* k = static_cast<KEYS_T*>(context);
  return k->next < k->size ? k->data[k->next++] : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx;
  static plat::FakeFiles* fake = [] {
    auto* f = new plat::FakeFiles;
    f->install();
    return f;
  }();
  fake->put("termlist.cfg", std::string(reinterpret_cast<const char*>(data), size));
  clear_error();
  load_terminal("termlist.cfg", 0);
  load_terminal("termlist.cfg", 1 + (size ? data[0] % 4 : 0));
  int has_template = 0;
  termlist_entry_count(data, size, &has_template);
  KEYS_T keys{data, size, 0};
  while (keys.next < keys.size) {
    unsigned c = data[keys.next++];
    terminal_translate_key(terminal, c, next_key, &keys);
  }
  clear_error();
  return 0;
}
