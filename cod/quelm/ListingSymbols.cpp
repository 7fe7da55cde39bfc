/*
 * Turns the symbol table into lookups cheap enough to query once per source line. build() must
 * succeed first: it classifies the entries by name, keeps each source's name and include line, and
 * prepares the stop table and sorted switches. switchAt() then combines those two, so a switch
 * beyond the next stop is not seen.
 */
#include "ListingSymbols.h"

#include <algorithm>

#include "Error.h"

ListingSymbols::Kind ListingSymbols::classify(const syment& entry, const std::map<int, std::string>& strTbl) const {
  std::string name = Coff::getName(entry, strTbl);
  if (name == ".file")
    return file;
  if (name == ".eof")
    return eof;
  if (name == ".list")
    return list;
  if (name == ".nolist")
    return nolist;
  return other;
}

bool ListingSymbols::build(const Coff& coff) {
  const std::vector<syment>& symbols = coff.cSymTbl;
  cEnd = symbols.size() < 2 ? 0 : symbols.size() - 1;
  cKinds.assign(cEnd, other);
  for (std::size_t i = 0; i < cEnd; ++i) {
    if (coff.cAuxType[i] != AUX_NONE)
      continue;
    cKinds[i] = classify(symbols[i], coff.cStrTbl);
    if (cKinds[i] == file) {
      // The name and include line are read from the aux entry: a primary in
      // its place would be read as one.
      if (coff.cAuxType[i + 1] != AUX_FILE) {
        Error::report(Error::error, "Coff2Cod::createListFile()",
                      "Coff file '" + coff.cFileName + "' has a .file symbol without its auxiliary entry.", false);
        return false;
      }
      const aux_file& aux = auxAs<aux_file>(symbols[i + 1]);
      cFiles[i] = std::make_pair(Coff::getName(aux, coff.cStrTbl), static_cast<uint32_t>(aux.x_incline));
    } else if (cKinds[i] == list || cKinds[i] == nolist) {
      cSwitches.emplace_back(static_cast<uint32_t>(symbols[i].n_value), i);
    }
  }
  // The extra last slot holds cEnd, so the backward pass can read i + 1 even at the final entry.
  // With stops at 2 and 5 and cEnd 7, the table is 2 2 2 5 5 5 7 7.
  cNextStop.assign(cEnd + 1, cEnd);
  for (std::size_t i = cEnd; i-- > 0;)
    cNextStop[i] = cKinds[i] == file || cKinds[i] == eof ? i : cNextStop[i + 1];
  std::sort(cSwitches.begin(), cSwitches.end());
  return true;
}

ListingSymbols::Kind ListingSymbols::switchAt(std::size_t index, uint64_t line) const {
  if (line > UINT32_MAX)
    return other;
  auto found = std::lower_bound(cSwitches.begin(), cSwitches.end(), std::make_pair(static_cast<uint32_t>(line), index));
  if (found == cSwitches.end() || found->first != line || found->second >= nextStop(index))
    return other;
  return cKinds[found->second];
}
