#ifndef OSTREL_COD_BLOCK_H
#define OSTREL_COD_BLOCK_H

#include <ostream>

// One 512-byte block of a COD file: a directory, program code, or packed
// records of a single kind.
class Block {
public:
  static const int Size = 512;

  Block();
  Block(const Block& other);
  Block& operator=(const Block& other);
  void init(const Block& other);

  void print(std::ostream& os) const;

  unsigned char Bytes[Size];
};

#endif
