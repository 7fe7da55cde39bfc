#ifndef OSTREL_COD_LONGSYMBOL_H
#define OSTREL_COD_LONGSYMBOL_H

#include <cstdint>
#include <ostream>
#include <string>

class Block;

// The long symbol record: a symbol's whole name and 32-bit value. Stored as
// NameLen, the name, Type little-endian and Value big-endian, 7 + NameLen bytes.
class LongSymbol {
public:
  LongSymbol(); // whoever fills it sets NameLen to the name's length, 1 to 127
  LongSymbol(const LongSymbol& other);
  LongSymbol& operator=(const LongSymbol& other);
  void init(const LongSymbol& other);

  int storedSize() const;
  // NameLen must be 1 to 127 and at least the name's length; a name read
  // from a file that ended early at a zero byte is stored padded with zeros.
  void store(unsigned char* at) const;

  // Reads records from the block's start up to a length byte of 0 or less,
  // a record that would overrun the block, or the block's end.
  static void maker(const Block& block, void (*hook)(void* context, LongSymbol& record),
                    void* context);
  void print(std::ostream& os) const;

  int8_t NameLen;
  std::string Name;
  int16_t Type;
  int32_t Value;
};

#endif
