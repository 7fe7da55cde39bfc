#include "Coff2Cod.h"

// The scans see the primary entries from `index` up to the second-to-last
// entry; cListingSymbols holds what they read, classified once.

bool Coff2Cod::getNextFileIndex(Coff& /*coff*/, std::size_t& index) {
  if (index >= cListingSymbols.end())
    return false;
  for (std::size_t i = index; i < cListingSymbols.end(); ++i) {
    if (cListingSymbols.kind(i) == ListingSymbols::file) {
      index = i;
      return true;
    }
  }
  index = cListingSymbols.end();
  return false;
}

bool Coff2Cod::getEofIndex(Coff& /*coff*/, std::size_t& index) {
  if (index >= cListingSymbols.end())
    return false;
  for (std::size_t i = index; i < cListingSymbols.end(); ++i) {
    if (cListingSymbols.kind(i) == ListingSymbols::eof) {
      index = i + 1;
      return true;
    }
  }
  index = cListingSymbols.end();
  return false;
}

// Only the first ".list" or ".nolist" naming the line counts, and only before
// the next ".file" or ".eof".
void Coff2Cod::updateListOn(Coff& /*coff*/, std::size_t index, uint64_t line) {
  ListingSymbols::Kind found = cListingSymbols.switchAt(index, line);
  if (found == ListingSymbols::list)
    cListOn = true;
  else if (found == ListingSymbols::nolist)
    cListOn = false;
}

// A ".file" met first starts an include after this line when its include
// line is this line, or when it has none and stands right at `index`.
bool Coff2Cod::hasInclude(Coff& /*coff*/, std::size_t index, uint64_t line) {
  std::size_t stop = cListingSymbols.nextStop(index);
  if (stop == cListingSymbols.end() || cListingSymbols.kind(stop) != ListingSymbols::file)
    return false;
  uint32_t incline = cListingSymbols.incline(stop);
  return incline == line || (incline == 0 && stop == index);
}
