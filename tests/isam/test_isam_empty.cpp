// Emptying files in place: counters, header, record slot 0 and index files of a plain file;
// compressed files with a new store (CUSTOM becoming STANDARD); an older-layout file written
// back in its layout; a read-only file refused; and the lock-all lock and the very same files
// kept for other processes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/empty.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/support/isamfix.h"
#include "tests/isam/support/isamverify.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

// Creates data files through the engine, empties them with db_empty, and compares the bytes left
// on disk with the state of the block that stays open. The listing built here gives the file
// number 4 and takes the compression as its only variable part, since that decides the slot size:
// 40 bytes for a plain record, 4 for a compressed one. make turns the listing into an open file
// with three records, and a test then empties it and goes on using it. The fixture's tests run on
// fake files, while the lock test needs a real directory for its inode numbers and second process.
std::string listing(const std::string& compression) {
  return "                       TESSARIN FILE MAINTENANCE\r\n\r\n"
         "FILE DEFINITION FOR FILE # 4\r\n----\r\n"
         "Root name       : PARTS\r\nDisplay name    : Parts\r\nLogical name    : PARTS\r\n----\r\n"
         "Record length   : 40\r\nMaximum records : 500\r\nCompression     : " + compression +
         "\r\nRe-use deleted  : YES\r\nRe-read option  : YES\r\nHeader checks   : YES\r\n\r\n"
         "No. Name Type Length Offset Index\r\n"
         " 1  CODE A 10 1 1\r\n 2  NAME A 30 11 2\r\n\r\n"
         "Index Field Desc Case Segs\r\n"
         " 1  CODE NO NO - - 1\r\n ----\r\n 2  NAME NO YES - - 2\r\n    RECNUM NO NO\r\n ----\r\n";
}

// The buffer is cleared first so that nothing of the record before is carried into the new one. A
// failed ASSERT leaves only this helper, not the test that called it.
void add(int n, const char* code, const char* name) {
  db_clear(n);
  ASSERT_TRUE(put_field_string(n, 1, code));
  ASSERT_TRUE(put_field_string(n, 2, name));
  ASSERT_TRUE(db_save(n)) << error_number();
}

class EmptyTest : public test::EngineOnFakeFiles {
 protected:
  // The base class has to prepare the fake files before the list can be put there.
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    fake.put("filelist.cfg", test::fixture_filelist({}, 4));
  }
  // Creation is asked for with 0 and must return 4, the number in the listing's heading. The codes
  // go in out of key order (B1, A2, C3), so record order and index order differ.
  void make(const std::string& compression) {
    fake.put("PARTS.DEF", listing(compression));
    ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4) << error_number();
    ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
    add(4, "B1", "Bolt");
    add(4, "A2", "Anchor");
    add(4, "C3", "Clamp");
  }
};

TEST_F(EmptyTest, APlainFileIsEmptiedInPlace) {
  make("NONE");
  std::string before = file("PARTS.DAT");
  // The block is fetched before emptying and read again afterwards, so these checks also show that
  // the same block is kept up to date.
  FCB_T* f = open_file_block(4);
  ASSERT_EQ(db_empty(4), 1) << error_number();
  std::string after = file("PARTS.DAT");
  // The header takes 3072 bytes, and the one slot left after it is slot 0, as long as a record: 40
  // bytes.
  ASSERT_EQ(after.size(), 3072u + 40u);
  EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t*>(after.data())), 0u);      // highest
  EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t*>(after.data()) + 8), 0u);  // in use
  EXPECT_EQ(after.substr(12, 4), before.substr(12, 4));                          // maximum
  // Bytes 20 to 75 and 78 to 3071 must come through unchanged. Bytes 4 to 7, 16 to 19 and 76 to 77
  // are left out of the comparison.
  EXPECT_EQ(after.substr(20, 56), before.substr(20, 56));
  EXPECT_EQ(after.substr(78, 3072 - 78), before.substr(78, 3072 - 78));
  EXPECT_EQ(after.substr(3072), std::string(40, '\0'));
  // An index on CODE has keys of 10 bytes; the emptied index file must equal a newly built one
  // without entries.
  EXPECT_EQ(file("PARTS.K1"), test::fixture_index_file(10, 2, {}));
  EXPECT_EQ(fcb_u32(f, H_IN_USE), 0u);
  EXPECT_EQ(record_status(4), 0);
  // The open file goes on: nothing is found, a new record gets number 1, the indexes agree.
  clear_error();
  db_clear(4);
  // From a blank buffer, a search for a greater key would reach the first record if one were left.
  EXPECT_FALSE(db_find(4, 1, FIND_GT));
  EXPECT_EQ(error_number(), 42);
  clear_error();
  add(4, "Z9", "Zip");
  EXPECT_EQ(fcb_current_record(f), 1);
  // The verifier returns the text of a fault, so an empty string means that data and indexes
  // agree.
  EXPECT_EQ(test::verify_file_indexes(4), "");
  db_clear(4);
  put_field_string(4, 1, "Z9");
  EXPECT_TRUE(db_find(4, 1, FIND_EQ)) << error_number();
}

