/*
 * Decodes one Intel HEX text line by line, checks each record before its bytes are placed and
 * stops at the first flaw, so that after false the memory may still hold bytes of earlier records.
 */
#include "IntelHexReader.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  // Lower-case digits are refused.
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

bool readIntelHex(const std::string& text, HexMemory& memory, uint64_t step, uint64_t lane) {
  uint64_t upper = 0;
  std::size_t at = 0;
  bool ended = false;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The shortest record has 11 characters: the colon and two digits for each of count, address
    // (two bytes), type and checksum. The last line needs its newline too.
    if (end == std::string::npos || ended || text[at] != ':' || (end - at - 1) % 2 != 0 || end - at < 11)
      return false;
    std::vector<uint8_t> record;
    for (std::size_t p = at + 1; p < end; p += 2) {
      int high = hexDigit(text[p]), low = hexDigit(text[p + 1]);
      if (high < 0 || low < 0)
        return false;
      record.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    uint8_t sum = 0;
    for (uint8_t byte : record)
      sum = static_cast<uint8_t>(sum + byte);
    if (sum != 0 || record[0] + 5u != record.size())
      return false;
    const uint64_t address = (uint64_t(record[1]) << 8 | record[2]) + upper;
    switch (record[3]) {
    case 0:
      for (uint64_t i = 0; i < record[0]; ++i) {
        // With step 2 and lane 1, record address 3 goes to 7.
        const uint64_t placed = (address + i) * step + lane;
        if (!memory.bytes.emplace(placed, record[4 + i]).second) {
          memory.repeated.push_back(placed);
          memory.bytes[placed] = record[4 + i];
        }
      }
      break;
    case 1:
      ended = true;
      break;
    case 4:
      if (record[0] != 2)
        return false;
      upper = (uint64_t(record[4]) << 8 | record[5]) << 16;
      break;
    default:
      return false;
    }
    at = end + 1;
  }
  return ended;
}
