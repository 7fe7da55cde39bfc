#ifndef OSTREL_HEX_COFF2HEX_H
#define OSTREL_HEX_COFF2HEX_H

#include <list>

#include "AddrRange.h"
#include "Coff.h"
#include "Hex.h"

// The HEX converter: it is itself the image it fills from an executable.
class coff2hex : public Hex {
public:
  // The executable's program-memory width must be 8, 12, 14 or 16 bits before
  // anything is converted: without it the bytes per word cannot be told.
  static bool checkTarget(const Coff& coff);
  // Null when the ranges select no byte, or when the data cannot be addressed.
  Hex* transform(Coff& coff, std::list<AddrRange>& ranges);
  static bool isValidAddr(uint64_t addr, const std::list<AddrRange>& ranges);
  // The output lies beside the executable, under its name without extension.
  static std::string baseName(const std::string& coffFileName);

private:
  // pad: the byte that makes a section of odd length whole 16-bit words.
  bool addWholeSection(const std::string& name, uint64_t byteAddress, uint32_t bytesPerWord, const Data& bytes,
                       uint8_t pad);
  bool addSelectedRuns(const std::string& name, uint32_t paddr, uint32_t bytesPerWord, const Data& bytes,
                       const std::list<AddrRange>& ranges, uint8_t pad);
  bool addRange(const std::string& name, uint64_t byteAddress, Data bytes);
};

#endif
