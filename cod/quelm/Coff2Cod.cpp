#include "Coff2Cod.h"

#include "FileInfo.h"

Coff2Cod::Coff2Cod()
    : cListOn(true), cPageLength(0), cLineCount(0), cLstFile(nullptr), cProcType(0), cInstSet(Core14),
      cBytesPerWord(2), cListTime(0), cIncludeDepth(0) {}

Cod* Coff2Cod::transform(Coff& coff, int pageLength, bool noList) {
  cPageLength = pageLength;
  cLineCount = 0;
  if (!checkProcessor(coff))
    return nullptr;
  buildLineMap(coff);
  createDirectory(coff);
  if (!createRawDataAndMemoryMap(coff))
    return nullptr;
  if (!createSourceFileInfo(coff))
    return nullptr;
  createSymbolTables(coff);
  if (!noList && !createListFile(coff))
    return nullptr;
  return this;
}

std::string Coff2Cod::codFileName(const Coff& coff) {
  FileInfo input(coff.cFileName);
  return input.besideName(input.basename() + ".cod");
}

std::string Coff2Cod::lstFileName(const Coff& coff) {
  FileInfo input(coff.cFileName);
  return input.besideName(input.basename() + ".lst");
}
