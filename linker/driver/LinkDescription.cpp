/*
 * Stores what the command line and command files declare in the Linker, refusing duplicates,
 * overlapping regions and references to unknown regions. A refusal returns false with its text in
 * err. Regions and sections are looked up and added through their indexes. Since a reference is
 * checked as soon as it arrives, a region must be declared before the SECTION or STACK that names
 * it.
 */
#include "Linker.h"

// Each operation checks its item against what was accepted before it and
// either stores it or leaves every member as it was. Some texts end in a
// blank, as they always have.

bool Linker::AddMinHeapSize(uint32_t size, std::string& err) {
  // A flag of its own marks the size as given, so that a declared size of 0 also counts as the
  // first one.
  if (cMinHeapSizeSet) {
    err = "multiple min heap sizes declared: '" + std::to_string(cMinHeapSize) + "', '" + std::to_string(size) + "'";
    return false;
  }
  cMinHeapSize = size;
  cMinHeapSizeSet = true;
  return true;
}

namespace {

bool setOnce(std::string& member, const std::string& name, const char* what, std::string& err) {
  // An empty member stands for "not given yet".
  if (!member.empty()) {
    err = std::string("multiple ") + what + " files declared: '" + member + "', '" + name + "'";
    return false;
  }
  member = name;
  return true;
}

bool appendOnce(std::list<std::string>& names, std::set<std::string>& given, const std::string& name,
                const char* what, std::string& err) {
  // The insertion is test and record in one. Names are compared as written, so x.o and ./x.o count
  // as two files; the list beside the set keeps the order in which the files are later read.
  if (!given.insert(name).second) {
    err = std::string("mutliple inclusion of ") + what + " file '" + name + "' ";
    return false;
  }
  names.push_back(name);
  return true;
}

// Turns the result of an overlap search into an answer: null means that nothing overlaps and the
// region may be added.
bool overlapMessage(const Memory& region, const Memory* other, std::string& err) {
  if (other == nullptr)
    return true;
  err = "memory '" + region.getName() + "' overlaps memory '" + other->getName() + "' ";
  return false;
}

} // namespace

bool Linker::AddMapFile(const std::string& name, std::string& err) { return setOnce(cMapFile, name, "map", err); }

bool Linker::AddOutputFile(const std::string& name, std::string& err) {
  return setOnce(cOutputFile, name, "output", err);
}

bool Linker::AddObjectFile(const std::string& name, std::string& err) {
  return appendOnce(cObjectFile, cObjectFileNames, name, "object", err);
}

bool Linker::AddLibraryFile(const std::string& name, std::string& err) {
  return appendOnce(cLibraryFile, cLibraryFileNames, name, "library", err);
}

// The four kinds of region share one set of names, so a CODEPAGE cannot take the name of a
// DATABANK. Only AddShareBank() skips its own kind.
bool Linker::verifyUnique(const Memory& region, bool skipShareBanks, std::string& err) const {
  const std::string name = region.getName();
  if (cCodePageIndex.named(name) || cDataBankIndex.named(name) || cAccessBankIndex.named(name) ||
      (!skipShareBanks && cShareBankIndex.named(name))) {
    err = "duplicate definition of memory '" + name + "' ";
    return false;
  }
  return true;
}

// Program and data memory are separate address spaces: a code page is compared with code pages
// alone and may have the same addresses as a data bank.
bool Linker::verifyCodeNonoverlap(const Memory& region, std::string& err) const {
  return overlapMessage(region, cCodePageIndex.firstOverlap(region), err);
}

bool Linker::verifyDataNonoverlap(const Memory& region, std::string& err) const {
  // The three data kinds share one address space. The first kind with an overlap supplies the name
  // in the message.
  const Memory* other = cDataBankIndex.firstOverlap(region);
  if (other == nullptr)
    other = cShareBankIndex.firstOverlap(region);
  if (other == nullptr)
    other = cAccessBankIndex.firstOverlap(region);
  return overlapMessage(region, other, err);
}

