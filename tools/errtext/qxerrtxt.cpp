// Writes the error-text files of an installation from the table of error texts: group 0 into
// VORNERRS.DAT, group g into QXERR00g.DAT. Each is a data file of the current layout with one
// 40-character field, its record i holding the text of error index i.
//   qxerrtxt TABLE OUTDIR
// TABLE lines: "<number> <text>"; blank lines and lines beginning with "#" are skipped.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace {

constexpr size_t HEADER_SIZE = 3072;
constexpr size_t RECORD_LENGTH = 64;
constexpr size_t TEXT_LENGTH = 40;

void put16(std::string& b, size_t at, unsigned v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// CRC-16 with polynomial 0x1021 and initial value 0xFFFF, as the header check words use.
unsigned crc16(const std::string& b, size_t from, size_t to) {
  unsigned crc = 0xFFFF;
  for (size_t i = from; i < to; ++i) {
    crc ^= unsigned(uint8_t(b[i])) << 8;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return crc;
}

std::string error_file(const std::map<int, std::string>& texts) {
  int highest = texts.empty() ? 0 : texts.rbegin()->first;
  std::string f(HEADER_SIZE + RECORD_LENGTH * size_t(highest + 1), '\0');
  put32(f, 0, uint32_t(highest));        // highest record number used
  put32(f, 8, uint32_t(texts.size()));   // records in use
  put32(f, 12, 4095);                    // maximum number of records
  f[28] = 30;
  f[29] = 30;
  put16(f, 152, 512 / RECORD_LENGTH);    // records per block
  put16(f, 154, RECORD_LENGTH);          // record length
  f[163] = char(HEADER_SIZE / 512);      // header blocks
  f[165] = 1;                            // one field: the text
  f[173] = 1;                            // little-endian
  std::memcpy(&f[720], "ERRTEXT", 7);
  put16(f, 736, 1);                      // field 1 at position 1
  f[739] = char(TEXT_LENGTH);            // 40 bytes, type A
  put16(f, 76, crc16(f, 20, 736 + 8));
  for (const auto& [index, text] : texts) {
    std::string padded = text.substr(0, TEXT_LENGTH);
    padded.resize(TEXT_LENGTH, ' ');
    f.replace(HEADER_SIZE + RECORD_LENGTH * size_t(index), TEXT_LENGTH, padded);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qxerrtxt TABLE OUTDIR\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "qxerrtxt: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::map<int, std::map<int, std::string>> groups;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    char* end = nullptr;
    long number = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || number < 1 || number > 0x7FFE || (number & 0xFFF) == 0) {
      std::cerr << argv[1] << ":" << line_number << ": bad error number\n";
      return 1;
    }
    std::string text = end;
    size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? "" : text.substr(first);
    if (text.size() > TEXT_LENGTH) {
      std::cerr << argv[1] << ":" << line_number << ": text longer than 40 characters\n";
      return 1;
    }
    auto& group = groups[int(number >> 12)];
    if (group.count(int(number & 0xFFF))) {
      std::cerr << argv[1] << ":" << line_number << ": error " << number << " given twice\n";
      return 1;
    }
    group[int(number & 0xFFF)] = text;
  }
  for (const auto& [group, texts] : groups) {
    char name[16];
    if (group == 0)
      std::snprintf(name, sizeof name, "VORNERRS.DAT");
    else
      std::snprintf(name, sizeof name, "QXERR%03d.DAT", group);
    std::string path = std::string(argv[2]) + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string bytes = error_file(texts);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
      std::cerr << "qxerrtxt: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
