// The real qxmaint by keys over files it rewrites from the file list: a CUSTOM-compressed file
// recompressed with a table built from its own records (in place and through a work
// directory), and a file of the older header layout converted. Records dump as before, the
// verifier is clean and no work file is left.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/isam/dmcomp.h"
#include "tests/qxmaint/maint_run.h"

namespace qx::test {
namespace {

uint32_t le32(const std::string& s, size_t at) {
  if (at + 4 > s.size()) return 0;
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return 0;
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// A complete prefix code that favours text: the 96 printable ASCII bytes get 7-bit codes, the
// next 96 byte values 9-bit and the last 64 10-bit ones. Records of letters and digits come
// out shorter than their run-coded form, so the engine stores them bit-coded with this table.
std::string text_code_table() {
  uint8_t lengths[256];
  uint32_t codes[256];
  uint32_t next7 = 0, next9 = 96u << 2, next10 = (96u * 4 + 96) << 1;
  for (int v = 0, other = 0; v < 256; ++v) {
    if (v >= 0x20 && v < 0x80) {
      lengths[v] = 7;
      codes[v] = next7++;
    } else {
      lengths[v] = other < 96 ? 9 : 10;
      codes[v] = other++ < 96 ? next9++ : next10++;
    }
  }
  std::string table(CODE_TABLE_SIZE, '\0');
  EXPECT_TRUE(build_code_table(lengths, codes, reinterpret_cast<uint8_t*>(table.data())));
  return table;
}

// PARTS, file 5, CUSTOM: its records, two of them deleted afterwards.
std::string parts_csv() {
  std::string csv;
  for (int r = 1; r <= 30; ++r)
    csv += "P" + std::to_string(100 + r) + ",part no " + std::to_string(r * 13) + " steel,G" +
           std::to_string(r % 4) + "\n";
  return csv;
}

class MaintFilesRun : public MaintRun {
 protected:
  // PARTS as file 5, created STANDARD (as a listing's CUSTOM is), given the text table while
  // still empty, then its records loaded through the table and two of them deleted.
  void make_parts() {
    std::string def = kStockDef;
    def.replace(def.find("NONE"), 4, "STANDARD");
    for (size_t at; (at = def.find("STOCK")) != std::string::npos;) def.replace(at, 5, "PARTS");
    def.replace(def.find("Stock"), 5, "Parts");
    dir.write("PARTS.DEF", def);
    dir.write("PARTS.CSV", parts_csv());
    dir.write("TEXT.TBL", text_code_table());
    ASSERT_EQ(tool_run("create 5 PARTS.DEF"), 0);
    ASSERT_EQ(tool_run("custom 5 TEXT.TBL"), 0);
    ASSERT_EQ(tool_run("load 5 PARTS.CSV"), 0);
    ASSERT_EQ(tool_run("delete 5 4"), 0);
    ASSERT_EQ(tool_run("delete 5 17"), 0);
  }
  // The stored table of a CUSTOM file: the block at header field 44 in its .VLD.
  std::string stored_table_block(const std::string& root) {
    uint32_t at = le32(dir.read(root + ".DAT"), 44);
    std::string vld = dir.read(root + ".VLD");
    return at && at < vld.size() ? vld.substr(at, 2 + CODE_TABLE_SIZE) : "";
  }
  // The length word of record r's stored form (bit 15: bit-coded), 0 for an empty slot.
  uint16_t stored_form_word(const std::string& root, int r) {
    std::string dat = dir.read(root + ".DAT");
    uint32_t slot = le32(dat, size_t(uint8_t(dat[163])) * 512 + 4u * uint32_t(r));
    return slot && int32_t(slot) > 0 ? le16(dir.read(root + ".VLD"), slot) : 0;
  }
  std::string header_bytes(const std::string& root) {
    std::string dat = dir.read(root + ".DAT");
    return std::to_string(uint8_t(dat[28])) + " " + std::to_string(uint8_t(dat[29])) + " " +
           std::to_string(uint8_t(dat[163]));
  }
  // The permission bits of root's .DAT, .VLD and .HDR (octal, "-" for a missing file).
  std::string modes(const std::string& root) {
    std::string out;
    for (const char* ext : {".DAT", ".VLD", ".HDR"}) {
      struct stat st;
      char text[8] = "-";
      if (stat(dir.file(root + ext).c_str(), &st) == 0) std::snprintf(text, sizeof text, "%o", st.st_mode & 0777);
      out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out;
  }
  void set_modes(const std::string& root, mode_t mode) {
    for (const char* ext : {".DAT", ".VLD", ".HDR"}) chmod(dir.file(root + ext).c_str(), mode);
  }
  // Work files of a restructure left in `where`.
  std::vector<std::string> work_files(const std::string& where) {
    std::vector<std::string> left;
    for (const auto& f : std::filesystem::directory_iterator(where)) {
      std::string ext = f.path().extension().string();
      if (ext == ".DA!" || ext == ".HD!" || ext == ".VL!") left.push_back(f.path().filename().string());
    }
    return left;
  }
  // qxmaint started with QXWORKDIR naming `work`, the file list opened at its first file
  // (`shown`) and the dialog of Entries item `item` (titled `title`) confirmed with OK, in
  // place (Down chooses it; Tab then passes the shaded directory to the buttons) or into the
  // work directory; the results window's text. Checks that the `files` were rewritten in
  // place or replaced by their work files, as chosen.
  std::string run_dialog(const char* shown, int item, const char* title, bool in_place,
                         std::initializer_list<const char*> files) {
    // A second link to a file sees a rewrite in place but keeps a replaced file.
    TempDir keep;
    for (const char* f : files) EXPECT_EQ(link(dir.file(f).c_str(), keep.file(f).c_str()), 0) << f;
    start({"QXWORKDIR=" + work.path()});
    main_menu(0);
    EXPECT_TRUE(p.wait_for_text(shown)) << p.screen_text();
    entries(item);
    EXPECT_TRUE(p.wait_for_text(title)) << p.screen_text();
    if (in_place) {
      keys({KEY_DOWN});
      EXPECT_TRUE(p.wait_for_text("(none)")) << p.screen_text();
      keys({KEY_TAB});
    } else {
      // Down chooses In place and Up the work directory again, whose name comes back.
      keys({KEY_DOWN, KEY_UP});
      EXPECT_NE(p.row_text(17).find(work.path() + "\\"), std::string::npos) << p.screen_text();
      keys({KEY_TAB, KEY_DOWN});
    }
    EXPECT_EQ(p.cursor_row(), 19) << p.screen_text();
    EXPECT_EQ(p.cursor_col(), 12) << p.screen_text();
    keys({KEY_ENTER});
    EXPECT_TRUE(p.wait_for_text("Results", 60000)) << p.screen_text();
    p.settle(300, 5000);
    std::string results = p.screen_text();
    keys({KEY_ENTER});
    leave();
    for (const char* f : files) EXPECT_EQ(keep.read(f) == dir.read(f), in_place) << f;
    return results;
  }
  void recompress(bool in_place) {
    make_parts();
    const std::string before = records(5), table_before = stored_table_block("PARTS");
    set_modes("PARTS", 0640);
    const std::string shown = run_dialog("Parts", 7, "Recompress files", in_place, {"PARTS.DAT", "PARTS.VLD"});
    EXPECT_NE(shown.find("PARTS recompressed"), std::string::npos) << shown;
    EXPECT_EQ(records(5), before);
    EXPECT_EQ(verify(5), "");
    EXPECT_EQ(uint8_t(dir.read("PARTS.DAT")[31]), 3);
    const std::string table = stored_table_block("PARTS");
    ASSERT_EQ(table.size(), 2 + CODE_TABLE_SIZE);
    EXPECT_EQ(le16(table, 0), 2306);
    EXPECT_TRUE(table != table_before);  // built from the records, not the one they had
    for (int r : {1, 2, 30}) EXPECT_TRUE(stored_form_word("PARTS", r) & DMCOMP_BITCODED) << r;
    EXPECT_EQ(stored_form_word("PARTS", 4), 0);
    // The header copy is the new header (its dynamic check word is not kept in the copy).
    const std::string hdr = dir.read("PARTS.HDR"), dat = dir.read("PARTS.DAT");
    ASSERT_GT(hdr.size(), 20u);
    EXPECT_TRUE(hdr.substr(0, 16) == dat.substr(0, 16) && hdr.substr(20) == dat.substr(20, hdr.size() - 20));
    EXPECT_EQ(modes("PARTS"), "640 640 640");
    // The deleted slots are chained: the next record stored takes the last one deleted.
    expect_clean_after(5, "P999,new part,G9", 17);
  }
  void convert(bool in_place) {
    dir.write("OLDL.DAT", old_layout_file("OLDL", 40));
    dir.write("filelist.cfg", fixture_filelist({{2, "OLDL", "Old layout", "OLDL"}}, 10));
    const std::string before = records(2);
    for (const char* line : {"1,K1 name,1\n2,K2 name,2\n4,K4 name,4\n", "\n40,K40 name, 40\n"})
      ASSERT_NE(before.find(line), std::string::npos) << before;
    ASSERT_NE(uint8_t(dir.read("OLDL.DAT")[29]), 30);
    set_modes("OLDL", 0640);
    const std::string shown = run_dialog("Old layout", 8, "Convert files", in_place, {"OLDL.DAT"});
    EXPECT_NE(shown.find("OLDL converted"), std::string::npos) << shown;
    EXPECT_EQ(header_bytes("OLDL"), "30 30 6");
    EXPECT_EQ(modes("OLDL"), "640 - -");
    EXPECT_EQ(records(2), before);
    EXPECT_EQ(verify(2), "");
    expect_clean_after(2, "NEWREC,new one", 3);
  }
  // No work file left beside the files or in the work directory; the record `csv` stored in
  // file `file` takes the slot `slot` at the head of the deleted chain, and the indexes agree.
  void expect_clean_after(int file, const char* csv, int slot) {
    EXPECT_EQ(work_files(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(work_files(work.path()), std::vector<std::string>{});
    dir.write("ONE.CSV", std::string(csv) + "\n");
    PROGRAM_RUN_T stored =
        run_program({tool(), "load", std::to_string(file), "ONE.CSV", "--progress"}, dir.path(), RUN_OPTIONS_T());
    EXPECT_NE(stored.out.find("stored 1 " + std::to_string(slot) + "\n"), std::string::npos) << stored.out << stored.err;
    EXPECT_EQ(verify(file), "");
  }
  TempDir work;
};

TEST_F(MaintFilesRun, TheFixtureIsCustomCodedWithItsTable) {
  make_parts();
  EXPECT_EQ(stored_table_block("PARTS"), std::string("\x02\x09", 2) + text_code_table());
  for (int r : {1, 2, 30}) EXPECT_TRUE(stored_form_word("PARTS", r) & DMCOMP_BITCODED) << r;
  EXPECT_EQ(stored_form_word("PARTS", 4), 0);
  std::string dumped = records(5);
  EXPECT_NE(dumped.find("1,P101,part no 13 steel,G1\n"), std::string::npos) << dumped;
  EXPECT_EQ(dumped.find("\n4,"), std::string::npos) << dumped;
  EXPECT_EQ(verify(5), "");
  // A table is only put under a file without records: those stored are coded with the old one.
  EXPECT_EQ(tool_run("custom 5 TEXT.TBL"), 2);
}

// Recompression from the file list, in place or through the work directory that QXWORKDIR
// names: a new table from the records, stored in the block at header field 44, the records
// coded with it and equal to what they were, the deleted slots chained again, every index
// sound and no work file left.
TEST_F(MaintFilesRun, RecompressionInPlaceByKeys) { recompress(true); }
TEST_F(MaintFilesRun, RecompressionThroughAWorkDirectoryByKeys) { recompress(false); }

// Conversion from the file list of a file in the older header layout, through the work
// directory or in place: the current layout with its six header blocks, the records at their
// new places, the deleted slot chained, every index sound and no work file left.
TEST_F(MaintFilesRun, ConversionThroughAWorkDirectoryByKeys) { convert(false); }
TEST_F(MaintFilesRun, ConversionInPlaceByKeys) { convert(true); }

}  // namespace
}  // namespace qx::test
