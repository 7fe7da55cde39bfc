// The error map: what a failing link had placed, region by region, under the
// map file's name. A link that completes replaces it with the full map.
#include <sstream>

#include "Error.h"
#include "Linker.h"
#include "Platform.h"
#include "Version.h"

namespace {

void writeBlock(std::ostream& os, const char* label, const std::list<Memory>& regions) {
  os << label << '\n';
  bool first = true;
  for (const Memory& region : regions) {
    region.display(os, first);
    first = false;
  }
  os << '\n';
}

void report(const std::string& message) {
  Error::report(Error::error, "Linker::writeErrorMapFile()", message, false);
}

} // namespace

// A failure is reported and counted, but does not end the link: the caller
// goes on. A map that could not be opened is not tried again for the full map.
void Linker::writeErrorMapFile() {
  if (cMapFile.empty())
    return;
  platform::AtomicFile file(cMapFile);
  if (file.file() == nullptr) {
    report("Could not open map file '" + cMapFile + "' for writing.");
    cMapFileUnopened = true;
    return;
  }

  std::ostringstream text;
  text << Version::linker();
  text << "\nLinker Error Map File - Created " << platform::ctimeText(platform::now()) << '\n';
  text << "\n*Warning* - This is only a partial map file due to a link time error.\n";
  text << "   Only sections which were allocated prior to the error are shown below.\n\n";
  writeBlock(text, "CODEPAGES:", cCodePage);
  writeBlock(text, "SHAREBANKS:", cShareBanks);
  writeBlock(text, "DATABANKS:", cDataBanks);
  writeBlock(text, "ACCESSBANKS:", cAccessBanks);

  const std::string bytes = text.str();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.file()) != bytes.size() || !file.commit())
    report("Could not write map file '" + cMapFile + "'.");
}
