// The error map: what a failing link had placed, region by region, under the
// map file's name. A link that completes writes the full map instead.
#include <sstream>

#include "Error.h"
#include "Linker.h"
#include "Clock.h"
#include "OutputFile.h"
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

// Reports a map that cannot be opened or written.
void writeMap(const std::string& name, const std::string& bytes) {
  platform::AtomicFile file(name);
  if (file.file() == nullptr) {
    report("Could not open map file '" + name + "' for writing.");
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.file()) != bytes.size() || !file.commit())
    report("Could not write map file '" + name + "'.");
}

// The error map of a successful placement: it goes to the map file only when
// the run ends without the full map.
std::string gKeptMapName;
std::string gKeptMapText;

void writeKeptErrorMap() { writeMap(gKeptMapName, gKeptMapText); }

} // namespace

std::string Linker::errorMapText() const {
  std::ostringstream text;
  text << Version::linker();
  text << "\nLinker Error Map File - Created " << platform::ctimeText(platform::now()) << '\n';
  text << "\n*Warning* - This is only a partial map file due to a link time error.\n";
  text << "   Only sections which were allocated prior to the error are shown below.\n\n";
  writeBlock(text, "CODEPAGES:", cCodePage);
  writeBlock(text, "SHAREBANKS:", cShareBanks);
  writeBlock(text, "DATABANKS:", cDataBanks);
  writeBlock(text, "ACCESSBANKS:", cAccessBanks);
  return text.str();
}

// A failure is reported and counted; the link fails already.
void Linker::writeErrorMapFile() {
  if (!cMapFile.empty())
    writeMap(cMapFile, errorMapText());
}

void Linker::keepErrorMap() {
  if (cMapFile.empty())
    return;
  gKeptMapName = cMapFile;
  gKeptMapText = errorMapText();
  Error::beforeSummary(writeKeptErrorMap);
}

void Linker::dropKeptErrorMap() {
  Error::beforeSummary(nullptr);
  gKeptMapText.clear();
}
