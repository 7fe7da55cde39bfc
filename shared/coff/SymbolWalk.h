#ifndef OSTREL_COFF_SYMBOLWALK_H
#define OSTREL_COFF_SYMBOLWALK_H

#include <cstdint>

#include "CoffRecords.h"

// The one step of every walk over the primary entries of a symbol table: the
// primary at index is followed by its n_numaux auxiliary slots, and the next
// primary comes after them. The step always moves forward, a negative count
// (a byte of 128 or more) counting as none, and never past tableSize, so a
// count that reaches beyond the table ends the walk instead of leaving it.
//
//   for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size()))
uint64_t nextPrimary(const syment& primary, uint64_t index, uint64_t tableSize);

#endif
