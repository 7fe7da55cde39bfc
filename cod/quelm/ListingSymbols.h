#ifndef OSTREL_COD_LISTINGSYMBOLS_H
#define OSTREL_COD_LISTINGSYMBOLS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Coff.h"

// The symbol-table entries that steer the listing (".file", ".eof", ".list",
// ".nolist"), classified once. The listing asks for every source line whether
// an include or a listing switch follows before the next ".file" or ".eof";
// walking the table for each line would make the listing quadratic.
//
// Like the walk it replaces, it sees only primary entries at indices 0 to
// count - 2, so that the aux entry after a ".file" always exists.
class ListingSymbols {
public:
  enum Kind : uint8_t { other, file, eof, list, nolist };

  // False after an error report when a ".file" entry lacks its aux_file
  // entry. A name missing from the string table ends the program, as it does
  // wherever a name is read.
  bool build(const Coff& coff);

  // Indices below end() are examined; end() is count - 1, or 0 for a table of
  // fewer than two entries.
  std::size_t end() const { return cEnd; }
  Kind kind(std::size_t index) const { return index < cEnd ? cKinds[index] : other; }
  // The first ".file" or ".eof" at or after `index`, or end() when none.
  std::size_t nextStop(std::size_t index) const { return index < cEnd ? cNextStop[index] : cEnd; }
  // Of the ".list" and ".nolist" entries from `index` up to the next stop,
  // the kind of the first whose value is `line`; `other` when none is.
  Kind switchAt(std::size_t index, uint64_t line) const;

  // The source name and include line of the ".file" entry at `index`.
  const std::string& sourceName(std::size_t index) const { return cFiles.at(index).first; }
  uint32_t incline(std::size_t index) const { return cFiles.at(index).second; }

private:
  Kind classify(const syment& entry, const std::map<int, std::string>& strTbl) const;

  std::size_t cEnd = 0;
  std::vector<Kind> cKinds;
  std::vector<std::size_t> cNextStop;
  // (value, index) of every ".list" and ".nolist" entry, sorted.
  std::vector<std::pair<uint32_t, std::size_t>> cSwitches;
  std::map<std::size_t, std::pair<std::string, uint32_t>> cFiles;
};

#endif
