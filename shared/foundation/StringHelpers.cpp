/*
 * Converts between text and 32-bit numbers, and cuts text into fields or tokens. Character tests
 * are done by hand on ASCII ranges, so the locale has no effect on them. str2ul() reads as far as
 * it can and never signals an error, so text that must be a number in full has to pass
 * isWholeNumber() first.
 */
#include "StringHelpers.h"

#include <cstdio>

static bool isCWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int digitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  // Above both bases in use, so a non-digit ends or fails a digit loop with the same test as a
  // digit too large.
  return 99;
}

// strtoul of the C locale, saturating at 32 bits.
static uint32_t toUnsigned32(const std::string& text, std::string::size_type at, unsigned base) {
  std::string::size_type n = text.size();
  while (at < n && isCWhiteSpace(static_cast<unsigned char>(text[at])))
    ++at;
  bool negative = false;
  if (at < n && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // str2ul() has already skipped its own prefix, so this takes a second one: "0x0x10" gives 16.
  // Without a hexadecimal digit behind it, the "0" is read alone.
  if (base == 16 && at + 1 < n && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
      at + 2 < n && digitValue(text[at + 2]) < 16)
    at += 2;
  uint64_t magnitude = 0;
  bool saturated = false;
  for (; at < n && digitValue(text[at]) < static_cast<int>(base); ++at) {
    magnitude = magnitude * base + static_cast<uint64_t>(digitValue(text[at]));
    // Clamping at each step keeps the next product within 64 bits, however many digits follow.
    if (magnitude > 0xFFFFFFFFull) {
      saturated = true;
      magnitude = 0xFFFFFFFFull;
    }
  }
  if (saturated)
    return 0xFFFFFFFFu;
  uint32_t value = static_cast<uint32_t>(magnitude);
  // A minus wraps modulo 2^32, so "-1" gives 0xFFFFFFFF; a saturated value has already returned,
  // whatever its sign.
  return negative ? static_cast<uint32_t>(0u - value) : value;
}

uint32_t str2ul(const std::string& text) {
  if (text.size() >= 3 && (text[1] == 'x' || text[1] == 'X'))
    return toUnsigned32(text, 2, 16);
  return toUnsigned32(text, 0, 10);
}

bool isWholeNumber(const std::string& text) {
  bool hexadecimal = text.size() >= 3 && (text[1] == 'x' || text[1] == 'X');
  std::string::size_type at = hexadecimal ? 2 : 0;
  unsigned base = hexadecimal ? 16 : 10;
  if (at >= text.size())
    return false;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    int digit = digitValue(text[at]);
    if (digit >= static_cast<int>(base))
      return false;
    value = value * base + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFull)
      return false;
  }
  return true;
}

std::string quote(const std::string& text) { return "\"" + text + "\""; }

std::string unquote(const std::string& text) {
  std::string result;
  for (char c : text)
    if (c != '"')
      result += c;
  return result;
}

std::list<std::string> split(const std::string& text, char separator) {
  std::list<std::string> fields;
  std::string field;
  for (char c : text) {
    if (c == separator) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  // "a,,b," gives "a", "" and "b"; empty text gives an empty list.
  if (!field.empty())
    fields.push_back(field);
  return fields;
}

bool extractToken(std::istream& in, std::string& token) {
  token.clear();
  while (in.good() && isCWhiteSpace(in.peek()))
    in.get();
  bool inQuotes = false;
  bool added = false;
  char c;
  while (in.get(c)) {
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && isCWhiteSpace(static_cast<unsigned char>(c))) {
      return added;
    } else {
      token += c;
      added = true;
    }
  }
  // With a quote left open, token still holds the text read so far. A lone "" adds no character
  // and so also returns false, even when more tokens follow.
  return inQuotes ? false : added;
}

bool isDecimalNumber(const std::string& text) {
  if (text.empty())
    return false;
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

uint32_t swapBytes(uint32_t value) {
  return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

std::string hexPrint(uint32_t value, int width) {
  if (width < 1 || width > 4)
    return "<NaN>";
  // Needs 64 bits, since width 4 shifts by 32. Higher bytes are cut off: 0x1234 with width 1
  // prints "0x34".
  uint64_t mask = (1ull << (8 * width)) - 1;
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*lx", 2 * width, static_cast<unsigned long>(value & mask));
  return text;
}
