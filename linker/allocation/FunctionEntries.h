#ifndef OSTREL_LINKER_ALLOCATION_FUNCTIONENTRIES_H
#define OSTREL_LINKER_ALLOCATION_FUNCTIONENTRIES_H

#include <cstdint>
#include <vector>

#include "Coff.h"

// How the call-graph steps read a function's entries: the function's primary
// entry, then its aux_fcn, then one aux_fcn_calls slot per call.

// Static and global functions alike; a reference to one defined elsewhere is none.
inline bool isDefinedFunction(const syment& sym) { return isFcn(sym) && !Coff::isExtReference(sym); }

// The aux_fcn of the function at index, or null when the entry has no
// auxiliary slot inside the table: then it owns no activation record and
// makes no calls, and the next primary entry is never read in its place.
inline const aux_fcn* functionAux(const std::vector<syment>& table, uint64_t index) {
  if (table[index].n_numaux < 1 || index + 1 >= table.size())
    return nullptr;
  return &auxAs<aux_fcn>(table[index + 1]);
}

// One past the function's last aux_fcn_calls slot that lies inside the table.
inline uint64_t callSlotsEnd(const std::vector<syment>& table, uint64_t index) {
  uint64_t end = index + 1 + (table[index].n_numaux > 0 ? static_cast<uint64_t>(table[index].n_numaux) : 0);
  return end < table.size() ? end : table.size();
}

#endif
