#include <iostream>
#include <memory>
#include <set>

#include "Debug.h"
#include "FileInfo.h"
#include "Linker.h"
#include "FileSystem.h"
#include "SymbolWalk.h"

namespace {

// Tested under exactly the name that is then opened.
bool fileExists(const std::string& name) { return FileInfo(name).hasName() && platform::pathExists(name); }

// A name with a directory part is taken where it points; any other name is
// looked for in the search directories in order, and the list entry becomes
// the path under which it was found (x.o found in "." is ./x.o from then on).
bool locate(std::string& name, const std::list<std::string>& searchList, std::string& err) {
  if (FileInfo(name).hasPath()) {
    if (fileExists(name))
      return true;
  } else {
    for (const std::string& directory : searchList) {
      std::string candidate =
          directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
      if (fileExists(candidate)) {
        name = candidate;
        return true;
      }
    }
  }
  err = "could not find file '" + name + "'.";
  return false;
}

bool locateAll(std::list<std::string>& names, const std::list<std::string>& searchList, std::string& err) {
  for (std::string& name : names)
    if (!locate(name, searchList, err))
      return false;
  return true;
}

// The external names one input defines and references, walking its primary entries.
void collectNames(const Coff& coff, std::set<std::string>& defined, std::set<std::string>& referenced) {
  const std::vector<syment>& table = coff.cSymTbl;
  for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
    if (Coff::isExtDefinition(table[i]))
      defined.insert(Coff::getName(table[i], coff.cStrTbl));
    else if (Coff::isExtReference(table[i]))
      referenced.insert(Coff::getName(table[i], coff.cStrTbl));
  }
}

} // namespace

bool Linker::buildCoffs(std::string& err) {
  if (cObjectFile.empty()) {
    err = "no input object files specified.";
    return false;
  }
  std::list<std::string> searchList(1, ".");
  searchList.insert(searchList.end(), cLibPath.begin(), cLibPath.end());
  if (!locateAll(cObjectFile, searchList, err))
    return false;
  for (const std::string& name : cObjectFile) {
    std::unique_ptr<Coff> coff(Coff::make(name));
    if (!coff || !coff->verify())
      return false;
    cCoff.push_back(coff.release());
  }
  return true;
}

bool Linker::buildLibs(std::string& err) {
  if (!locateAll(cLibraryFile, cLibPath, err))
    return false;
  for (const std::string& name : cLibraryFile) {
    Archive* archive = Archive::make(name);
    if (archive == nullptr)
      return false;
    cArchives.push_back(archive);
  }
  return true;
}

// Each round imports the member that defines the smallest undefined name that
// any library defines, from the first library that defines it. The name sets
// only grow, so they are kept up to date with each import instead of being
// collected anew from every input: the same members in the same order.
bool Linker::importLibraryMembers(std::string& err) {
  std::set<std::string> defined;
  std::set<std::string> referenced;
  for (const Coff* coff : cCoff)
    collectNames(*coff, defined, referenced);

  // Undefined names that some library defines; the others stay undefined for good.
  std::set<std::string> importable;
  auto considerUndefined = [&](const std::set<std::string>& names) {
    for (const std::string& name : names) {
      if (defined.count(name) != 0)
        continue;
      for (const Archive* archive : cArchives) {
        if (archive->hasExtDefinition(name)) {
          importable.insert(name);
          break;
        }
      }
    }
  };
  considerUndefined(referenced);

  while (!importable.empty()) {
    const std::string name = *importable.begin();
    const Archive* library = nullptr;
    for (const Archive* archive : cArchives) {
      if (archive->hasExtDefinition(name)) {
        library = archive;
        break;
      }
    }
    std::unique_ptr<Coff> member(library->getCoff(name));
    // Reported: the library file changed after it was read.
    if (!member)
      return false;
    // A member is checked like an object file before the link relies on its indexes.
    if (!member->verify()) {
      err = "member '" + member->cFileName + "' of library '" + library->cFileName + "' is not a valid object file.";
      return false;
    }
    if (Debug("Linker::importLibraryMembers"))
      std::cout << "Linker::importLibraryMembers() - imported library '" << library->cFileName << "', member '"
                << member->cFileName << "' for symbol '" << name << "'." << std::endl;

    std::set<std::string> memberDefined;
    std::set<std::string> memberReferenced;
    collectNames(*member, memberDefined, memberReferenced);
    // The library's index takes auxiliary slots by their kinds, the link by
    // their counts: where a damaged member makes the two disagree, it would
    // be imported for a name that it never defines, again and again.
    if (memberDefined.count(name) == 0) {
      err = "member '" + member->cFileName + "' of library '" + library->cFileName + "' does not define symbol '" +
            name + "', for which the library's index names it.";
      return false;
    }
    cCoff.push_back(member.release());
    for (const std::string& newName : memberDefined) {
      defined.insert(newName);
      importable.erase(newName);
    }
    considerUndefined(memberReferenced);
  }
  return true;
}

bool Linker::verifyProcessor(std::string& err) {
  auto processorOf = [&](const Coff* coff, ProcType& type) {
    PcdProcType code = static_cast<PcdProcType>(coff->cOptHdr.proc_type & 0xFFFF);
    if (!isPcdProcTypeSupported(code)) {
      err = "Unsupported processor type in file '" + coff->cFileName + "'";
      return false;
    }
    type = convertPcdProcType(code);
    return true;
  };
  auto isGeneric = [](const Coff* coff) { return (coff->cFileHdr.f_flags & F_GENERIC) != 0; };

  // The first input that is not generic decides; without one, the first input.
  for (std::vector<Coff*>::size_type i = 0; i < cCoff.size(); ++i) {
    ProcType type;
    if (!processorOf(cCoff[i], type))
      return false;
    if (i == 0 || !isGeneric(cCoff[i])) {
      cProcType = type;
      cInstSet = getInstSet(type);
      cRomWidthBits = getRomWidth(type);
      cRamWidthBits = getRamWidth(type);
    }
    if (!isGeneric(cCoff[i]))
      break;
  }
  for (const Coff* coff : cCoff) {
    ProcType type;
    if (!processorOf(coff, type))
      return false;
    if (isGeneric(coff) ? getInstSet(type) != cInstSet : type != cProcType) {
      err = "processor types do not agree across all input files.";
      return false;
    }
  }

  for (Memory& page : cCodePage)
    page.setRangeWidths(cRomWidthBits);
  for (std::list<Memory>* banks : {&cDataBanks, &cShareBanks, &cAccessBanks})
    for (Memory& bank : *banks)
      bank.setRangeWidths(cRamWidthBits);
  return true;
}
