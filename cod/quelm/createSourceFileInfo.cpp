#include <sstream>

#include "Coff2Cod.h"
#include "Error.h"

namespace {

bool fail(const std::string& message) {
  Error::report(Error::error, "Coff2Cod::createSourceFileInfo()", message, false);
  return false;
}

} // namespace

// Source numbers run 0, 1, 2 ... in the order of the ".file" entries; a name
// that comes twice gets two records.
bool Coff2Cod::createSourceFileInfo(Coff& coff) {
  const std::vector<syment>& symbols = coff.cSymTbl;
  for (std::size_t i = 0; i < symbols.size(); i += 1 + static_cast<uint8_t>(symbols[i].n_numaux)) {
    if (symbols[i].n_sclass != C_FILE)
      continue;
    // The name is in the aux entry; without one there is nothing to read.
    if (i + 1 >= symbols.size() || coff.cAuxType[i + 1] != AUX_FILE)
      return fail("Coff file '" + coff.cFileName + "' has a .file symbol without its auxiliary entry.");
    std::string name = Coff::getName(auxAs<aux_file>(symbols[i + 1]), coff.cStrTbl);
    // An empty record reads as an unused slot and would shift the numbers
    // of every source after it.
    if (name.empty())
      return fail("Coff file '" + coff.cFileName + "' has a .file symbol without a source file name.");
    if (name.size() >= static_cast<std::size_t>(SourceName::MAX_LENGTH)) {
      std::ostringstream message;
      message << "Source file '" << name << "' name exceeds file format maximum of " << SourceName::MAX_LENGTH - 1
              << " characters.";
      Error::report(Error::error, "Coff2Cod::createSourceFileInfo()", message, false);
      return false;
    }
    cFileIndexMap[i] = static_cast<int>(cSourceNames.size());
    cSourceNames.push_back(SourceName(name));
  }
  return true;
}
