/*
 * Manages the storage behind a byte buffer and dumps it as hexadecimal. Constructors, assignments
 * and append() allocate exactly the bytes held, and the destructor frees them. An empty buffer has
 * length 0 and a null pointer, which is why copying is skipped for zero lengths.
 */
#include "Data.h"

#include <cstdio>
#include <cstring>

Data::Data() : cLength(0), cBytes(nullptr) {}

Data::Data(uint32_t n, const char* src) : cLength(n), cBytes(nullptr) {
  if (n != 0) {
    cBytes = new unsigned char[n];
    std::memcpy(cBytes, src, n);
  }
}

Data::Data(uint32_t n) : cLength(n), cBytes(nullptr) {
  // The trailing parentheses zero the bytes; without them their values would be indeterminate.
  if (n != 0)
    cBytes = new unsigned char[n]();
}

Data::Data(const Data& other) : Data(other.cLength, reinterpret_cast<const char*>(other.cBytes)) {}

Data::Data(Data&& other) noexcept : cLength(other.cLength), cBytes(other.cBytes) {
  // The source must give up its pointer, or both destructors would free the same storage.
  other.cLength = 0;
  other.cBytes = nullptr;
}

Data::~Data() { delete[] cBytes; }

Data& Data::operator=(Data&& other) noexcept {
  if (&other != this) {
    delete[] cBytes;
    cLength = other.cLength;
    cBytes = other.cBytes;
    other.cLength = 0;
    other.cBytes = nullptr;
  }
  return *this;
}

Data& Data::operator=(const Data& other) {
  // Without this test a self-assignment would free the bytes it is about to copy.
  if (&other == this)
    return *this;
  delete[] cBytes;
  cBytes = nullptr;
  cLength = other.cLength;
  if (cLength != 0) {
    cBytes = new unsigned char[cLength];
    std::memcpy(cBytes, other.cBytes, cLength);
  }
  return *this;
}

void Data::append(const Data& other) {
  if (other.cLength == 0)
    return;
  uint32_t length = cLength + other.cLength;
  unsigned char* bytes = new unsigned char[length];
  if (cLength != 0)
    std::memcpy(bytes, cBytes, cLength);
  // Copied before the old storage goes, so appending a buffer to itself works.
  std::memcpy(bytes + cLength, other.cBytes, other.cLength);
  delete[] cBytes;
  cBytes = bytes;
  cLength = length;
}

void Data::print(std::ostream& os) const {
  // Two hexadecimal digits and the terminating NUL.
  char digits[3];
  for (uint32_t i = 0; i < cLength; ++i) {
    // Bytes go out in groups of four, eight groups to a line; at byte 32 both tests hold, so a
    // space precedes the line break.
    if (i != 0 && i % 4 == 0)
      os << ' ';
    if (i != 0 && i % 32 == 0)
      os << std::endl;
    std::snprintf(digits, sizeof digits, "%0*x", 2, cBytes[i]);
    os << digits;
  }
  os << std::endl;
}