TEST_F(EmptyTest, AReadOnlyFileIsRefused) {
  make("NONE");
  std::string before = file("PARTS.DAT");
  // The mode is set on the open file only; the refusal must come before a byte of the data file is
  // written.
  set_file_mode(4, MODE_READ_ONLY);
  EXPECT_EQ(db_empty(4), 0);
  EXPECT_EQ(error_number(), 63);
  EXPECT_EQ(file("PARTS.DAT"), before);
  EXPECT_EQ(fcb_mode(open_file_block(4)), MODE_READ_ONLY);
  clear_error();
  // File 9 was not opened here, so it is refused with a different error from that of the read-only
  // file.
  EXPECT_EQ(db_empty(9), 0);
  EXPECT_EQ(error_number(), 72);
}

TEST_F(EmptyTest, ACompressedFileGetsANewStore) {
  make("STANDARD");
  // Three stored records must have taken the store past 1024 bytes, or its shrinking to 512 would
  // prove little.
  ASSERT_GT(file("PARTS.VLD").size(), 1024u);
  ASSERT_EQ(db_empty(4), 1) << error_number();
  std::string vld = file("PARTS.VLD");
  ASSERT_EQ(vld.size(), 512u);
  // The first word reads 1024 while the file is 512 bytes long, so it is not the length of the
  // file.
  EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t*>(vld.data())), 1024u);
  // A compressed file has slots of 4 bytes, so header and slot 0 make 3076 bytes.
  EXPECT_EQ(file("PARTS.DAT").size(), 3072u + 4u);
  add(4, "Q1", "Quill");
  EXPECT_EQ(fcb_current_record(open_file_block(4)), 1);
  db_clear(4);
  put_field_string(4, 1, "Q1");
  EXPECT_TRUE(db_find(4, 1, FIND_EQ)) << error_number();
}

TEST_F(EmptyTest, CustomCompressionBecomesStandard) {
  make("STANDARD");
  // Give the file a custom table of its own (the standard codes, stored in its .VLD).
  FCB_T* f = open_file_block(4);
  std::vector<uint8_t> form(2 + CODE_TABLE_SIZE);
  // The length in front of the table counts its own two bytes as well.
  put_le16(form.data(), uint16_t(form.size()));
  std::memcpy(form.data() + 2, standard_code_table(), CODE_TABLE_SIZE);
  // The table has to be in the store before the header can point to it; an offset of 0 means that
  // storing failed.
  uint32_t at = vld_store(f->vld, form.data());
  ASSERT_NE(at, 0u);
  fcb_set_u32(f, H_CODE_TABLE_OFFSET, at);
  fcb_set_byte(f, H_COMPRESSION, 3);
  ASSERT_EQ(write_header(f), 0);
  // Closing and opening again makes the engine take the compression from the header just written.
  db_close(4);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
  // The block is looked up again, because the old pointer belongs to the file that was closed.
  f = open_file_block(4);
  ASSERT_EQ(fcb_compression(f), 3);
  ASSERT_EQ(db_empty(4), 1) << error_number();
  EXPECT_EQ(fcb_compression(f), 2);
  // The change must reach the header on disk, not only the one in memory.
  EXPECT_EQ(file("PARTS.DAT")[31], 2);
  add(4, "K1", "Key");
  // Another close and open shows that the record saved after emptying can be read back with what
  // the files alone hold.
  db_close(4);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
  db_clear(4);
  put_field_string(4, 1, "K1");
  ASSERT_TRUE(db_find(4, 1, FIND_EQ)) << error_number();
  // NAME has 30 characters, and one more byte takes the terminating zero.
  char name[31];
  get_field_text(4, 2, name, sizeof name);
  EXPECT_EQ(std::string(name).substr(0, 3), "Key");
}

