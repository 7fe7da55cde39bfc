#ifndef OSTREL_COD_MEMORYMAP_H
#define OSTREL_COD_MEMORYMAP_H

#include <cstdint>
#include <ostream>

class Block;

// The memory-range record, 4 bytes: first and last byte (inclusive) of a
// stretch of the page that holds code, as offsets within the page.
class MemoryMap {
public:
  static const int Size = 4;

  MemoryMap();
  MemoryMap(int16_t start, int16_t last);
  MemoryMap(const MemoryMap& other);
  MemoryMap& operator=(const MemoryMap& other);
  void init(const MemoryMap& other);

  int storedSize() const { return Size; }
  void store(unsigned char* at) const;
  void load(const unsigned char* at);

  // An entry 0 to 0 is empty, so a range of just the page's first byte is lost
  // on reading; the format cannot tell the two apart.
  static void maker(const Block& block, void (*hook)(void* context, MemoryMap& record), void* context);
  void print(std::ostream& os) const;

  int16_t Start;
  int16_t Last;
};

#endif