bool Linker::AddCodePage(const Memory& region, std::string& err) {
  if (!verifyUnique(region, false, err) || !verifyCodeNonoverlap(region, err))
    return false;
  cCodePageIndex.append(region);
  return true;
}

bool Linker::AddDataBank(const Memory& region, std::string& err) {
  if (!verifyUnique(region, false, err) || !verifyDataNonoverlap(region, err))
    return false;
  cDataBankIndex.append(region);
  return true;
}

bool Linker::AddAccessBank(const Memory& region, std::string& err) {
  if (!verifyUnique(region, false, err) || !verifyDataNonoverlap(region, err))
    return false;
  cAccessBankIndex.append(region);
  return true;
}

// SHAREBANKs of one name are copies of one bank at other addresses.
bool Linker::AddShareBank(const Memory& region, std::string& err) {
  // A repeated SHAREBANK name is allowed, but the overlap check still covers earlier share banks,
  // so each copy needs addresses of its own.
  if (!verifyUnique(region, true, err) || !verifyDataNonoverlap(region, err))
    return false;
  // Each bank of the name was checked against the first one, so the first
  // one's length stands for all.
  const Memory* first = cShareBankIndex.named(region.getName());
  // With 0x70 to 0x7F accepted first, 0xF0 to 0xFF under the same name passes, while 0xF0 to 0xFE
  // is refused.
  if (first != nullptr && first->size() != region.size()) {
    err = "inconsistent length definitions of SHAREBANK '" + region.getName() + "' ";
    return false;
  }
  cShareBankIndex.append(region);
  return true;
}

bool Linker::AddStackDesc(const StackDesc& stack, std::string& err) {
  if (cStackDescSet) {
    err = "multiple STACK definitions ";
    return false;
  }
  const std::string ram = stack.getRunMemory();
  // RAM is optional for STACK: an empty name skips the lookup and is stored as it is.
  if (!ram.empty() && !isDataRegion(ram)) {
    err = "undefined DATABANK/SHAREBANK '" + ram + "' for STACK. ";
    return false;
  }
  cStackDesc = stack;
  cStackDescSet = true;
  return true;
}

bool Linker::AddSectionDesc(const SectionDesc& section, std::string& err) {
  const std::string name = section.getName();
  if (sectionDescOf(name) != nullptr) {
    err = "duplicate definitions of SECTION '" + name + "' ";
    return false;
  }
  const std::string rom = section.getLoadMemory();
  // ROM must name a code page and RAM a data region; either may be empty. Both are checked before
  // the append, so a refused section leaves no entry behind.
  if (!rom.empty() && !cCodePageIndex.named(rom)) {
    err = "undefined CODEPAGE '" + rom + "' for SECTION '" + name + "' ";
    return false;
  }
  const std::string ram = section.getRunMemory();
  if (!ram.empty() && !isDataRegion(ram)) {
    err = "undefined DATABANK/SHAREBANK '" + ram + "' for SECTION '" + name + "' ";
    return false;
  }
  cSectionDescIndex.append(section);
  return true;
}

// An ACCESSBANK counts as a data region too, so a STACK or SECTION may name one.
bool Linker::isDataRegion(const std::string& name) const {
  return cDataBankIndex.named(name) || cShareBankIndex.named(name) || cAccessBankIndex.named(name);
}

const SectionDesc* Linker::sectionDescOf(const std::string& name) const { return cSectionDescIndex.named(name); }

// The checks above ask these indexes, so all five are rebuilt together; the Add operations keep
// them current through append().
void Linker::indexDescription() {
  for (RegionIndex* index : {&cCodePageIndex, &cDataBankIndex, &cShareBankIndex, &cAccessBankIndex})
    index->rebuild();
  cSectionDescIndex.rebuild();
}

// Nothing is refused here, hence the unnamed err. Directories keep their order, which is the order
// of the search, and a repeated one is simply searched again.
bool Linker::AddLibPath(const std::string& directory, std::string&) {
  cLibPath.push_back(directory);
  return true;
}

// Unlike the map and output names, this may be set repeatedly; the last call decides.
bool Linker::AddStrip(bool strip, std::string&) {
  cStrip = strip;
  return true;
}
