/*
 * Computes where the next primary symbol entry stands, clamped to the table's size.
 */
#include "SymbolWalk.h"

uint64_t nextPrimary(const syment& primary, uint64_t index, uint64_t tableSize) {
  uint64_t auxCount = primary.n_numaux > 0 ? static_cast<uint64_t>(primary.n_numaux) : 0;
  // Comparing by subtraction keeps the sum from wrapping; index 7 of 10 with two auxiliaries
  // yields 10.
  if (index >= tableSize || auxCount >= tableSize - index - 1)
    return tableSize;
  return index + 1 + auxCount;
}
