#ifndef OSTREL_COD_LINEINFO_H
#define OSTREL_COD_LINEINFO_H

#include <cstdint>
#include <ostream>

class Block;

// The line record, 6 bytes: ties a source line to a code address. 85 fill a
// block, whose last 2 bytes stay zero.
class LineInfo {
public:
  static const int Size = 6;

  LineInfo();
  LineInfo(int8_t fileNum, unsigned char flags, int16_t line, int16_t codeAddress);
  LineInfo(const LineInfo& other);
  LineInfo& operator=(const LineInfo& other);
  void init(const LineInfo& other);

  int storedSize() const { return Size; }
  void store(unsigned char* at) const;
  void load(const unsigned char* at);

  // An entry whose FileNum, Line and CodeAddress are all 0 is empty, whatever its Flags.
  static void maker(const Block& block, void (*hook)(void* context, LineInfo& record), void* context);
  void print(std::ostream& os) const;

  int8_t FileNum;
  unsigned char Flags;
  int16_t Line;
  int16_t CodeAddress;
};

#endif
