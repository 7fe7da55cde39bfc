#ifndef OSTREL_FOUNDATION_SCNADDR_H
#define OSTREL_FOUNDATION_SCNADDR_H

#include <cstdint>
#include <string>
#include <utility>

// A section name with its address, for lists sorted by address.
class ScnAddr {
public:
  ScnAddr() : cAddr(0) {}
  ScnAddr(std::string name, uint32_t addr) : cScnName(std::move(name)), cAddr(addr) {}

  std::string cScnName;
  uint32_t cAddr;
};

inline bool scnaddr_less(const ScnAddr& a, const ScnAddr& b) { return a.cAddr < b.cAddr; }
inline bool scnaddr_greater(const ScnAddr& a, const ScnAddr& b) { return a.cAddr > b.cAddr; }

#endif
