// The message descriptor table, row by row as the system types its built-in messages; the
// 462 words are built from the rows on first use.
#include "ui/msgdesc.h"

#include <cstdlib>

namespace qx {

const MSG_DESC_ROW_T message_descriptor_rows[] = {
    // none -> integer
    {0x0000, "0, 47-54, 59, 72-83, 88, 93-95, 98, 111, 115, 118, 120, 135, 156, 159, 165, 206, "
             "209, 210, 215, 217, 219, 221-227, 237, 270, 280, 286, 287, 290, 291, 305, 306, "
             "313, 314, 323, 327, 329, 340-342, 345, 346, 351, 352, 354-358, 361-366, 375, 376, "
             "393, 395, 413, 427-429, 447, 452, 458-460"},
    // integer -> integer
    {0x0007, "3, 4, 8, 10, 14, 16, 22, 24, 26, 27, 29, 31, 33, 58, 60, 67, 71, 84, 85, 102, 104, "
             "105, 107, 112, 114, 121, 123, 126, 130, 142, 148, 149, 154, 155, 160, 169, 188, "
             "191, 196, 204, 205, 213, 214, 216, 220, 233, 235, 238, 239, 241, 243, 245, "
             "247-249, 251, 268, 274, 275, 289, 292, 294, 296, 307, 309, 328, 331, 339, 343, "
             "347, 359, 368, 369, 372, 374, 377-383, 386, 387, 396, 404, 411, 414, 415, 419, "
             "423, 425, 426, 434, 437, 439, 442, 443, 449, 454, 461"},
    // integer -> integer into argument 1
    {0x1c07, "1, 2, 5, 7, 9, 12, 13, 15, 21, 23, 25, 28, 30, 32, 34, 45, 64, 66, 70, 99, 100, "
             "103, 106, 108, 113, 117, 122, 124, 125, 128, 129, 132-134, 136, 143, 147, "
             "151-153, 157, 162, 163, 167, 168, 170, 193, 195, 203, 212, 218, 234, 236, 240, "
             "242, 244, 246, 250, 252, 265, 267, 269, 271, 272, 276, 277, 281, 282, 284, 288, "
             "293, 295, 301-304, 308, 319, 324, 325, 330, 332, 336-338, 344, 348-350, 353, 360, "
             "367, 370, 371, 373, 398-403, 410, 416, 418, 420-422, 424, 430, 432, 436, 438, "
             "441, 444, 445, 448, 450, 451, 457"},
    // integer -> integer into argument 2
    {0x2c07, "19, 36, 37, 40, 42, 44, 55, 62, 119, 139, 145, 150, 172, 174, 176, 178, 180, 182, "
             "184, 192, 231, 279, 298, 300, 311, 321, 322, 326, 333-335, 384, 394, 397, 409, "
             "431, 440, 456"},
    // integer -> integer into argument 3
    {0x3c07, "211"},
    // integer -> string into argument 2
    {0x2007, "17, 46, 228, 232, 435"},
    // integer -> number into argument 2
    {0x2407, "229, 230"},
    // integer, integer -> integer
    {0x003f, "11, 20, 35, 38, 39, 41, 43, 63, 65, 68, 86, 87, 101, 127, 131, 138, 146, 158, 171, "
             "173, 175, 177, 179, 181, 183, 187, 189, 190, 197, 207, 208, 253-264, 273, 297, "
             "299, 310, 312, 320, 390, 391, 405, 408, 412, 417"},
    // integer, integer -> integer into argument 2
    {0x2c3f, "283, 285"},
    // integer, integer -> integer into argument 3
    {0x3c3f, "144, 186, 198-201, 278, 407, 453, 455"},
    // integer, integer, integer (packed) -> integer
    {0x03ff, "6, 69, 89-91, 185, 266, 385, 388, 389, 392, 406"},
    // integer, string, integer (packed) -> integer
    {0x03e7, "56"},
    // string -> integer
    {0x0004, "92, 109, 140, 161, 166, 315, 317, 446"},
    // string -> string into argument 1
    {0x1004, "110, 164, 202, 316, 318"},
    // integer, string -> integer
    {0x0027, "18, 57, 433"},
    // string, string -> integer
    {0x0024, "116, 137"},
    // string, integer -> integer
    {0x003c, "141"},
    // string -> integer into argument 2
    {0x2c04, "96"},
    // string, integer -> integer into argument 2
    {0x2c3c, "61"},
    // string, string -> integer into argument 3
    {0x3c24, "97"},
    // none -> integer; the current object left unchanged
    {0x4000, "194"},
    {0, nullptr},
};

namespace {

struct DescriptorTable {
  uint16_t word[LAST_BUILTIN_MESSAGE + 1] = {};
  DescriptorTable() {
    for (const MSG_DESC_ROW_T* row = message_descriptor_rows; row->messages; ++row) {
      const char* p = row->messages;
      while (*p) {
        char* end;
        long lo = std::strtol(p, &end, 10), hi = lo;
        if (*end == '-') hi = std::strtol(end + 1, &end, 10);
        for (long m = lo; m <= hi && m <= LAST_BUILTIN_MESSAGE; ++m) word[m] = row->descriptor;
        p = end;
        while (*p == ',' || *p == ' ') ++p;
      }
    }
  }
};

const DescriptorTable& table() {
  static const DescriptorTable t;
  return t;
}

}  // namespace

int message_descriptor(int m) {
  if (m < 0 || m > LAST_BUILTIN_MESSAGE) return -1;
  return table().word[m];
}

}  // namespace qx
