#ifndef OSTREL_COD_LOCALGROUP_H
#define OSTREL_COD_LOCALGROUP_H

#include <cstdint>
#include <list>
#include <ostream>

#include "Symbol.h"

class Block;

// A group of local symbols with the address range of its scope. Stored as
// 16-byte entries: a header shaped like a Symbol named "__LOCAL" holding the
// two addresses, then one Symbol entry per symbol.
class LocalGroup {
public:
  static const int EntrySize = 16;

  LocalGroup();
  LocalGroup(int32_t startAddr, int32_t endAddr, const std::list<Symbol>& symbols);
  LocalGroup(const LocalGroup& other);
  LocalGroup& operator=(const LocalGroup& other);
  void init(const LocalGroup& other);

  void storeHeader(unsigned char* at) const;
  static bool isHeader(const unsigned char* entry);

  // Hands over every group of the block, the last one too. Symbol entries
  // before the block's first header come as a group with addresses 0.
  static void maker(const Block& block, void (*hook)(void* context, LocalGroup& record),
                    void* context);
  void print(std::ostream& os) const;

  int32_t StartAddr;
  int32_t EndAddr;
  std::list<Symbol> Symbols;
};

#endif
