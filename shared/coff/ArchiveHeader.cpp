#include <algorithm>
#include <cstring>

#include "Archive.h"

// The number fields hold the decimal digits and the letter l, as many bytes of
// that text as fit before the field's last byte, which is always NUL. A size
// of ten digits thus loses its letter and its last digit.
namespace {

const std::size_t kNameLength = 255;

template <std::size_t N> void putNumber(char (&field)[N], uint64_t value) {
  std::string text = std::to_string(value) + "l";
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <std::size_t N> std::string leadingDigits(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] >= '0' && field[length] <= '9')
    ++length;
  return std::string(field, length);
}

template <std::size_t N> uint32_t numberOf(const char (&field)[N]) {
  uint32_t value = 0;
  for (char digit : leadingDigits(field))
    value = value * 10 + static_cast<uint32_t>(digit - '0');
  return value;
}

} // namespace

std::string Archive::getName(const ar_hdr& hdr) {
  const char* end = std::find_if(hdr.ar_name, hdr.ar_name + sizeof hdr.ar_name,
                                 [](char c) { return c == '/' || c == '\0'; });
  return std::string(hdr.ar_name, end);
}

void Archive::setName(ar_hdr& hdr, const std::string& name) {
  std::size_t length = std::min(name.size(), kNameLength);
  std::memset(hdr.ar_name, ' ', sizeof hdr.ar_name);
  std::memcpy(hdr.ar_name, name.data(), length);
  hdr.ar_name[length] = '/';
}

void Archive::setDate(ar_hdr& hdr, uint32_t date) { putNumber(hdr.ar_date, date); }

void Archive::setSize(ar_hdr& hdr, uint32_t size) { putNumber(hdr.ar_size, size); }

void Archive::setMagic(ar_hdr& hdr) {
  hdr.ar_fmag[0] = '`';
  hdr.ar_fmag[1] = '\n';
}

uint32_t Archive::getDate(const ar_hdr& hdr) { return numberOf(hdr.ar_date); }

uint32_t Archive::getSize(const ar_hdr& hdr) { return numberOf(hdr.ar_size); }
