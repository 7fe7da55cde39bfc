/*
 * Converts page ranges to and from 4-byte entries and prints them. Reading visits every whole slot
 * of a block and passes over empty ones, so a gap does not hide the ranges after it.
 */
#include "MemoryMap.h"

#include <iomanip>

#include "Block.h"
#include "ByteOrder.h"
#include "StringHelpers.h"

MemoryMap::MemoryMap() : Start(0), Last(0) {}

MemoryMap::MemoryMap(int16_t start, int16_t last) : Start(start), Last(last) {}

MemoryMap::MemoryMap(const MemoryMap& other) { init(other); }

MemoryMap& MemoryMap::operator=(const MemoryMap& other) {
  if (&other != this)
    init(other);
  return *this;
}

void MemoryMap::init(const MemoryMap& other) {
  Start = other.Start;
  Last = other.Last;
}

void MemoryMap::store(unsigned char* at) const {
  // A range from 0 to 0x01FF is stored as the bytes 00 00 FF 01.
  storeLittle16(at, Start);
  storeLittle16(at + 2, Last);
}

void MemoryMap::load(const unsigned char* at) {
  Start = loadLittle16(at);
  Last = loadLittle16(at + 2);
}

void MemoryMap::maker(const Block& block, void (*hook)(void*, MemoryMap&), void* context) {
  for (int offset = 0; offset + Size <= Block::Size; offset += Size) {
    MemoryMap record;
    record.load(block.Bytes + offset);
    if (record.Start == 0 && record.Last == 0)
      continue;
    hook(context, record);
  }
}

void MemoryMap::print(std::ostream& os) const {
  // Offsets from 0x8000 up are held as negative numbers; the cast turns -1 back into 0xFFFF before
  // any widening.
  os << "MemoryMap: " << "   Start=" << std::setw(5) << hexPrint(static_cast<uint16_t>(Start), 2)
     << ",  Last=" << std::setw(5) << hexPrint(static_cast<uint16_t>(Last), 2) << '\n';
}
