#include <memory>
#include <vector>

#include "ArchiveFile.h"
#include "CoffPiece.h"

using archive::report;

ArchiveMember::ArchiveMember(Coff* coff) : cName(coff->cFileName), cObject(coff) {}

bool ArchiveMember::isDefinition(const Coff& coff, std::size_t index) {
  bool auxiliary = index < coff.cAuxType.size() && coff.cAuxType[index] != AUX_NONE;
  return !auxiliary && Coff::isExtDefinition(coff.cSymTbl[index]);
}

// What the index needs is kept from the object as read; a definition whose
// name is missing ends the program only when the index is built, as it
// would have with the object in memory.
ArchiveMember::ArchiveMember(const std::shared_ptr<ArchiveFile>& file, const Place& place, const Coff& coff)
    : cName(coff.cFileName) {
  cInFile.file = file;
  cInFile.place = place;
  cInFile.date = coff.cFileHdr.f_timdat;
  cInFile.size = coff.size();
  std::string names;
  for (std::size_t i = 0; i < coff.cSymTbl.size(); ++i) {
    if (!isDefinition(coff, i))
      continue;
    std::string_view name;
    if (!Coff::findName(coff.cSymTbl[i], coff.cStrTbl, name)) {
      cInFile.unnamedDefinition = std::make_shared<const syment>(coff.cSymTbl[i]);
      break;
    }
    names.append(name);
    names.push_back('\0');
    ++cInFile.definitionCount;
  }
  cInFile.definitions = file->keep(names);
}

std::size_t ArchiveMember::definitionCount() const {
  if (!cObject)
    return cInFile.definitionCount;
  std::size_t count = 0;
  for (std::size_t i = 0; i < cObject->cSymTbl.size(); ++i)
    count += isDefinition(*cObject, i) ? 1 : 0;
  return count;
}

ArchiveMember::ArchiveMember(const ArchiveMember& other) { *this = other; }

ArchiveMember& ArchiveMember::operator=(const ArchiveMember& other) {
  if (&other == this)
    return *this;
  cName = other.cName;
  cObject.reset(other.cObject ? new Coff(*other.cObject) : nullptr);
  cInFile = other.cInFile;
  return *this;
}

ArchiveMember::ArchiveMember(ArchiveMember&&) noexcept = default;
ArchiveMember& ArchiveMember::operator=(ArchiveMember&&) noexcept = default;
ArchiveMember::~ArchiveMember() = default;

uint32_t ArchiveMember::date() const { return cObject ? cObject->cFileHdr.f_timdat : cInFile.date; }

uint64_t ArchiveMember::size() const { return cObject ? cObject->size() : cInFile.size; }

// The bytes that the reader looked at are read again and the object made
// anew; a file that no longer holds the same object is reported.
Coff* ArchiveMember::makeCoff() const {
  if (cObject)
    return new Coff(*cObject);
  const Place& place = cInFile.place;
  std::vector<char> bytes(place.reach);
  std::size_t got = cInFile.file->file.readAt(place.offset, bytes.data(), bytes.size());
  std::unique_ptr<Coff> coff = readCoffPiece(CoffPiece{bytes.data(), got, true, place.sectionBudget}, cName).coff;
  if (!coff || coff->size() != cInFile.size || coff->cFileHdr.f_timdat != cInFile.date) {
    report("ArchiveMember::makeCoff()",
           "Could not build member '" + cName + "' in library file '" + cInFile.file->name + "'. ");
    return nullptr;
  }
  return coff.release();
}
