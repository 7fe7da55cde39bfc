#ifndef OSTREL_COD_BLOCKPACKER_H
#define OSTREL_COD_BLOCKPACKER_H

#include <list>

#include "Block.h"

// The rule by which the records of one table fill blocks: each record directly
// after the one before, from byte 0 of a zeroed block; a record that would end
// beyond the block begins the next one, so none spans two blocks. An empty
// table has no block. Counting (for numbering) and packing (for writing) both
// go through this rule, so the numbers always match the layout.
class BlockFill {
public:
  BlockFill() : cBlocks(0), cUsed(0) {}
  // The offset in its block at which a record of `size` bytes goes.
  int place(int size);
  int blocks() const { return cBlocks; }

private:
  int cBlocks;
  int cUsed;
};

// Packs records into a list of blocks, which it empties first.
class BlockPacker {
public:
  explicit BlockPacker(std::list<Block>& blocks) : cBlocks(blocks) { cBlocks.clear(); }
  // Where the next record's `size` stored bytes go.
  unsigned char* place(int size);

private:
  std::list<Block>& cBlocks;
  BlockFill cFill;
};

// One table of records, each with storedSize() and store().
template <class Record>
void makeBlockList(const std::list<Record>& records, std::list<Block>& blocks) {
  BlockPacker packer(blocks);
  for (const Record& record : records)
    record.store(packer.place(record.storedSize()));
}

template <class Record>
int countBlocks(const std::list<Record>& records) {
  BlockFill fill;
  for (const Record& record : records)
    fill.place(record.storedSize());
  return fill.blocks();
}

#endif
