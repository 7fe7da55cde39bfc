/*
 * Zeroes, copies and prints the 512 bytes of a block; a new block starts all zero, so bytes that
 * no record fills stay zero.
 */
#include "Block.h"

#include <cstring>

#include "Data.h"

Block::Block() { std::memset(Bytes, 0, sizeof Bytes); }

Block::Block(const Block& other) { init(other); }

Block& Block::operator=(const Block& other) {
  if (&other != this)
    init(other);
  return *this;
}

void Block::init(const Block& other) { std::memcpy(Bytes, other.Bytes, sizeof Bytes); }

void Block::print(std::ostream& os) const {
  os << "Block: " << "--sizeof(Block)=" << Size << '\n';
  Data(Size, reinterpret_cast<const char*>(Bytes)).print(os);
  os << '\n';
}
