// ZEPPRDVR: makes a smaller printer overlay for the word processor. It lists the driver
// blocks of the overlay, asks which to keep, and writes a new overlay with only those blocks
// and a directory naming only their drivers; the old overlay is kept with the extension BAK.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exits.h"
#include "platform/plat.h"
#include "platform/zepcon.h"
#include "zeptools/zepmain.h"
#include "zeptools/zepdos.h"
#include "zeptools/zepfile.h"

namespace qx::zep {
namespace {

const int kMaxDrivers = 64;
const int kAnswerMax = 71;

// One entry of the driver table.
struct DRIVER_T {
  char name[6];
  uint32_t first_record;  // the first record of the driver's block
  int block;              // the block's number in directory order, from 0
};

// One driver block: its group of the directory (bytes [dir_begin, dir_end) of the directory
// stream) and its first record in the file.
struct BLOCK_T {
  size_t dir_begin = 0, dir_end = 0;
  uint32_t first_record = 0;
  bool keep = false;
};

void say(const char* text) {
  con_tty_text(text);
  con_tty_text("\r\n");
}

// Ends the program with `text` (a message line), the file closed.
int fail(RECFILE_T& f, const char* text) {
  rec_close(f);
  say(text);
  return 1;
}

// Reads the directory stream byte by byte from record 1 on; a byte of a record that cannot be
// read sets `bad`.
struct DirReader {
  RECFILE_T& f;
  uint32_t record = 0;
  uint8_t buf[kRecord] = {};
  int pos = kRecord;
  bool bad = false;
  std::vector<uint8_t> bytes = {};  // every byte read, in order

  uint8_t next() {
    if (bad) return 0;
    if (pos == kRecord) {
      ++record;
      int rc = rec_read(f, record, buf);
      if (rc != 0 && rc != 3) {
        bad = true;
        return 0;
      }
      pos = 0;
    }
    uint8_t b = buf[pos++];
    bytes.push_back(b);
    return b;
  }
  uint16_t word() {
    uint8_t lo = next();
    return uint16_t(lo | (next() << 8));
  }
};

// Reads the answer: decimal numbers separated by commas, blanks allowed before a number.
// Marks the blocks to keep; false for anything else, a 0 or a number beyond `blocks`.
bool parse_answer(const std::string& answer, std::vector<BLOCK_T>& blocks) {
  size_t i = 0;
  for (;;) {
    while (i < answer.size() && answer[i] == ' ') ++i;
    if (i >= answer.size() || !std::isdigit((unsigned char)answer[i])) return false;
    uint32_t n = 0;
    for (; i < answer.size() && std::isdigit((unsigned char)answer[i]); ++i)
      if (n < 100000) n = n * 10 + uint32_t(answer[i] - '0');  // a long run stays too large
    if (n == 0 || n > blocks.size()) return false;
    blocks[n - 1].keep = true;
    if (i == answer.size()) return true;
    if (answer[i] != ',') return false;
    ++i;
  }
}

// Collects output into 128-byte records and writes each as it fills.
struct RecordWriter {
  RECFILE_T& f;
  uint32_t record;
  uint8_t buf[kRecord] = {};
  int fill = 0;
  bool ok = true;

