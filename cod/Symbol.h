#ifndef OSTREL_COD_SYMBOL_H
#define OSTREL_COD_SYMBOL_H

#include <cstdint>
#include <ostream>
#include <string>

#include "SymbolType.h"

class Block;

// The short symbol record, 16 bytes: a name of at most 12 characters, its
// type and the low 16 bits of its value. Also the shape of every entry of the
// local-variable table.
class Symbol {
public:
  static const int Size = 16;
  static const int MAX_LENGTH = 12;

  Symbol(); // every byte 0
  // A name of more than 12 characters is a programming error; cut it first.
  Symbol(const std::string& name, ::SymbolType type, int16_t value);
  Symbol(const Symbol& other);
  Symbol& operator=(const Symbol& other);
  // Copies at most NameLen name characters; the rest of the copy's name is zero.
  void init(const Symbol& other);

  int storedSize() const { return Size; }
  void store(unsigned char* at) const;
  void load(const unsigned char* at); // the stored bytes as they are

  // Hands each non-empty entry of the block to the hook, in block order.
  static void maker(const Block& block, void (*hook)(void* context, Symbol& record), void* context);
  void print(std::ostream& os) const;

  int8_t NameLen; // 0 marks an empty entry
  char Name[MAX_LENGTH];
  unsigned char SymbolType;
  int16_t SymbolValue;
};

#endif
