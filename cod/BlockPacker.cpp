/*
 * Works out where each record goes, adding a block when one is full.
 */
#include "BlockPacker.h"

#include "Invariant.h"

int BlockFill::place(int size) {
  INVARIANT(size > 0 && size <= Block::Size);
  // With 500 bytes used, 12 more still fit; 13 open a new block.
  if (cBlocks == 0 || cUsed + size > Block::Size) {
    ++cBlocks;
    cUsed = 0;
  }
  int offset = cUsed;
  cUsed += size;
  return offset;
}

unsigned char* BlockPacker::place(int size) {
  int offset = cFill.place(size);
  if (static_cast<int>(cBlocks.size()) < cFill.blocks())
    cBlocks.emplace_back();
  return cBlocks.back().Bytes + offset;
}
