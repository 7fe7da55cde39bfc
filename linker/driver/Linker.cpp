/*
 * Sets up, tears down and dumps the state of a link. The constructor leaves an empty description
 * with its defaults and an output that already has headers; the destructor frees the inputs the
 * Linker owns. The dump shows the description first, then, under its own trace switch, the inputs
 * and the output, and at the end the merged attributes and the region of each section. It reads
 * the state as it stands, so it can follow a failed link too.
 */
#include "Linker.h"

#include "Debug.h"
#include "Error.h"
#include "StringHelpers.h"

Linker::Func::Func() : cFuncSym(nullptr), cHasActRec(false), cInterruptKind(0) {}

// A description that sets no heap size keeps 0x20, and one that names no stack keeps an empty
// descriptor of size 0. The widths and the processor type stay 0 until verifyProcessor sets them;
// until then Core14 is only a starting value.
Linker::Linker()
    : cMinHeapSizeSet(false), cStackDescSet(false), cMinHeapSize(0x20), cStackDesc(0, ""),
      cStackScnName(".stack"), cStrip(false), cRomWidthBits(0), cRamWidthBits(0), cProcType(0),
      cInstSet(Core14), cInitTableName(".cinit"), cCinitSym(), cStackSym(), cStksizeSym(), cFillScnCount(0) {
  // From the start the output carries the header fields of an empty image.
  cOutput.preWrite();
}

// The program ends through exit, which destroys no Linker, so a kept error map
// still reaches its file there; a Linker that goes (a test, a fuzz target)
// takes its kept map along rather than leave it to a later run's end.
Linker::~Linker() {
  Error::beforeSummary(nullptr);
  // Both containers hold plain owning pointers. A copied Linker would delete the same objects
  // again, which is why copying is disabled.
  for (Coff* coff : cCoff)
    delete coff;
  for (Archive* archive : cArchives)
    delete archive;
}

namespace {

void printRegions(std::ostream& os, const char* title, const std::list<Memory>& regions) {
  int index = 0;
  for (const Memory& region : regions) {
    os << "  " << title << "[" << index++ << "]=\n   ";
    region.print(os);
  }
  os << '\n';
}

void printNames(std::ostream& os, const char* title, const std::list<std::string>& names) {
  int index = 0;
  for (const std::string& name : names)
    os << "  " << title << "[" << index++ << "]=" << name << '\n';
  os << '\n';
}

// Looks up with find because operator[] would add an entry for each missing name, and the dump
// must leave the maps as they are. A name without an entry gives Value(), so false for a flag and
// 0 for a size.
template <class Value> Value valueOr0(const std::map<std::string, Value>& map, const std::string& name) {
  typename std::map<std::string, Value>::const_iterator found = map.find(name);
  return found == map.end() ? Value() : found->second;
}

} // namespace

void Linker::print(std::ostream& os) {
  os << "Linker:\n";
  os << "  cMinHeapSize=" << hexPrint(cMinHeapSize, 4) << '\n';
  os << "  cStackDesc=";
  cStackDesc.print(os);
  os << '\n';
  os << "  cMapFile=" << cMapFile << '\n';
  os << "  cOutputFile=" << cOutputFile << "\n\n";
  printNames(os, "cObjectFile", cObjectFile);
  printNames(os, "cLibraryFile", cLibraryFile);
  printRegions(os, "cCodePage", cCodePage);
  printRegions(os, "cDataBanks", cDataBanks);
  printRegions(os, "cShareBanks", cShareBanks);
  printRegions(os, "cAccessBanks", cAccessBanks);
  int index = 0;
  for (const SectionDesc& section : cSectionDescs) {
    os << "  cSectionDesc[" << index++ << "]=\n   ";
    section.print(os);
  }
  os << '\n';
  printNames(os, "cLibPath", cLibPath);
  os << "  cStrip=" << cStrip << '\n';

  // A separate switch guards the full contents of the inputs and the output; main turns it on
  // together with "debug".
  if (Debug("Linker::print")) {
    for (Coff* coff : cCoff) {
      os << "  cCoff[" << coff->cFileName << "]=\n";
      coff->print(os);
      os << '\n';
    }
    os << "\n  cOutput=\n";
    cOutput.print(os);
    os << '\n';
  }

  os << "------- Linker Internals: \n";
  // The names come from cScnSize alone. A section that stands only in one of the other maps is not
  // shown.
  for (const std::pair<const std::string, int64_t>& size : cScnSize) {
    const std::string& name = size.first;
    os << "cScnSize[" << name << "]=" << size.second << '\n';
    os << "cScnType[" << name << "]=" << static_cast<int>(valueOr0(cScnType, name)) << '\n';
    os << "cScnAbs[" << name << "]=" << valueOr0(cScnAbs, name) << '\n';
    os << "cScnShare[" << name << "]=" << valueOr0(cScnShare, name) << '\n';
    os << "cScnAccess[" << name << "]=" << valueOr0(cScnAccess, name) << '\n';
    if (valueOr0(cScnAbs, name)) {
      os << "cScnAbsStart[" << name << "]=" << hexPrint(valueOr0(cScnAbsStart, name), 4) << '\n';
      os << "cScnAbsSize[" << name << "]=" << hexPrint(valueOr0(cScnAbsSize, name), 4) << '\n';
    }
    // A section that has no region yet is left out here, since the entry's pointer is followed to
    // get the region's name.
    std::map<std::string, Memory*>::const_iterator region = cScnMem.find(name);
    if (region != cScnMem.end())
      os << "cScnMem[" << name << "]=" << region->second->getName() << '\n';
    os << '\n';
  }
}
