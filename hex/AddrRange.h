#ifndef OSTREL_HEX_ADDRRANGE_H
#define OSTREL_HEX_ADDRRANGE_H

#include <cstdint>
#include <ostream>

// An inclusive range of program-memory addresses from one /r switch.
class AddrRange {
public:
  AddrRange() : cStart(0), cEnd(0) {}
  AddrRange(uint32_t start, uint32_t end) : cStart(start), cEnd(end) {}
  bool contains(uint64_t addr) const { return cStart <= addr && addr <= cEnd; }
  void print(std::ostream& os) const;

  uint32_t cStart;
  uint32_t cEnd;
};

#endif
