#include "Coff2Cod.h"
#include "Error.h"
#include "Platform.h"
#include "Version.h"

namespace {

// Titles and dashes start at columns 0, 9, 18, 43 and 124, over the fields of a row.
const char* const kColumnHeader =
    "Address  Value    Disassembly              Source                                                                           File\n";
const char* const kColumnRule =
    "-------  -------  -----------------------  -------------------------------------------------------------------------------  -----\n";

} // namespace

bool Coff2Cod::createListFile(Coff& coff) {
  std::string name = lstFileName(coff);
  if (!cListingSymbols.build(coff))
    return false;
  platform::AtomicFile output(name);
  if (output.file() == nullptr) {
    Error::report(Error::error, "Coff2Cod::createListFile()", "Could not open list file '" + name + "' for writing.",
                  false);
    return false;
  }
  cLstFile = output.file();
  std::size_t index = 0;
  lstBanner(true);
  // Every source that no other one includes is listed from here.
  while (getNextFileIndex(coff, index)) {
    cListOn = true;
    doNextFile(coff, index);
  }
  cLstFile = nullptr;
  if (!output.commit()) {
    Error::report(Error::error, "Coff2Cod::createListFile()", "Could not write list file '" + name + "'.", false);
    return false;
  }
  return true;
}

// Each of the eight steps adds a line record to directory 0, also the steps
// that write nothing, so a debugger counts the header's lines as one block.
void Coff2Cod::lstBanner(bool first) {
  if (first)
    cListTime = platform::now();
  else
    std::fputs("\f\n", cLstFile);
  addHeaderRecord();
  std::fprintf(cLstFile, "%s\n", Version::coff2cod());
  addHeaderRecord();
  std::fprintf(cLstFile, "%s\n", Version::notice());
  addHeaderRecord();
  std::fprintf(cLstFile, "Listing File Generated: %s\n\n", platform::ctimeText(cListTime).c_str());
  addHeaderRecord();
  addHeaderRecord(); // the empty line after the time
  std::fputs("\n", cLstFile);
  addHeaderRecord();
  std::fputs(kColumnHeader, cLstFile);
  addHeaderRecord();
  std::fputs(kColumnRule, cLstFile);
  addHeaderRecord();
}

void Coff2Cod::addHeaderRecord() { cLineInfoTable.front().push_back(LineInfo(0, 0x02, 1, 0)); }

void Coff2Cod::doBanner() {
  ++cLineCount;
  if (cPageLength != 0 && cLineCount % cPageLength == 0)
    lstBanner(false);
}
