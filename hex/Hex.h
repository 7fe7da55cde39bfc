#ifndef OSTREL_HEX_HEX_H
#define OSTREL_HEX_HEX_H

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Data.h"

// A run of bytes at consecutive byte addresses of program memory.
class HexRange {
public:
  HexRange() : cStart(0) {}
  HexRange(uint32_t start, const Data& data) : cStart(start), cData(data) {}
  HexRange(uint32_t start, Data&& data) : cStart(start), cData(std::move(data)) {}
  void print(std::ostream& os) const;

  uint32_t cStart;
  Data cData;
};

bool hexrange_less(const HexRange& a, const HexRange& b);

// The image the HEX converter writes: the output's path without extension and
// its byte ranges.
class Hex {
public:
  enum HexFormat { INHX8M = 0, INHX8S = 1, INHX32 = 2 };

  bool write(HexFormat format);
  // The files of a format: base.hex, or the pair base.hxl and base.hxh (INHX8S).
  static std::vector<std::string> fileNames(const std::string& baseName, HexFormat format);
  void doLinearAddressRecord(std::string& out, uint32_t addr, HexFormat format, bool first);
  void sortRanges();
  void print(std::ostream& os) const;

  std::string cFileBaseName;
  std::vector<HexRange> cRanges;

private:
  void checkAddresses(HexFormat format) const;
  void writeBytewise(std::string& out, HexFormat format);
  void writeSplit(std::string& low, std::string& high);
  void writeHalf(std::string& out, const HexRange& range, uint32_t pos, bool& first);
};

#endif
