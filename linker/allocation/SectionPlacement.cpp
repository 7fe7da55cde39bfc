// The order in which the sections of a link take their places: absolute
// sections first; the stack and ".cinit" when the command files give them a
// region; the sections and images of the SECTION directives in directive
// order; the stack and ".cinit" without a region; all other sections and
// images by name; the overlaid activation records last. What comes earlier has
// the first choice of holes. The first failure ends the placement and leaves
// what was placed for the error map.
#include "Linker.h"
#include "NameLookup.h"
#include "SectionMaps.h"

namespace {

bool unknownType(const std::string& name, std::string& err) {
  err = "unknown section type for section '" + name + "'.";
  return false;
}

bool isProgramMemory(Coff::ScnType type) { return type == Coff::code || type == Coff::romdata; }

} // namespace

// An input section may not bear a name that the linker gives to a section of
// its own: the executable would hold two sections of that name. Fill sections
// are named only when the output is built, which refuses a name taken then.
bool Linker::verifyPlacementNames(std::string& err) const {
  std::set<std::string> reserved{cInitTableName};
  if (cStackDescSet)
    reserved.insert(cStackScnName);
  for (const std::pair<const std::string, Coff::ScnType>& type : cScnType)
    if (type.second == Coff::idata)
      reserved.insert(getInitImageName(type.first));
  for (const Coff* coff : cCoff)
    for (const std::pair<const int, std::string>& number : coff->cScnNum)
      if (reserved.count(number.second) != 0) {
        err = "section '" + number.second + "' of file '" + coff->cFileName +
              "' has a name that the linker gives to a section of its own.";
        return false;
      }
  return true;
}

// Every activation-record section must belong to a function, and every
// function's record must be such a section; the placement places records only
// through their functions.
bool Linker::verifyActivationRecords(std::string& err) const {
  if (!cActRecFault.empty()) {
    err = cActRecFault;
    return false;
  }
  for (const Coff* coff : cCoff)
    for (const std::pair<const int, std::string>& number : coff->cScnNum)
      if (valueOf(cScnType, number.second) == Coff::actrec && cScnActRec.count(number.second) == 0) {
        err = "activation-record section '" + number.second + "' of file '" + coff->cFileName +
              "' belongs to no function.";
        return false;
      }
  return true;
}

std::list<Memory>* Linker::regionsFor(const std::string& secName) {
  switch (valueOf(cScnType, secName)) {
  case Coff::code:
  case Coff::romdata:
    return &cCodePage;
  case Coff::idata:
  case Coff::udata:
    if (isSet(cScnShare, secName))
      return &cShareBanks;
    return isSet(cScnAccess, secName) ? &cAccessBanks : &cDataBanks;
  default:
    return nullptr;
  }
}

namespace {

// Program memory is named by ROM=, data memory by RAM=.
std::string regionNameOf(const SectionDesc& desc, Coff::ScnType type) {
  return isProgramMemory(type) ? desc.getLoadMemory() : desc.getRunMemory();
}

} // namespace

bool Linker::placeAbsoluteSections(std::string& err) {
  for (const std::pair<const std::string, bool>& absolute : cScnAbs) {
    if (!absolute.second)
      continue;
    const std::string& name = absolute.first;
    std::list<Memory>* regions = regionsFor(name);
    if (regions == nullptr)
      return unknownType(name, err);
    const uint32_t start = valueOf(cScnAbsStart, name);
    const uint32_t size = valueOf(cScnAbsSize, name);
    const bool overlay = isSet(cScnOverlay, name);
    const SectionDesc* desc = sectionDescOf(name);
    bool placed = desc != nullptr
                      ? allocateAbsAssigned(*regions, regionNameOf(*desc, valueOf(cScnType, name)), name, start,
                                            size, overlay, err)
                      : allocateAbsUnassigned(*regions, name, start, size, overlay, err);
    if (!placed)
      return false;
  }
  return true;
}

bool Linker::placeAssignedSections(const std::set<std::string>& imageNames, std::string& err) {
  for (const SectionDesc& desc : cSectionDescs) {
    const std::string name = desc.getName();
    std::map<std::string, bool>::const_iterator absolute = cScnAbs.find(name);
    bool placed;
    if (absolute != cScnAbs.end()) {
      if (absolute->second)
        continue;
      std::list<Memory>* regions = regionsFor(name);
      if (regions == nullptr)
        return unknownType(name, err);
      placed = allocateRelAssigned(*regions, regionNameOf(desc, valueOf(cScnType, name)), name,
                                   static_cast<uint64_t>(valueOf(cScnSize, name)), isSet(cScnOverlay, name), err);
    } else if (imageNames.count(name) != 0) {
      placed = allocateInitSection(name, err);
    } else {
      continue;
    }
    if (!placed)
      return false;
  }
  return true;
}

bool Linker::placeUnassignedSections(const std::set<std::string>& imageNames, std::string& err) {
  // By name: an image takes its own name's turn, so other sections can come
  // between a data section and its image.
  std::set<std::pair<std::string, uint64_t>> unassigned;
  for (const std::pair<const std::string, bool>& absolute : cScnAbs) {
    const std::string& name = absolute.first;
    const Coff::ScnType type = valueOf(cScnType, name);
    if (!absolute.second && sectionDescOf(name) == nullptr && type != Coff::actrec)
      unassigned.emplace(name, static_cast<uint64_t>(valueOf(cScnSize, name)));
    if (type == Coff::idata && sectionDescOf(getInitImageName(name)) == nullptr)
      unassigned.emplace(getInitImageName(name), 0);
  }

  for (const std::pair<std::string, uint64_t>& section : unassigned) {
    const std::string& name = section.first;
    bool placed;
    if (imageNames.count(name) != 0) {
      placed = allocateInitSection(name, err);
    } else {
      std::list<Memory>* regions = regionsFor(name);
      if (regions == nullptr)
        return unknownType(name, err);
      placed = allocateRelUnassigned(*regions, name, section.second, isSet(cScnOverlay, name), err);
    }
    if (!placed)
      return false;
  }
  return true;
}

bool Linker::placeActivationRecords(std::string& err) {
  std::multiset<std::pair<std::string, uint64_t>> records;
  for (const std::pair<const std::string, const syment*>& record : cScnActRec) {
    const std::string& name = record.first;
    // verifyActivationRecords and the directive phase have ruled both out.
    if (sectionDescOf(name) != nullptr || valueOf(cScnType, name) != Coff::actrec)
      return unknownType(name, err);
    records.emplace(name, static_cast<uint64_t>(valueOf(cScnSize, name)));
  }
  return allocateActUnassigned(records, cDataBanks, err);
}

bool Linker::mapSections(std::string& err) {
  if (!verifyPlacementNames(err) || !verifyActivationRecords(err))
    return false;
  mergeProgramMemoryParts();

  if (!placeAbsoluteSections(err))
    return false;
  if (isStackAssigned() && !allocateStack(err))
    return false;
  if (isInitTableAssigned() && !allocateInitTable(err))
    return false;

  std::set<std::string> imageNames;
  for (const std::pair<const std::string, Coff::ScnType>& type : cScnType)
    if (type.second == Coff::idata)
      imageNames.insert(getInitImageName(type.first));
  if (!placeAssignedSections(imageNames, err))
    return false;

  if (!isStackAssigned() && !allocateStack(err))
    return false;
  if (!isInitTableAssigned() && !allocateInitTable(err))
    return false;
  if (!placeUnassignedSections(imageNames, err))
    return false;
  return placeActivationRecords(err);
}
