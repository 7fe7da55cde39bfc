/*
 * Folds A to Z onto a to z byte by byte and takes the first difference; equality is a comparison
 * that yields 0.
 */
#include "NoCase.h"

namespace platform {

namespace {

int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

} // namespace

int compareNoCase(const std::string& a, const std::string& b) {
  std::string::size_type n = a.size() < b.size() ? a.size() : b.size();
  for (std::string::size_type i = 0; i < n; ++i) {
    int d = lowerAscii(static_cast<unsigned char>(a[i])) - lowerAscii(static_cast<unsigned char>(b[i]));
    if (d != 0)
      return d;
  }
  if (a.size() == b.size())
    return 0;
  // After a common prefix the shorter sorts first: "ab" before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

bool equalNoCase(const std::string& a, const std::string& b) { return compareNoCase(a, b) == 0; }

} // namespace platform
