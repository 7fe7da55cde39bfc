#ifndef OSTREL_LINKER_DRIVER_STACKDESC_H
#define OSTREL_LINKER_DRIVER_STACKDESC_H

#include <cstdint>
#include <ostream>
#include <string>

// A STACK directive: the stack's size in bytes and, optionally, the
// data-memory region it names. Checks nothing itself.
class StackDesc {
public:
  StackDesc() : cSize(0) {}
  StackDesc(uint32_t size, const std::string& runMemory) : cSize(size), cRunMemory(runMemory) {}

  uint32_t getSize() const { return cSize; }
  std::string getRunMemory() const { return cRunMemory; }

  // Only the sizes take part.
  bool operator<(const StackDesc& other) const { return cSize < other.cSize; }
  bool operator==(const StackDesc& other) const { return cSize == other.cSize; }

  void print(std::ostream& os) const;

private:
  uint32_t cSize;
  std::string cRunMemory;
};

#endif
