// The shipped UI program's texts by number for the tests, read from its source (text i of the
// p-th text page is number ((p - 1) << 12) | i), and the fixture of the work-model tests: the
// engine on in-memory files with those texts and the work tables freed afterwards.
#pragma once
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "qxfutil/ddwork.h"
#include "qxfutil/mtext.h"
#include "tests/isam/isam_engine_test.h"

namespace qx::test {

inline std::map<int, std::string>& maint_source_texts() {
  static std::map<int, std::string> texts = [] {
    std::map<int, std::string> t;
    std::ifstream in(std::string(std::getenv("QX_SOURCE")) + "/demo/ui/qxmaint.vrs");
    int page = 0, i = 0;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("textpage", 0) == 0) { ++page; i = 0; inside = true; continue; }
      if (line.rfind("endpage", 0) == 0) { inside = false; continue; }
      if (!inside) continue;
      std::string text;
      if (line[0] == '|') {
        text = line.substr(1);
      } else if (line.rfind("text \"", 0) == 0) {
        for (size_t k = 6; k < line.size() && line[k] != '"'; ++k) {
          if (line[k] == '\\' && line[k + 1] == 'x') {
            text += char(std::stoi(line.substr(k + 2, 2), nullptr, 16));
            k += 3;
          } else if (line[k] == '\\') {
            text += line[++k];
          } else {
            text += line[k];
          }
        }
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      t[((page - 1) << 12) | i++] = text;
    }
    return t;
  }();
  return texts;
}

inline const char* maint_source_text(int n) {
  auto& t = maint_source_texts();
  auto it = t.find(n);
  return it == t.end() ? nullptr : it->second.c_str();
}

class MaintEngineTest : public EngineOnFakeFiles {
 protected:
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    set_maint_text_source(maint_source_text);
    fill_text_slots();
  }
  void TearDown() override {
    free_tables();
    EngineOnFakeFiles::TearDown();
  }
};

}  // namespace qx::test
