// DMCOMP record coding: the run coder, the bit coder over a code table, the STANDARD table
// built into the system, and the decoder that turns a stored form back into a record.
#include "lib/isam/dmcomp.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"

namespace qx {

namespace {

// Codes a record into its stored form and back. run_walk is the one place that splits a record
// into runs and literals; sizing, bit counting and writing pass it different receivers, so they
// see the same bytes. dmcomp_measure picks the smaller form, and dmcomp_compress walks the record
// again and requires the same size. dmcomp_expand feeds a RUN_DECODER_T, either straight from the
// data or through the bit tree that build_code_table laid out. The STANDARD table is built from
// the constants below on first use and then shared.
struct STD_CODE_T {
  uint8_t length;
  uint32_t code;
};

// The STANDARD code: for each byte value its length in bits and its bits as a number.
constexpr STD_CODE_T standard_codes[256] = {
    {2, 0x0}, {6, 0x14}, {9, 0x12F}, {9, 0xF2}, {9, 0x12E}, {10, 0x259}, {10, 0x1E1}, {12, 0xCBB}, {9, 0xD1}, {11, 0x4B1}, {17, 0x13A5D}, {17, 0x12DFA}, {16, 0x9D0B}, {17, 0x12DE5}, {17, 0x1970A}, {17, 0x13A54},
    {4, 0xF}, {6, 0x1B}, {9, 0xE0}, {6, 0x22}, {12, 0xE3E}, {11, 0x777}, {9, 0x13B}, {11, 0x77C}, {10, 0x1E9}, {13, 0x1973}, {17, 0x13A1B}, {17, 0x13A1E}, {17, 0x19708}, {17, 0x1970B}, {16, 0x9D09}, {17, 0x13A55},
    {3, 0x5}, {10, 0x32F}, {8, 0xCD}, {8, 0xCC}, {9, 0x1C6}, {9, 0x1DC}, {9, 0xE1}, {10, 0x1E2}, {9, 0xD0}, {10, 0x1E8}, {17, 0x12DD3}, {13, 0x12D1}, {14, 0x2749}, {8, 0xE2}, {6, 0x1F}, {8, 0x7B},
    {6, 0x23}, {6, 0x26}, {5, 0x10}, {5, 0x8}, {7, 0x72}, {6, 0x16}, {7, 0x76}, {8, 0x9C}, {7, 0x67}, {9, 0x1DE}, {15, 0x3C72}, {16, 0x96EC}, {16, 0x9D00}, {16, 0xEECF}, {15, 0x3C05}, {16, 0xEECB},
    {11, 0x4B0}, {7, 0x35}, {8, 0xCA}, {7, 0x75}, {7, 0x70}, {6, 0x17}, {7, 0x4F}, {10, 0x275}, {9, 0xD3}, {7, 0x73}, {12, 0x78F}, {10, 0x1A5}, {6, 0x18}, {7, 0x74}, {4, 0xD}, {7, 0x4A},
    {6, 0x1D}, {12, 0x969}, {6, 0x24}, {6, 0x15}, {6, 0x19}, {5, 0x9}, {8, 0x71}, {9, 0xF3}, {7, 0x39}, {5, 0x18}, {16, 0x9D1E}, {16, 0x9D2C}, {16, 0x9D38}, {16, 0x96EF}, {16, 0x96ED}, {16, 0x96FB},
    {11, 0x71E}, {12, 0x781}, {7, 0x64}, {13, 0x1DF5}, {10, 0x38E}, {12, 0xE3F}, {12, 0xEED}, {13, 0x13A2}, {13, 0x12DC}, {12, 0xCBA}, {17, 0x13A66}, {17, 0x13A18}, {16, 0x9D32}, {17, 0x12DE6}, {17, 0x12DE4}, {17, 0x13A1F},
    {9, 0xF5}, {12, 0xEFB}, {13, 0x1972}, {14, 0x1E38}, {12, 0x78D}, {11, 0x4B6}, {14, 0x32E3}, {14, 0x3BE8}, {14, 0x1E01}, {15, 0x7766}, {17, 0x13A62}, {17, 0x13A63}, {17, 0x13A7D}, {17, 0x13A30}, {16, 0x7808}, {17, 0x13A0A},
    {11, 0x774}, {15, 0x65C3}, {11, 0x775}, {13, 0x1DD8}, {10, 0x3BF}, {11, 0x348}, {12, 0x78C}, {9, 0x196}, {14, 0x3BE9}, {14, 0x32E2}, {17, 0xF1CE}, {17, 0x13A52}, {17, 0x13A53}, {17, 0x13A04}, {17, 0x13A50}, {17, 0x13A56},
    {11, 0x349}, {14, 0x25A1}, {14, 0x25A0}, {15, 0x7764}, {16, 0xEECE}, {11, 0x3C1}, {11, 0x4B5}, {13, 0xF1D}, {14, 0x1E03}, {14, 0x1E00}, {17, 0x13A57}, {17, 0x13A02}, {17, 0x13A03}, {17, 0x13A46}, {16, 0x9D03}, {17, 0x13A47},
    {17, 0x12DD4}, {17, 0x12DD5}, {17, 0x13A0C}, {17, 0x13A0D}, {17, 0x13A42}, {17, 0x13A43}, {17, 0x13A76}, {17, 0x13A77}, {17, 0x13A0E}, {17, 0x13A0F}, {17, 0x12DD2}, {16, 0x9D3A}, {17, 0x13A38}, {17, 0x13A39}, {17, 0x13A5C}, {17, 0x13A5E},
    {17, 0x13A5F}, {17, 0x12DDC}, {17, 0x12DDD}, {17, 0x13A5A}, {17, 0x13A5B}, {17, 0x13A34}, {17, 0x13A35}, {17, 0x13A36}, {17, 0x13A37}, {17, 0x13A3E}, {17, 0x13A3F}, {17, 0x12DD0}, {17, 0x12DD1}, {17, 0x12DF4}, {17, 0x12DF5}, {17, 0x12DFB},
    {17, 0x12DF8}, {17, 0x12DF9}, {17, 0x13A68}, {17, 0x13A69}, {17, 0x13A6C}, {17, 0x13A6D}, {17, 0x13A6E}, {17, 0x13A6F}, {16, 0x96F9}, {17, 0x12DF0}, {17, 0x12DF1}, {17, 0x12DEE}, {17, 0x12DEF}, {17, 0x12DE0}, {17, 0x12DE1}, {17, 0x12DE8},
    {17, 0x12DE9}, {17, 0x12DE2}, {17, 0x12DFE}, {17, 0x12DFF}, {17, 0x12DEA}, {17, 0x13A67}, {17, 0x13A1A}, {17, 0x13A19}, {17, 0x12DFC}, {17, 0x12DFD}, {17, 0x12DEB}, {17, 0x12DE7}, {17, 0x12DE3}, {16, 0x9D19}, {16, 0x96F6}, {16, 0xCB80},
    {16, 0x9D35}, {16, 0xCB81}, {17, 0x13A1C}, {17, 0x13A1D}, {16, 0xCB82}, {16, 0xCB83}, {16, 0x7809}, {16, 0x9D0A}, {16, 0x9D39}, {17, 0x19709}, {17, 0x13A10}, {16, 0x9D3C}, {16, 0x9D1D}, {16, 0x9D3D}, {17, 0x13A11}, {16, 0x9D3F},
    {16, 0x9D20}, {17, 0x13A60}, {17, 0x13A61}, {17, 0x1DD94}, {17, 0x1DD95}, {16, 0x9D22}, {16, 0x96EB}, {16, 0x78E6}, {17, 0x13A7C}, {17, 0x13A51}, {17, 0x13A05}, {17, 0x13A31}, {17, 0xF1CF}, {17, 0x13A09}, {17, 0x13A0B}, {17, 0x13A08},
};

// Whether three equal bytes begin at position i.
bool triple_at(const uint8_t* rec, size_t L, size_t i) {
  // The bound is tested first, so the reads stay inside the record: with L = 5 the last position
  // that can pass is 2.
  return i + 2 < L && rec[i] == rec[i + 1] && rec[i] == rec[i + 2];
}

// Walks the run coding of `rec`, handing each coded byte to `emit`.
template <class EMIT>
void run_walk(const uint8_t* rec, size_t L, EMIT&& emit) {
  size_t i = 0;
  while (i < L) {
    if (triple_at(rec, L, i)) {
      // A run's count byte is 3 to 127, top bit clear, which is how the decoder tells it from a
      // literal. Longer runs are split: 200 equal bytes become counts 127 and 73.
      size_t n = 3;
      while (n < 127 && i + n < L && rec[i + n] == rec[i]) n++;
      emit(uint8_t(n));
      emit(rec[i]);
      i += n;
    } else {
      // A literal takes at least one byte, so the walk advances, and it stops before the next
      // triple or at 127 bytes. Pairs stay inside it: 41 41 42 42 42 (hex) is coded as 82 41 41 03
      // 42.
      size_t j = i + 1;
      while (j < L && j - i < 127 && !triple_at(rec, L, j)) j++;
      emit(uint8_t(0x80 + (j - i)));
      for (size_t k = i; k < j; k++) emit(rec[k]);
      i = j;
    }
  }
}

// The decoder of run-coded bytes, fed one byte at a time.
struct RUN_DECODER_T {
  uint8_t* out;
  size_t limit;
  size_t done = 0;
  int state = 0;       // 0 expects an item's first byte, 1 a run's byte, 2 literal bytes
  unsigned count = 0;  // bytes of the run or literal still to come

