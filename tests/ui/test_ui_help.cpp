// The help files of the demo help database as context help opens, searches and closes them:
// a request opens them once and the outermost end closes what it opened, files open before
// stay open, another file on a help file's number leaves help without files, contexts are
// found or quietly not, and a subject that no cross-reference names gives no topic.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "platform/files.h"
#include "ui/utilhelp.h"

namespace qx::test {
namespace {

std::string demo_file(const std::string& name) {
  const char* build = std::getenv("QX_BUILD");
  std::string path = std::string(build ? build : ".") + "/qxdemo/" + name;
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

const int kHelpFiles[] = {HELP_CTX_FILE, HELP_GRP_FILE, HELP_XRF_FILE, HELP_SBJ_FILE};

class HelpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_init();
    fake.install();
    file_pool_init();
    set_multiuser(false);
    clear_error();
    for (const char* name : {"helpctx.DAT", "helpctx.HDR", "helpctx.K1", "helpgrp.DAT", "helpgrp.HDR",
                             "helpgrp.K1", "helpxrf.DAT", "helpxrf.HDR", "helpxrf.K1", "helpxrf.K2",
                             "helpsbj.DAT", "helpsbj.HDR", "helpsbj.K1"}) {
      std::string bytes = demo_file(name);
      ASSERT_FALSE(bytes.empty()) << name;
      fake.put(name, bytes);
    }
  }
  void TearDown() override {
    db_close_all();
    clear_error();
    fake.uninstall();
  }
  int open_count() {
    int n = 0;
    for (int f : kHelpFiles) n += open_file_block(f) != nullptr;
    return n;
  }
  std::string text(int file, int field) {
    char buffer[600];
    int n = get_field_text(file, field, buffer, sizeof buffer);
    std::string s(buffer, n < 0 ? 0 : size_t(n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  plat::FakeFiles fake;
};

TEST_F(HelpFiles, OpenedOnceClosedByTheOutermostEnd) {
  ASSERT_EQ(HelpOpenFiles(), 1) << error_number();
  EXPECT_EQ(open_count(), 4);
  ASSERT_EQ(HelpOpenFiles(), 1);  // a second request inside the first
  HelpClose();
  EXPECT_EQ(open_count(), 4);
  HelpClose();
  EXPECT_EQ(open_count(), 0);
  HelpClose();  // one end too many changes nothing
  EXPECT_FALSE(error_pending());
}

TEST_F(HelpFiles, FilesOpenBeforeStayOpen) {
  ASSERT_EQ(db_open_as(HELP_CTX_FILE, "helpctx", 1, 8, 4), 0);
  ASSERT_EQ(HelpOpenFiles(), 1);
  HelpClose();
  EXPECT_NE(open_file_block(HELP_CTX_FILE), nullptr);
  EXPECT_EQ(open_file_block(HELP_GRP_FILE), nullptr);
  EXPECT_EQ(open_file_block(HELP_SBJ_FILE), nullptr);
}

TEST_F(HelpFiles, AnotherFileOnAHelpNumber) {
  // helpsbj open as file 251, where help expects helpgrp: help shows nothing, opens nothing.
  ASSERT_EQ(db_open_as(HELP_GRP_FILE, "helpsbj", 1, 8, 4), 0);
  EXPECT_EQ(HelpOpenFiles(), 0);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(open_file_block(HELP_CTX_FILE), nullptr);
  EXPECT_NE(open_file_block(HELP_GRP_FILE), nullptr);
}

TEST_F(HelpFiles, ContextsAndTopics) {
  ASSERT_EQ(HelpOpenFiles(), 1);
  EXPECT_EQ(HelpFindContext("NO SUCH CONTEXT", 1), 0);
  EXPECT_FALSE(error_pending());
  ASSERT_EQ(HelpFindContext("CONTENTS", 1), 1);
  EXPECT_EQ(text(HELP_GRP_FILE, 1), "Using help");
  EXPECT_EQ(text(HELP_SBJ_FILE, 1), "Help keys");
  EXPECT_GT(HelpShowTopic(), 0);  // the help window's parts are missing: only the files move
  // A subject without a cross-reference gives no topic.
  db_clear(HELP_SBJ_FILE);
  put_field_string(HELP_SBJ_FILE, 1, "A subject without a group");
  ASSERT_TRUE(db_find(HELP_SBJ_FILE, -1, FIND_EQ)) << error_number();
  EXPECT_EQ(HelpShowTopic(), 0);
  EXPECT_FALSE(error_pending());
  HelpClose();
  EXPECT_EQ(open_count(), 0);
}

}  // namespace
}  // namespace qx::test
