// The text checker and the bounded formatter of texts with arguments.
#include "lib/argfmt.h"

#include <cstdio>
#include <cstring>

namespace qx {

namespace {

bool number_conversion(char c) { return std::strchr("diuxXoc", c) != nullptr && c != 0; }

// Parses the conversion at text[at] ('%' there). Returns its end and fills `p` when it is one
// the checker can keep in form; `kind` gets 's', 'd' or 0 for a form it does not keep.
size_t parse_conversion(const char* text, size_t at, TEXT_FORMAT_T::PIECE_T* p, char* kind) {
  size_t i = at + 1;
  *kind = 0;
  for (;; ++i) {
    char c = text[i];
    if (c == '-') p->left = true;
    else if (c == '+') p->plus = true;
    else if (c == ' ') p->blank = true;
    else if (c == '0') p->zero = true;
    else if (c == '#') p->alternate = true;
    else break;
  }
  auto number = [&](int* out) {
    bool any = false;
    long v = 0;
    while (text[i] >= '0' && text[i] <= '9') {
      any = true;
      if (v <= FORMAT_FIELD_LIMIT) v = v * 10 + (text[i] - '0');
      ++i;
    }
    if (any) *out = v > FORMAT_FIELD_LIMIT ? FORMAT_FIELD_LIMIT + 1 : int(v);
    return any;
  };
  bool bad = false;
  if (text[i] == '*') {
    bad = true;
    ++i;
  } else {
    number(&p->width);
  }
  if (text[i] == '.') {
    ++i;
    if (text[i] == '*') {
      bad = true;
      ++i;
    } else if (!number(&p->precision)) {
      p->precision = 0;
    }
  }
  if (text[i] == 'h') {
    ++i;
    if (text[i] == 'h') ++i;
  } else if (text[i] == 'l') {
    ++i;
    if (text[i] == 'l') ++i;
  }
  char c = text[i];
  if (!c) return i;  // a conversion cut off by the end of the text
  ++i;
  if (bad || p->width > FORMAT_FIELD_LIMIT || p->precision > FORMAT_FIELD_LIMIT) return i;
  p->conversion = c;
  if (c == 's') *kind = 's';
  else if (number_conversion(c)) *kind = 'd';
  return i;
}

}  // namespace

TEXT_FORMAT_T check_text_format(const char* text, const char* signature) {
  TEXT_FORMAT_T f;
  if (!text) return f;
  f.defined = true;
  const size_t arguments = signature ? std::strlen(signature) : 0;
  size_t next_argument = 0;
  std::string literal;
  auto flush = [&]() {
    if (literal.empty()) return;
    TEXT_FORMAT_T::PIECE_T p;
    p.literal = literal;
    f.pieces.push_back(p);
    literal.clear();
  };
  for (size_t i = 0; text[i];) {
    if (text[i] != '%') {
      literal += text[i++];
      continue;
    }
    if (text[i + 1] == '%') {
      literal += '%';
      i += 2;
      continue;
    }
    TEXT_FORMAT_T::PIECE_T p;
    char kind = 0;
    size_t end = parse_conversion(text, i, &p, &kind);
    size_t argument = next_argument++;
    if (kind && argument < arguments && signature[argument] == kind) {
      flush();
      p.argument = int(argument);
      f.pieces.push_back(p);
    } else {
      literal.append(text + i, end - i);
    }
    i = end;
  }
  flush();
  return f;
}

size_t format_text(const TEXT_FORMAT_T& format, const std::vector<FORMAT_ARG_T>& args, char* out,
                   size_t size) {
  if (!size) return 0;
  size_t n = 0;
  out[0] = '\0';
  auto append = [&](const char* s, size_t len) {
    size_t room = size - 1 - n;
    if (len > room) len = room;
    std::memcpy(out + n, s, len);
    n += len;
    out[n] = '\0';
  };
  for (const TEXT_FORMAT_T::PIECE_T& p : format.pieces) {
    if (n + 1 >= size) break;
    if (p.argument < 0) {
      append(p.literal.data(), p.literal.size());
      continue;
    }
    if (size_t(p.argument) >= args.size()) continue;
    // The format below is built here from checked parts only: flags, bounded numbers and a
    // conversion that fits the argument's kind.
    char directive[32];
    int k = 0;
    directive[k++] = '%';
    if (p.left) directive[k++] = '-';
    if (p.plus) directive[k++] = '+';
    if (p.blank) directive[k++] = ' ';
    if (p.zero) directive[k++] = '0';
    if (p.alternate) directive[k++] = '#';
    if (p.width >= 0) k += std::snprintf(directive + k, sizeof directive - size_t(k), "%d", p.width);
    if (p.precision >= 0) k += std::snprintf(directive + k, sizeof directive - size_t(k), ".%d", p.precision);
    char piece[FORMAT_FIELD_LIMIT * 2 + 64];
    const FORMAT_ARG_T& a = args[size_t(p.argument)];
    if (p.conversion == 's') {
      directive[k++] = 's';
      directive[k] = '\0';
      // A long text is written whole (bounded by the output), not through the piece buffer.
      if (p.width < 0 && p.precision < 0) {
        const char* t = a.text ? a.text : "";
        append(t, std::strlen(t));
        continue;
      }
      std::snprintf(piece, sizeof piece, directive, a.text ? a.text : "");
    } else if (p.conversion == 'c') {
      directive[k++] = 'c';
      directive[k] = '\0';
      std::snprintf(piece, sizeof piece, directive, int(uint8_t(a.number)));
    } else {
      directive[k++] = 'l';
      directive[k++] = 'l';
      directive[k++] = p.conversion;
      directive[k] = '\0';
      if (p.conversion == 'd' || p.conversion == 'i')
        std::snprintf(piece, sizeof piece, directive, static_cast<long long>(a.number));
      else
        std::snprintf(piece, sizeof piece, directive, static_cast<unsigned long long>(uint32_t(a.number)));
    }
    append(piece, std::strlen(piece));
  }
  return n;
}

}  // namespace qx