TEST_F(EmptyTest, AnOlderLayoutFileKeepsItsLayout) {
  test::FIX_HEADER_T h;
  h.layout = 0;
  h.record_length = 16;
  h.header_blocks = 1;
  h.logical = "OLD";
  h.fields = {{1, 8, 0, 0, 1}, {9, 8, 0}};
  h.indexes = {{{1}, {}}};
  // Two records are in use beforehand, so the counters have something to lose.
  h.highest = h.in_use = 2;
  fake.put("filelist.cfg", test::fixture_filelist({{2, "OLD", "Old", "OLD"}}, 4));
  fake.put("OLD.DAT", test::fixture_data_file(h, {"AAAAAAAAxxxxxxxx", "BBBBBBBByyyyyyyy"}));
  fake.put("OLD.K1", test::fixture_index_file(8, 2, {}));
  ASSERT_EQ(db_open(2, 1, 8, 4), 0) << error_number();
  ASSERT_EQ(db_empty(2), 1) << error_number();
  // The same description with its counters at zero gives the expected header, so any other
  // difference within the compared bytes shows up.
  h.highest = h.in_use = 0;
  std::string dat = file("OLD.DAT");
  std::string expected = test::fixture_header(h);
  // This layout has a header of one 512-byte block, followed by slot 0 of 16 bytes.
  ASSERT_EQ(dat.size(), 512u + 16u);
  EXPECT_EQ(dat.substr(0, 196 + 16), expected.substr(0, 196 + 16));
  EXPECT_EQ(dat[29], 0);
  EXPECT_EQ(dat.substr(512), std::string(16, '\0'));
}

// Real files and a second process: while this program holds lock-all, emptying keeps the lock
// and the same files (no close and reopen).
TEST(EmptyLocks, TheLockAllLockAndTheFilesStay) {
  test::TempDir dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The engine is given relative names, so the temporary directory becomes the current one until
  // the end of the test.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  test::start_engine(true);
  dir.write("filelist.cfg", std::string(5 * 128, '\0'));
  dir.write("PARTS.DEF", listing("STANDARD"));
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4) << error_number();
  ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
  add(4, "B1", "Bolt");
  struct stat before_dat, before_vld;
  // Either spelling of the name will do; the call that succeeds fills the structure.
  ASSERT_EQ(stat("parts.dat", &before_dat) == 0 || stat("PARTS.DAT", &before_dat) == 0, true);
  ASSERT_EQ(stat("parts.vld", &before_vld) == 0 || stat("PARTS.VLD", &before_vld) == 0, true);
  ASSERT_TRUE(lock_all_files());
  ASSERT_EQ(db_empty(4), 1) << error_number();
  // Another process is refused the lock-all byte: it stayed locked throughout.
  pid_t pid = fork();
  if (pid == 0) {
    // The child needs an open of its own: a lock of this kind belongs to the open file
    // description, and descriptors inherited through fork would share the parent's.
    int fd = open("parts.dat", O_RDWR);
    if (fd < 0) fd = open("PARTS.DAT", O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 3073;
    fl.l_len = 1;
    // The exit code is 0 when the lock is refused and 1 when it is granted. _exit keeps the child
    // from running the parent's exit handlers and test reporting.
    _exit(fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 1 : 0);
  }
  int status = 0;
  // The child must have finished before the lock is released below, or it could find the byte
  // free.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock-all byte was free";
  unlock_all_files();
  struct stat after_dat, after_vld;
  ASSERT_EQ(stat("parts.dat", &after_dat) == 0 || stat("PARTS.DAT", &after_dat) == 0, true);
  ASSERT_EQ(stat("parts.vld", &after_vld) == 0 || stat("PARTS.VLD", &after_vld) == 0, true);
  // Equal inode numbers show that the files were cut down in place and not replaced by new ones.
  EXPECT_EQ(after_dat.st_ino, before_dat.st_ino);
  EXPECT_EQ(after_vld.st_ino, before_vld.st_ino);
  EXPECT_EQ(after_dat.st_size, 3072 + 4);
  // No fixture cleans up after this test, so it takes down the engine's global state itself before
  // leaving the directory.
  db_close_all();
  filelist_close();
  file_pool_close_all(1);
  clear_devices();
  set_multiuser(false);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
}  // namespace qx