  void put(uint8_t b) {
    buf[fill++] = b;
    if (fill == kRecord) {
      if (ok && !rec_write(f, record, buf)) ok = false;
      ++record;
      fill = 0;
    }
  }
};

int run(int argc, char** argv) {
  if (argc < 2) {
    con_tty_text(
        "\r\nThis program allows you to make a new printer overlay for ZEP.COM by\r\n"
        "extracting only required printer drivers from an existing overlay file.\r\n"
        "\r\n"
        "Enter the command line as:  ZEPPRDVR ZEPPRINT.OVR\r\n");
    return 1;
  }
  RECFILE_T old;
  std::string name = argv[1];
  DOSNAME_T dn;
  bool dos_name = split_dos_name(name, false, &dn);
  std::string ext;
  for (char c : dn.ext) ext += char(std::toupper((unsigned char)c));
  if (ext == "BAK" || ext == "$$$") return fail(old, "BAK or $$$ file not allowed.");
  if (!dos_name || !rec_open(name, &old)) return fail(old, "Can't find overlay file specified.");
  uint32_t records = rec_count(old);

  // The directory: groups of driver entries, each group ended by a 0 byte and the block's
  // length; a 0 byte after a length ends the directory.
  DirReader in{old};
  std::vector<DRIVER_T> drivers;
  std::vector<BLOCK_T> blocks;
  uint32_t position = 0;  // records from the end of the directory to the current block
  uint8_t b = in.next();
  if (in.bad) return fail(old, "Bad overlay file.");
  if (b == 0) return fail(old, "No drivers found.");
  while (b != 0) {
    BLOCK_T block;
    block.dir_begin = in.bytes.size() - 1;
    block.first_record = position;
    do {
      DRIVER_T d;
      d.name[0] = char(b);
      for (int i = 1; i < 6; ++i) d.name[i] = char(in.next());
      if (in.bad) return fail(old, "Bad overlay file.");
      for (char c : d.name)
        if ((unsigned char)c < 0x20) return fail(old, "Bad driver name.");
      if (drivers.size() == size_t(kMaxDrivers)) return fail(old, "Too many drivers.");
      d.block = int(blocks.size());
      drivers.push_back(d);
      in.word();  // copied with the directory, not interpreted
      b = in.next();
      if (in.bad) return fail(old, "Bad overlay file.");
    } while (b != 0);
    uint16_t length = in.word();
    if (in.bad) return fail(old, "Bad overlay file.");
    block.dir_end = in.bytes.size();
    blocks.push_back(block);
    position += (uint32_t(length) + kRecord - 1) / kRecord;
    b = in.next();
    if (in.bad) return fail(old, "Bad overlay file.");
  }
  // The terminating 0 byte lies in the directory's last record; the blocks follow it.
  size_t terminator = in.bytes.size() - 1;
  uint32_t first_block = uint32_t(1 + terminator / kRecord + 1);
  for (BLOCK_T& bl : blocks) bl.first_record += first_block;
  for (DRIVER_T& d : drivers) d.first_record = blocks[size_t(d.block)].first_record;
  // Every block must begin inside the file (the last one runs to its end).
  if (blocks.back().first_record > records) return fail(old, "Bad overlay file.");

  con_tty_text("\r\nDrivers which are in the current printer overlay file:\r\n\n");
  for (size_t i = 0; i < blocks.size(); ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "%2u", unsigned(i + 1));
    con_tty_text(line);
    for (const DRIVER_T& d : drivers) {
      if (d.block != int(i)) continue;
      con_tty(' ');
      for (char c : d.name) con_tty(uint8_t(c));
    }
    con_tty_text("\r\n");
  }
  con_tty_text(
      "\r\n\nFind the names of the drivers which you want to keep from the list above and\r\n"
      "note the line numbers for them.  Enter the numbers separated by commas after\r\n"
      "the question mark below.\r\n? ");
  std::string answer;
  if (dos_read_line(&answer, kAnswerMax) != 0 || answer.empty()) {
    con_tty_text("\r\n");
    rec_close(old);
    return 0;
  }
  con_tty('\n');
  if (!parse_answer(answer, blocks))
    return fail(old, "You may only type numbers from the list above.");

  // The new overlay: "$$$" beside the old one.
  std::string new_name = with_extension(dn, "$$$");
  RECFILE_T out;
  if (!rec_create(new_name, &out, name)) return fail(old, "Can't create new file.");
  uint8_t rec[kRecord];
  bool ok = rec_read(old, 0, rec) >= 0 && rec_write(out, 0, rec);
  RecordWriter w{out, 1};
  for (const BLOCK_T& bl : blocks)
    if (bl.keep)
      for (size_t i = bl.dir_begin; i < bl.dir_end; ++i) w.put(in.bytes[i]);
  // The end of the directory, and zeros to the end of its record: the blocks then begin
  // right after the record that holds the terminator, where the reader looks for them.
  w.put(0);
  while (w.fill != 0) w.put(0);
  ok = ok && w.ok;
  uint32_t to = w.record;
  for (size_t i = 0; ok && i < blocks.size(); ++i) {
    if (!blocks[i].keep) continue;
    uint32_t end = i + 1 < blocks.size() ? blocks[i + 1].first_record : records;
    for (uint32_t r = blocks[i].first_record; ok && r < end; ++r) {
      int rc = rec_read(old, r, rec);
      if (rc < 0) {
        rec_close(out);
        return fail(old, "Bad overlay file.");
      }
      ok = rec_write(out, to++, rec);
    }
  }
  if (!rec_close(out)) ok = false;
  rec_close(old);
  if (!ok) {
    say("Can't store new file.  Disk may be full.");
    return 1;
  }

  // The old overlay becomes the BAK file and the new one takes its name; each step is checked
  // so that the old overlay is never lost, and a termination signal waits for the last one.
  // (A rename replaces the file: hard links of the old overlay keep the old content.)
  plat::CRITICAL_GUARD_T replacing;
  std::string bak = with_extension(dn, "BAK");
  if (!rec_delete(bak) || !rec_rename(name, bak)) {
    say("Can't rename old overlay.  Old overlay left in place.");
    return 1;
  }
  if (!rec_rename(new_name, name)) {
    if (rec_rename(bak, name)) say("Can't rename new overlay.  Old overlay left in place.");
    else say("Can't rename new overlay.  Old overlay has BAK file type.");
    return 1;
  }
  say("New printer overlay complete.  Old overlay has BAK file type.");
  return 0;
}

}  // namespace
}  // namespace qx::zep

int main(int argc, char** argv) { return qx::zep::run_zep_tool(argc, argv, qx::zep::run); }
