// Which sections the executable has, in which order, and whether their counts
// fit the format's fields.
#include <iostream>
#include <set>
#include <sstream>

#include "Debug.h"
#include "Linker.h"

namespace {

// A COFF file counts its sections, and each section its relocations and line
// numbers, in 16 bits.
const uint64_t kLargestCount = 0xFFFF;

// Numbers follow the order in which names are first met; a name met again
// keeps its number, so the numbers run from 1 without gaps.
class SectionNumbering {
public:
  explicit SectionNumbering(std::map<int, std::string>& scnNum) : cScnNum(scnNum) {}

  void number(const std::string& name) {
    if (!cNumbered.insert(name).second)
      return;
    cScnNum[static_cast<int>(cNumbered.size())] = name;
  }

  bool has(const std::string& name) const { return cNumbered.count(name) != 0; }

private:
  std::map<int, std::string>& cScnNum;
  std::set<std::string> cNumbered;
};

std::string countMessage(const std::string& holder, uint64_t count, const char* things) {
  std::ostringstream message;
  message << holder << " would have " << count << " " << things << ", more than the " << kLargestCount
          << " that a COFF file can hold.";
  return message.str();
}

} // namespace

// Each input section name at its first sighting, an initialised-data section's
// image right behind it, then the initialisation table and the stack.
bool Linker::buildOutputScnNum(std::string&) {
  SectionNumbering numbering(cOutput.cScnNum);
  for (const Coff* coff : cCoff) {
    for (const std::pair<const int, std::string>& section : coff->cScnNum) {
      const std::string& name = section.second;
      if (numbering.has(name))
        continue;
      numbering.number(name);
      std::map<std::string, Coff::ScnType>::const_iterator type = cScnType.find(name);
      if (type != cScnType.end() && type->second == Coff::idata)
        numbering.number(getInitImageName(name));
    }
  }
  numbering.number(cInitTableName);
  if (cStackDescSet)
    numbering.number(cStackScnName);

  if (Debug("Linker::buildOutputScnNum"))
    for (const std::pair<const int, std::string>& section : cOutput.cScnNum)
      std::cout << "Linker::buildOutputScnNum() - cOutput.cScnNum[" << section.first << "]=" << section.second
                << std::endl;
  return true;
}

// The layout would store these counts cut to 16 bits, describing another file;
// the link fails here instead, with the count named.
bool Linker::verifyOutputCounts(std::string& err) {
  if (cOutput.cScnNum.size() > kLargestCount) {
    err = countMessage("the executable", cOutput.cScnNum.size(), "sections");
    return false;
  }
  for (const std::pair<const std::string, std::vector<reloc>>& relocs : cOutput.cRelocs)
    if (relocs.second.size() > kLargestCount) {
      err = countMessage("section '" + relocs.first + "'", relocs.second.size(), "relocations");
      return false;
    }
  for (const std::pair<const std::string, std::vector<coff_lineno>>& lines : cOutput.cLineInfo)
    if (lines.second.size() > kLargestCount) {
      err = countMessage("section '" + lines.first + "'", lines.second.size(), "line numbers");
      return false;
    }
  return true;
}
