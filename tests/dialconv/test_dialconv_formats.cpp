// DIALCONV end to end on hand-built files: the user data base and Telvo directory readers,
// a damaged phone book, how text fields are split, and the characters a text file cannot
// hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dialconv/dialconv.h"
#include "dialconv/pbfile.h"
#include "lib/bytes.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"
#include "tests/support/runprog.h"

using qx::test::TempDir;

namespace {

struct RUN_T {
  int code = -1;
  std::string out, err;
};

RUN_T run(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{qx::test::program_path("dialconv")};
  argv.insert(argv.end(), args.begin(), args.end());
  qx::test::PROGRAM_RUN_T p = qx::test::run_program(argv, dir.path());
  return RUN_T{p.code, p.out, p.err};
}

const std::string banner =
    "DIALCONV - Version 1.03  Fax phone book converter for KTF, text, data base and Telvo "
    "files\n";

std::string le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
void put(std::string* b, size_t at, const std::string& s) { b->replace(at, s.size(), s); }

// ---- user data base

std::string dat_user(const std::string& id, const std::string& name, const std::string& bill) {
  std::string r(190, '\0');
  r[0] = 0;
  put(&r, 1, id);
  put(&r, 65, name);
  put(&r, 97, bill);
  return r;
}

std::string dat_group(const std::string& name, const std::vector<int>& members) {
  std::string r(190, '\0');
  r[0] = 1;
  put(&r, 1, name);
  for (int m : members) r[size_t(49 + m / 8)] = char(r[size_t(49 + m / 8)] | (0x80 >> (m % 8)));
  return r;
}

std::string dat_file(const std::vector<unsigned>& users, const std::vector<unsigned>& groups,
                     const std::vector<std::pair<int, std::string>>& records) {
  std::string b(4536, '\0');
  put(&b, 34, le16(unsigned(users.size())));
  for (size_t i = 0; i < users.size(); ++i) put(&b, 36 + 2 * i, le16(users[i]));
  put(&b, 2084, le16(unsigned(groups.size())));
  for (size_t i = 0; i < groups.size(); ++i) put(&b, 2086 + 2 * i, le16(groups[i]));
  for (auto& [n, r] : records) {
    size_t at = 4536 + 190 * size_t(n);
    if (b.size() < at + 190) b.resize(at + 190, '\0');
    put(&b, at, r);
  }
  return b;
}

std::string standard_dat() {
  return dat_file({0, 0xFFFF, 2, 9, 400, 1}, {0, 1},
                  {{0, dat_user("u0", "", "B0")},
                   {1, dat_group("Crew", {0, 9, 400})},
                   {2, dat_user("u2", "Two", "B2")},
                   {9, dat_user("u9", "Nine", "B9")},
                   {400, dat_user("u400", "Far", "B400")}});
}

TEST(DialconvFormats, UserDataBase) {
  TempDir d;
  d.write("users.dat", standard_dat());
  RUN_T r = run(d, {"users.dat", "users.csv"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, banner);
  EXPECT_EQ(d.read("users.csv"),
            "\"Name\",\"FAX Number\",\"Hdw\",\"User ID\",\"Billing Code\"\r\n"
            "\"u0\",\":u0\",0,\"u0\",\"B0\"\r\n"
            "\"Two\",\":u2\",0,\"u2\",\"B2\"\r\n"
            "\"Nine\",\":u9\",0,\"u9\",\"B9\"\r\n"
            "\"Far\",\":u400\",0,\"u400\",\"B400\"\r\n"
            "\"Crew\",\"\",255,\"\",\"\"\r\n"
            "\"u0\",\":u0\",0,\"u0\",\"B0\"\r\n"
            "\"Nine\",\":u9\",0,\"u9\",\"B9\"\r\n"
            "\"Far\",\":u400\",0,\"u400\",\"B400\"\r\n"
            "\"Crew\",\"\",254,\"\",\"\"\r\n");
}

TEST(DialconvFormats, DamagedUserDataBase) {
  std::string good = standard_dat();
  struct {
    const char* what;
    size_t offset;
    std::string patch;
    int code;
    std::string out;    // after the banner
    std::string lines;  // the individuals of the converted file, before the group
  } cases[] = {
      {"user index count beyond the header", 34, le16(1025), 71,
       "Invalid user data base file header.\n\n", ""},
      {"group index count beyond the header", 2084, le16(1226), 71,
       "Invalid user data base file header.\n\n", ""},
      {"user name without NUL", 4536 + 190 * 2 + 65, std::string(32, 'n'), 0,
       "Invalid user data base record.\n\n", "u0\t:u0\t0\tu0\tB0\r\n"},
      {"user index beyond the file", 36 + 2 * 3, le16(500), 0, "",
       "u0\t:u0\t0\tu0\tB0\r\nTwo\t:u2\t0\tu2\tB2\r\n"},
  };
  for (auto& c : cases) {
    TempDir d;
    std::string b = good;
    put(&b, c.offset, c.patch);
    d.write("users.dat", b);
    RUN_T r = run(d, {"users.dat", "users.tsv", "/TSV"});
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.out, banner + c.out) << c.what;
    std::string tsv = d.read("users.tsv");
    if (c.code == 0) {
      // The reading of individuals ended at the bad record; the groups were read after it.
      size_t first = tsv.find("\r\n") + 2;
      EXPECT_EQ(tsv.substr(first, c.lines.size() + 5), c.lines + "Crew\t") << c.what;
    }
  }
}

// ---- Telvo fax directory

struct FXD_BUILDER_T {
  std::string b;
  explicit FXD_BUILDER_T(int count, const char* version = "1.12", unsigned word = 112) {
    b = std::string("FAX Directory, Version ") + version + "\r\n\x1a";
    b += '\0';
    b += '\0';
    b += le16(word) + le16(unsigned(count)) + std::string(8, '\0');
  }
  uint32_t here() const { return uint32_t(b.size()); }
  uint32_t record(unsigned id, unsigned size, const std::string& body) {
    uint32_t at = here();
    b += le16(id) + le16(size) + le32(0) + le32(0) + body;
    return at;
  }
  uint32_t index() { return record(1, 332, std::string(320, '\0')); }
  uint32_t entry(const std::vector<std::string>& s, bool hdw1) {
    std::string text;
    for (auto& x : s) text += x + '\0';
    std::string sub(22, '\0');
    put(&sub, 14, le16(unsigned(text.size())));
    put(&sub, 16, le16(hdw1 ? 1 : 0));
    return record(2, unsigned(34 + text.size()), sub + text);
  }
  uint32_t group(const std::string& name, uint32_t first_tag) {
    std::string text = name + '\0';
    std::string sub(12, '\0');
    put(&sub, 6, le16(unsigned(text.size())));
    put(&sub, 8, le32(first_tag));
    return record(4, unsigned(24 + text.size()), sub + text);
  }
  uint32_t tag(uint32_t next, uint32_t entry_at) {
    return record(3, 28, le32(next) + le32(0) + le32(entry_at) + le32(0));
  }
  // Rewrites the 32-bit word at `at`.
  void patch32(uint32_t at, uint32_t v) { put(&b, at, le32(v)); }
};

// Alice, a stray byte, Bob, and the group Team of both, whose tags follow it.
std::string standard_fxd(const char* version = "1.12", unsigned word = 112) {
  FXD_BUILDER_T f(3, version, word);
  f.index();
  uint32_t alice = f.entry({"Alice", "ca", "va", "fa", "ma"}, false);
  f.b += '\x07';
  uint32_t bob = f.entry({"Bob", "cb", "vb", "fb", "mb"}, true);
  uint32_t team = f.group("Team", 0);
  uint32_t tag1 = f.tag(0, alice);
  uint32_t tag2 = f.tag(0, bob);
  f.patch32(tag1 + 12, tag2);
  f.patch32(team + 12 + 8, tag1);
  f.record(5, 16, "abcd");
  return f.b;
}

const std::string fxd_csv =
    "\"Name\",\"FAX Number\",\"Hdw\",\"Comment\",\"Voice Phone\",\"Modem Phone\"\r\n"
    "\"Alice\",\"fa\",0,\"ca\",\"va\",\"ma\"\r\n"
    "\"Bob\",\"fb\",1,\"cb\",\"vb\",\"mb\"\r\n"
    "\"Team\",\"\",255,\"\",\"\",\"\"\r\n"
    "\"Alice\",\"fa\",0,\"ca\",\"va\",\"ma\"\r\n"
    "\"Bob\",\"fb\",1,\"cb\",\"vb\",\"mb\"\r\n"
    "\"Team\",\"\",254,\"\",\"\",\"\"\r\n";

TEST(DialconvFormats, TelvoDirectory) {
  // Version 1.11 is read like 1.12. The stray byte is passed once in each reading pass.
  for (auto [version, word] : {std::pair{"1.12", 112u}, std::pair{"1.11", 111u}}) {
    TempDir d;
    d.write("fax.fxd", standard_fxd(version, word));
    RUN_T r = run(d, {"fax.fxd", "fax.csv"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, banner + "Invalid Telvo record ID.\n\n" + "Invalid Telvo record ID.\n\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(d.read("fax.csv"), fxd_csv) << version;
  }
}

TEST(DialconvFormats, DamagedTelvoDirectory) {
  TempDir d;
  // A header that is not a Telvo header.
  std::string bad = standard_fxd();
  bad[24] = '2';
  d.write("bad.fxd", bad);
  RUN_T r = run(d, {"bad.fxd", "bad.csv"});
  EXPECT_EQ(r.code, 71);
  EXPECT_EQ(r.out, banner + "Invalid Telvo database file header.\n\n");

  // A group whose tag chain comes back to itself ends after 1000 members.
  FXD_BUILDER_T f(2);
  uint32_t alice = f.entry({"Alice", "", "", "1", ""}, false);
  uint32_t loop = f.group("Loop", 0);
  uint32_t tag = f.tag(0, alice);
  f.patch32(tag + 12, tag);
  f.patch32(loop + 12 + 8, tag);
  d.write("loop.fxd", f.b);
  r = run(d, {"loop.fxd", "loop.tsv"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, banner + "Too many members in Telvo group.\n\n");
  std::string tsv = d.read("loop.tsv");
  size_t members = 0;
  for (size_t at = 0; (at = tsv.find("Alice\t1\t0", at)) != std::string::npos; ++at) ++members;
  EXPECT_EQ(members, 1 + 1000u);

  // An "other" record smaller than its own header is invalid: the reader searches on.
  FXD_BUILDER_T g(1);
  g.record(5, 4, "");
  g.entry({"Carol", "", "", "3", ""}, false);
  d.write("small.fxd", g.b);
  r = run(d, {"small.fxd", "small.tsv"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, banner + "Invalid Telvo record ID.\n\n" + "Invalid Telvo record ID.\n\n");
  EXPECT_NE(d.read("small.tsv").find("Carol\t3\t0"), std::string::npos);

  // An entry whose text does not hold its five strings ends the reading.
  FXD_BUILDER_T h(2);
  h.entry({"Dan", "", "", "4", ""}, false);
  uint32_t short_text = h.entry({"Eve", "", "", "5", ""}, false);
  h.b.back() = 'x';  // the last string loses its NUL
  (void)short_text;
  d.write("text.fxd", h.b);
  r = run(d, {"text.fxd", "text.tsv"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("Invalid Telvo record size."), std::string::npos);
  std::string text = d.read("text.tsv");
  EXPECT_NE(text.find("Dan\t4\t0"), std::string::npos);
  EXPECT_EQ(text.find("Eve"), std::string::npos);
}

// ---- KTF phone book built through the record library

// Writes a phone book with the given individuals (name, value 1, hdw).
void make_book(const std::string& path,
               const std::vector<std::tuple<std::string, std::string, int>>& people) {
  using namespace qx::dc;
  ASSERT_EQ(pb_create_file(path.c_str()), 0);
  PB_HEADER_T h;
  int handle = pb_open_file(path.c_str(), &h);
  ASSERT_GE(handle, 0);
  for (auto& [name, value, hdw] : people) {
    PB_ENTRY_T e;
    std::memset(&e, 0, sizeof e);
    e.kind = KIND_INDIVIDUAL;
    e.hdw = uint8_t(hdw);
    std::strcpy(e.name, name.c_str());
    std::strcpy(e.fax, "1");
    std::strcpy(e.user[0], value.c_str());
    ASSERT_EQ(pb_add_record(handle, &h, &e), 0);
  }
  pb_close_file(handle);
}

TEST(DialconvFormats, DamagedPhoneBookEndsTheReading) {
  TempDir d;
  make_book(d.file("book.pb"), {{"Alice", "a", 0}, {"Bob", "b", 0}, {"Carol", "c", 0}});
  std::string b = d.read("book.pb");
  uint32_t bob = qx::get_le32(reinterpret_cast<const uint8_t*>(b.data()) + 160 + 4);
  put(&b, bob + 8, std::string(32, 'B'));  // Bob's name loses its NUL
  d.write("book.pb", b);
  RUN_T r = run(d, {"book.pb", "book.tsv"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, banner + "Damaged phone book record\n" + "Damaged phone book record\n");
  EXPECT_EQ(d.read("book.tsv"),
            "Name\tFAX Number\tHdw\tVoice Phone\tComment\r\nAlice\t1\t0\ta\t\r\n");
  // No phone book at all.
  d.write("junk.pb", std::string(5000, 'j'));
  r = run(d, {"junk.pb", "junk.tsv"});
  EXPECT_EQ(r.code, 66);
  EXPECT_EQ(r.out, banner + "Invalid phone book file header.  File junk.pb.\n");
}

TEST(DialconvFormats, WhatTextCannotHold) {
  TempDir d;
  // From a binary source: line breaks become blanks, an hdw that would mark a group line
  // refuses the individual.
  make_book(d.file("book.pb"),
            {{"Odd", "x", 255}, {"Multi", "one\r\ntwo\x1a", 0}, {"End", "", 254}});
  RUN_T r = run(d, {"book.pb", "book.csv"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, banner + "Hdw 255 of 'Odd' would mark a group line\n   -- Not added.\n" +
                       "Hdw 254 of 'End' would mark a group line\n   -- Not added.\n");
  EXPECT_EQ(d.read("book.csv"),
            "\"Name\",\"FAX Number\",\"Hdw\",\"Voice Phone\",\"Comment\"\r\n"
            "\"Multi\",\"1\",0,\"one  two \",\"\"\r\n");
  // A double quote cannot stand in a CSV field, nor a tab in a TSV field.
  d.write("q.tsv", "Say \"hi\"\t1\t0\ta\"b\tc\r\n");
  ASSERT_EQ(run(d, {"q.tsv", "q.csv"}).code, 0);
  EXPECT_EQ(d.read("q.csv"),
            "\"Name\",\"FAX Number\",\"Hdw\",\"Voice Phone\",\"Comment\"\r\n"
            "\"Say 'hi'\",\"1\",0,\"a'b\",\"c\"\r\n");
  d.write("t.csv", "\"A\tB\",\"1\",0,\"x\ty\",\"\"\r\n");
  ASSERT_EQ(run(d, {"t.csv", "t.tsv"}).code, 0);
  EXPECT_EQ(d.read("t.tsv"), "Name\tFAX Number\tHdw\tVoice Phone\tComment\r\nA B\t1\t0\tx y\t\r\n");
}

// One header-less line of each text format, read and written as tab-separated (or, for a
// tab-separated source, comma-separated) text.
TEST(DialconvFormats, SplittingTextLines) {
  const std::string t(31, 'T');
  struct {
    const char* what;
    const char* file;
    std::string line;
    std::string want;  // the converted data line
  } cases[] = {
      {"unquoted CSV keeps trailing blanks", "a.csv", "Ann  ,1 ,0,v ,c", "Ann  \t1 \t0\tv \tc"},
      {"quoted CSV holds a comma", "a.csv", "\"A, B\" , \"1\",7,\"\",\"\"", "A, B\t1\t7\t\t"},
      {"CSV hdw text", "a.csv", "\"A\",\"1\",\" +12x\",\"\",\"\"", "A\t1\t12\t\t"},
      {"CSV hdw kept as a byte", "a.csv", "\"A\",\"1\",257,\"\",\"\"", "A\t1\t1\t\t"},
      {"TSV field spills into the next", "a.tsv", t + "XY\t2\t0\tv\tc",
       "\"" + t + "\",\"XY\",2,\"0\",\"v\""},
      {"short TSV line", "a.tsv", "Ann\t5", "\"Ann\",\"5\",0,\"\",\"\""},
      {"TXT line shorter than the fax column", "a.txt", "Ann   \t", "Ann\t\t0\t\t"},
      {"TXT line ending inside the user values", "a.txt",
       std::string("Bea") + std::string(28, ' ') + "12" + std::string(44, ' ') + "3  v1",
       "Bea\t12\t3\tv1\t"},
  };
  for (auto& c : cases) {
    TempDir d;
    d.write(c.file, c.line + "\r\n");
    bool tsv_source = std::strcmp(c.file, "a.tsv") == 0;
    RUN_T r = run(d, {c.file, tsv_source ? "out.csv" : "out.tsv"});
    EXPECT_EQ(r.code, 0) << c.what;
    std::string out = d.read(tsv_source ? "out.csv" : "out.tsv");
    size_t first = out.find("\r\n") + 2;
    EXPECT_EQ(out.substr(first), c.want + "\r\n") << c.what;
  }
}

// ---- damaged files of every readable format, converted in this process on the in-memory
// file table: whatever the bytes, the readers end (the test would hang otherwise) and the
// sanitizers see no access outside a buffer.

// Runs `convert` with the standard output and error streams sent to /dev/null.
template <class F>
int quietly(F convert) {
  std::fflush(stdout);
  std::fflush(stderr);
  int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  int code = convert();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  close(null);
  return code;
}

// A copy of `good` with a few bytes or words changed, or cut short.
std::string mutate(const std::string& good, std::mt19937& rng) {
  std::string b = good;
  int changes = 1 + int(rng() % 4);
  for (int i = 0; i < changes && !b.empty(); ++i) {
    size_t at = rng() % b.size();
    switch (rng() % 4) {
      case 0:
        b[at] = char(rng());
        break;
      case 1:
        b[at] = char(b[at] ^ (1 << (rng() % 8)));
        break;
      case 2: {
        static const unsigned words[] = {0, 1, 11, 12, 86, 87, 999, 1000, 1001, 0x7FFF, 0xFFFF};
        std::string w = le16(words[rng() % (sizeof words / sizeof words[0])]);
        b.replace(at, std::min<size_t>(2, b.size() - at), w.substr(0, b.size() - at));
        break;
      }
      case 3:
        if (rng() % 4 == 0) b.resize(at);
        break;
    }
  }
  return b;
}

TEST(DialconvFormats, DamagedFilesNeverOverrun) {
  using namespace qx::dc;
  qx::plat::FakeFiles fake;
  fake.install();
  make_book("good.pb", {{"Alice", "a", 0}, {"Bob", "b", 1}});
  {
    PB_HEADER_T h;
    int handle = pb_open_file("good.pb", &h);
    ASSERT_GE(handle, 0);
    PB_ENTRY_T g;
    std::memset(&g, 0, sizeof g);
    g.kind = KIND_GROUP;
    std::strcpy(g.name, "Team");
    ASSERT_EQ(pb_add_record(handle, &h, &g), 0);
    ASSERT_EQ(pb_add_member(handle, &h, 2, 0), 0);
    ASSERT_EQ(pb_add_member(handle, &h, 2, 1), 0);
    pb_close_file(handle);
  }
  std::string good_pb;
  ASSERT_TRUE(fake.get("good.pb", &good_pb));
  const std::string csv =
      "\"Name\",\"FAX Number\",\"Hdw\",\"Voice "
      "Phone\",\"Comment\"\r\n\"Carol\",\"3\",0,\"\",\"\"\r\n"
      "\"Team\",\"\",255,\"\",\"\"\r\n\"Alice\",\"1\",0,\"\",\"\"\r\n\"Team\",\"\",254,\"\","
      "\"\"\r\n";
  fake.put("add.csv", csv);
  struct {
    const char* name;
    int format;
    std::string good;
  } sources[] = {
      {"in.pb", FMT_PB, good_pb},
      {"in.dat", FMT_DAT, standard_dat()},
      {"in.fxd", FMT_FXD, standard_fxd()},
      {"in.csv", FMT_CSV, csv},
  };
  std::mt19937 rng(1234);
  overwrite_flag = true;
  for (auto& s : sources) {
    int lines = 0;
    for (int round = 0; round < 1500; ++round) {
      fake.put(s.name, mutate(s.good, rng));
      append_flag = false;
      int code = quietly([&] { return convert_phonebook(s.name, s.format, "out.tsv", FMT_TSV); });
      EXPECT_TRUE(code == 0 || (code >= 66 && code <= 71)) << s.name << " " << code;
      std::string out;
      if (fake.get("out.tsv", &out)) lines += int(std::count(out.begin(), out.end(), '\n'));
    }
    // Most damaged copies still give most of their entries.
    EXPECT_GT(lines, 1500) << s.name;
  }
  // A damaged phone book as the destination of an append.
  for (int round = 0; round < 1500; ++round) {
    fake.put("dest.pb", mutate(good_pb, rng));
    append_flag = true;
    int code = quietly([&] { return convert_phonebook("add.csv", FMT_CSV, "dest.pb", FMT_PB); });
    EXPECT_TRUE(code == 0 || (code >= 67 && code <= 70)) << code;
  }
  append_flag = overwrite_flag = false;
  EXPECT_EQ(fake.open_handles(), 0);
}

}  // namespace
