#ifndef OSTREL_COD_CODLAYOUT_H
#define OSTREL_COD_CODLAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

class Cod;

// How many blocks each table of an image takes when packed.
struct BlockCounts {
  int numDirectoryBlock = 0;
  int numRawDataBlock = 0;
  int numSymbolBlock = 0;
  int numSourceNameBlock = 0;
  int numLineInfoBlock = 0;
  int numLocalGroupBlock = 0;
  int numMemMapBlock = 0;
  int numLongBlock = 0;
  int numDebugBlock = 0;
  std::vector<int> lineInfoBlocks; // per directory
  std::vector<int> memMapBlocks;   // per directory

  static BlockCounts of(const Cod& cod);
  int64_t total() const;
  // Block numbers are signed 16 bits: a larger image cannot be numbered
  // without wrapping. Reports the error for the file `name` and returns false.
  bool fitBlockNumbers(const std::string& name, const char* where) const;
};

// The writer's preconditions on the shape of an image: at least one
// directory, one entry of each per-page vector per directory, code slots 0 to 127.
void checkImageShape(const Cod& cod);

#endif
