// Wildcard patterns of item searches: "*" any run of characters, "?" any one character, "~"
// makes the next character literal. A pattern is compiled into a buffer of 256 bytes and
// matched in time bounded by the pattern's and the text's lengths. Matching ignores case
// unless message 238 switched that off.
#pragma once
#include <cstdint>

namespace qx {

constexpr int WILDCARD_BUFFER = 256;
enum : uint8_t { WC_LITERAL = 0, WC_ONE = 1, WC_ANY = 2, WC_END = 3 };

// Compiles `pattern` into `out` (WILDCARD_BUFFER bytes): a literal as code 0 and the
// character (upper-cased while matching ignores case), "?" code 1, "*" code 2, the end code 3
// and 0. Answers the bytes used, -1 when the pattern does not fit (it then matches nothing).
int compile_wildcard(const char* pattern, uint8_t* out);
// 1 when the text matches the compiled pattern.
int match_wildcard(const uint8_t* compiled, const char* text);
// The length of the longest start of `text` that the compiled pattern matches whole (a "*"
// taking as much as it can), -1 when no start matches; in time bounded by pattern x text.
int wildcard_match_length(const uint8_t* compiled, const char* text);

// The case rule: 1 respects case, 0 (the default) ignores it.
void set_wildcard_case(int respects_case);
int wildcard_case();

// `text` with every "*", "?" and "~" escaped by "~", so that a pattern built from it matches
// it literally; cut at `size` - 1 characters, never in the middle of an escape.
void escape_wildcards(const char* text, char* out, int size);

}  // namespace qx