  bool full() const { return done >= limit; }
  void feed(uint8_t b) {
    switch (state) {
      case 0:
        // The top bit marks a literal. A byte of 80h announces no bytes, so the state stays 0 and
        // the next byte starts a new item.
        if (b & 0x80) {
          count = b & 0x7F;
          state = count ? 2 : 0;
        } else if (b != 0) {  // a count byte of 0 stands for nothing
          count = b;
          state = 1;
        }
        break;
      case 1:
        while (count > 0 && done < limit) {
          out[done++] = b;
          count--;
        }
        // The run ends here even when the limit cut it short; the next item's first byte
        // overwrites what is left in count.
        state = 0;
        break;
      default:
        // A byte past the limit is dropped but still counted, so the decoder keeps its place in
        // the item.
        if (done < limit) out[done++] = b;
        if (--count == 0) state = 0;
        break;
    }
  }
};

// The code of byte b left-aligned in 32 bits.
uint32_t left_code(const uint8_t* table, uint8_t b, int length) {
  // A code's bytes sit in the last nbytes of the four CT_BITS arrays. The 9-bit code 12Fh is held
  // as 97h and 80h in arrays 2 and 3 and comes back as 97800000h. The length must be 0 to 32; for
  // 0 the return avoids a shift by 32, which is undefined.
  int nbytes = (length + 7) / 8;
  uint32_t v = 0;
  for (int k = 4 - nbytes; k < 4; k++) v = (v << 8) | table[CT_BITS + 256 * size_t(k) + b];
  return nbytes == 0 ? 0 : v << (8 * (4 - nbytes));
}

// Total code bits of the run coding of rec; -1 when a byte that occurs has no usable code.
int64_t coded_bits(const uint8_t* table, const uint8_t* rec, size_t L) {
  int64_t bits = 0;
  bool ok = true;
  run_walk(rec, L, [&](uint8_t b) {
    int l = table[CT_LENGTH + b];
    // The walk cannot be stopped from here, so an unusable length is only remembered and turns the
    // final result into -1.
    if (l == 0 || l > 32) ok = false;
    bits += l;
  });
  return ok ? bits : -1;
}

}  // namespace

// Enters the codes one by one into a binary tree, adding nodes as needed, and clears the table on
// the first conflict. Node 0 is the root and no link leads back to it, which frees the value 0 in
// the next arrays to mean that the code ends there.
bool build_code_table(const uint8_t lengths[256], const uint32_t codes[256], uint8_t* table) {
  std::memset(table, 0, CODE_TABLE_SIZE);
  // Marks which (node, bit) places end a code, so that two codes cannot share one.
  bool ends[2][256] = {};
  unsigned nodes = 1;
  for (int s = 0; s < 256; s++) {
    int l = lengths[s];
    if (l == 0) continue;
    if (l > 32) return std::memset(table, 0, CODE_TABLE_SIZE), false;
    uint32_t c = codes[s];
    // The code must fit its length: code 9 with length 3 leaves 9 >> 3 = 1 and is refused. Length
    // 32 is left out because that shift would be undefined.
    if (l < 32 && (c >> l) != 0) return std::memset(table, 0, CODE_TABLE_SIZE), false;
    table[CT_LENGTH + s] = uint8_t(l);
    uint32_t left = c << (32 - l);
    int nbytes = (l + 7) / 8;
    for (int k = 0; k < nbytes; k++)
      table[CT_BITS + 256 * size_t(4 - nbytes + k) + s] = uint8_t(left >> (24 - 8 * k));
    unsigned node = 0;
    for (int i = 0; i < l; i++) {
      int bit = (c >> (l - 1 - i)) & 1;
      size_t next = (bit ? CT_NEXT1 : CT_NEXT0) + node;
      if (i == l - 1) {
        // A code may end neither where a longer one passes on nor where another ends. The second
        // case needs ends, since a next value of 0 also marks a place not used yet.
        if (table[next] != 0 || ends[bit][node]) return std::memset(table, 0, CODE_TABLE_SIZE), false;
        ends[bit][node] = true;
        table[(bit ? CT_LEAF1 : CT_LEAF0) + node] = uint8_t(s);
      } else {
        if (ends[bit][node]) return std::memset(table, 0, CODE_TABLE_SIZE), false;
        if (table[next] == 0) {
          // Node numbers are stored in one byte, so 255 is the last that can be given out.
          if (nodes > 255) return std::memset(table, 0, CODE_TABLE_SIZE), false;
          table[next] = uint8_t(nodes++);
        }
        node = table[next];
      }
    }
  }
  return true;
}

CODE_TABLE_T* standard_code_table_block() {
  // Built at the first call and kept for the life of the program. Callers must not delete it;
  // empty_file compares a file's table with this address before freeing that table.
  static struct STANDARD_T {
    CODE_TABLE_T block;
    STANDARD_T() {
      uint8_t lengths[256];
      uint32_t codes[256];
      for (int s = 0; s < 256; s++) {
        lengths[s] = standard_codes[s].length;
        codes[s] = standard_codes[s].code;
      }
      build_code_table(lengths, codes, block.bytes);
    }
  } standard;
  return &standard.block;
}

const uint8_t* standard_code_table() { return standard_code_table_block()->bytes; }

void code_of(const uint8_t* table, uint8_t b, int* length, uint32_t* code) {
  int l = table[CT_LENGTH + b];
  *length = l;
  *code = (l == 0 || l > 32) ? 0 : left_code(table, b, l) >> (32 - l);
}

void run_encode(const uint8_t* rec, size_t L, std::vector<uint8_t>* out) {
  run_walk(rec, L, [&](uint8_t b) { out->push_back(b); });
}

// The two forms are compared by their uncapped sizes, and a tie keeps the run form. With STANDARD,
// 100 zero bytes run-code to 64h 00h, 2 bytes; their codes take 10 + 2 = 12 bits, also 2 bytes, so
// the result is 2 without the flag.
uint32_t dmcomp_measure(const uint8_t* table, const uint8_t* rec, size_t L) {
  uint32_t run_size = 0;
  run_walk(rec, L, [&](uint8_t) { run_size++; });
  // Sizes that bit 15 cannot be told from are reported as 7FFFh: too large to store.
  uint32_t run_result = run_size > 0x7FFF ? 0x7FFF : run_size;
  if (table == nullptr) return run_result;
  int64_t bits = coded_bits(table, rec, L);
  if (bits < 0) return run_result;
  uint32_t bit_size = uint32_t((bits + 7) / 8);
  if (bit_size >= run_size) return run_result;
  return (bit_size > 0x7FFF ? 0x7FFF : bit_size) | DMCOMP_BITCODED;
}

bool dmcomp_compress(const uint8_t* table, const uint8_t* rec, size_t L, std::vector<uint8_t>* out) {
  out->clear();
  uint32_t measured = dmcomp_measure(table, rec, L);
  bool bitcoded = (measured & DMCOMP_BITCODED) != 0;
  uint32_t size = measured & ~uint32_t(DMCOMP_BITCODED);
  // The length word counts itself, so at most 7FFDh bytes of data fit. The capped size 7FFFh fails
  // here too.
  if (size + 2 > DMCOMP_MAX_STORED) {
    set_error(10);
    set_error_detail("DMCOMP");
    return false;
  }
  out->assign(size + 6, 0);
  uint8_t* data = out->data() + 2;
  size_t used = 0;
  bool overrun = false;
  if (!bitcoded) {
    run_walk(rec, L, [&](uint8_t b) {
      if (used < size) data[used++] = b; else overrun = true;
    });
  } else {
    uint64_t acc = 0;  // pending bits, right-aligned
    int nacc = 0;
    auto put_bits = [&](uint32_t left, int l) {
      // At most 7 bits are pending on entry, so 32 more fit easily in 64. A length of 0 is kept
      // away from the shift by 32.
      acc = (acc << l) | (l ? (left >> (32 - l)) : 0);
      nacc += l;
      while (nacc >= 8) {
        nacc -= 8;
        if (used < size) data[used++] = uint8_t(acc >> nacc); else overrun = true;
      }
      acc &= (uint64_t(1) << nacc) - 1;
    };
    run_walk(rec, L, [&](uint8_t b) {
      int l = table[CT_LENGTH + b];
      put_bits(left_code(table, b, l), l);
    });
    if (nacc > 0) {
      // Fill the last byte with the leading bits of a code of 8 bits or more: the fill never
      // completes a code, so the decoder produces nothing from it.
      uint32_t fill = 0;
      for (int s = 0; s < 256; s++) {
        int l = table[CT_LENGTH + s];
        // Up to 7 bits are needed, so a code of 8 bits or more cannot be completed by them. In
        // STANDARD the first such code is byte 2's, 12Fh in 9 bits; with 4 bits pending the fill
        // is 1001.
        if (l >= 8 && l <= 32) {
          fill = left_code(table, uint8_t(s), l);
          break;
        }
      }
      put_bits(fill, 8 - nacc);
    }
  }
  // The second walk must give exactly the measured number of bytes, because the length word is
  // made from that size.
  if (overrun || used != size) {
    out->clear();
    set_error(10);
    set_error_detail("DMCOMP");
    return false;
  }
  put_le16(out->data(), uint16_t((size + 2) | (bitcoded ? DMCOMP_BITCODED : 0)));
  out->resize(size + 2);
  return true;
}

void dmcomp_expand(const uint8_t* table, const uint8_t* stored, size_t avail, uint8_t* buf, size_t L) {
  // Clearing first means that each early return, and data that ends too soon, leaves zeros in the
  // rest of the buffer.
  if (L > 0) std::memset(buf, 0, L);
  if (avail < 2) return;
  uint16_t word = get_le16(stored);
  size_t length = word & 0x7FFF;
  if (length > avail) length = avail;
  const uint8_t* data = stored + 2;
  // A length word below 2 does not even cover itself and counts as no data; without the test the
  // subtraction would wrap to a huge size.
  size_t n = length >= 2 ? length - 2 : 0;
  RUN_DECODER_T run{buf, L};
  if (!(word & DMCOMP_BITCODED)) {
    for (size_t i = 0; i < n && !run.full(); i++) run.feed(data[i]);
    return;
  }
  if (table == nullptr) {
    set_error(8);
    return;
  }
  // Kept across bytes, since a code may begin in one byte and end in a later one.
  unsigned node = 0;
  for (size_t i = 0; i < n && !run.full(); i++) {
    // The remaining bits of a byte are still decoded once the buffer is full; feed discards what
    // they give. Node numbers are table bytes, so the lookups stay within the 256-byte arrays.
    for (int bit = 7; bit >= 0; bit--) {
      int b = (data[i] >> bit) & 1;
      unsigned next = table[(b ? CT_NEXT1 : CT_NEXT0) + node];
      if (next == 0) {
        run.feed(table[(b ? CT_LEAF1 : CT_LEAF0) + node]);
        node = 0;
      } else {
        node = next;
      }
    }
  }
}

}  // namespace qx
