#include "Coff.h"

#include <cstring>

// Both headers start as zero bytes, so an object that no reader or layout step
// has filled (the linker's output before its headers are built, or the
// optional header of a GNU-variant input) holds defined values.
Coff::Coff() {
  std::memset(&cFileHdr, 0, sizeof cFileHdr);
  std::memset(&cOptHdr, 0, sizeof cOptHdr);
}

Coff::Coff(const Coff& other) : Coff() { init(other); }

Coff& Coff::operator=(const Coff& other) {
  if (&other != this)
    init(other);
  return *this;
}

Coff::~Coff() = default;

void Coff::init(const Coff& other) {
  cFileName = other.cFileName;
  cFileHdr = other.cFileHdr;
  cOptHdr = other.cOptHdr;
  cScnNum = other.cScnNum;
  cScnHdr = other.cScnHdr;
  cRawData = other.cRawData;
  cRelocs = other.cRelocs;
  cLineInfo = other.cLineInfo;
  cSymTbl = other.cSymTbl;
  cAuxType = other.cAuxType;
  cStrTbl = other.cStrTbl;
}
