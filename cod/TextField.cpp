/*
 * Cuts the count in steps: length 20 on a 12-byte field holding AB and zeros becomes 12, then 2.
 */
#include "TextField.h"

std::string fieldText(int length, const char* field, std::size_t size) {
  std::size_t count = length < 0 ? 0 : static_cast<std::size_t>(length);
  if (count > size)
    count = size;
  const void* zero = std::memchr(field, 0, count);
  if (zero != nullptr)
    count = static_cast<std::size_t>(static_cast<const char*>(zero) - field);
  return std::string(field, count);
}
