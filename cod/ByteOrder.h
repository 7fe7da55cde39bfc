#ifndef OSTREL_COD_BYTEORDER_H
#define OSTREL_COD_BYTEORDER_H

#include <cstdint>

// COD fields are little-endian two's complement whatever the host; these are
// the only places that turn numbers into stored bytes and back.
inline void storeLittle16(unsigned char* at, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  at[0] = static_cast<unsigned char>(bits & 0xFF);
  at[1] = static_cast<unsigned char>(bits >> 8);
}

inline int16_t loadLittle16(const unsigned char* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

inline void storeLittle32(unsigned char* at, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

inline int32_t loadLittle32(const unsigned char* at) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i)
    bits = (bits << 8) | at[i];
  return static_cast<int32_t>(bits);
}

// A long symbol's value is the one field stored most significant byte first.
inline void storeBig32(unsigned char* at, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<unsigned char>((bits >> (8 * (3 - i))) & 0xFF);
}

inline int32_t loadBig32(const unsigned char* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits = (bits << 8) | at[i];
  return static_cast<int32_t>(bits);
}

#endif
