#include "Linker.h"

#include <string>
#include <string_view>
#include <vector>

#include "MapFile.h"
#include "RunFiles.h"

// The link steps in their fixed order; the first that fails ends the link.
// With a map file asked for, an error map is left when the symbols or the
// placement fail; after a successful placement the error map is kept, and a
// link that fails later leaves it behind when the run ends (a fatal report
// too), while a successful link writes the full map instead. The map is thus
// written once: a stream (a pipe, a terminal, /dev/stdout) receives what a
// file holds at the end, and a run that a signal ends leaves an older map as
// it was.
bool Linker::run(std::string& err) {
  if (cOutputFile.empty())
    cOutputFile = "a.out";

  if (!buildCoffs(err) || !buildLibs(err) || !importLibraryMembers(err))
    return false;
  releaseLibraries();
  if (!checkOutputNames(err))
    return false;
  if (!verifyProcessor(err) || !buildSectionAttribs(err) || !verifySectionDesc(err))
    return false;

  mergeStringTbls();
  if (!buildExtSymDef(err) || !buildExtRefDef(err)) {
    writeErrorMapFile();
    return false;
  }

  buildCallGraph();
  buildInterferenceGraph();
  buildScnActivationRecordMap();
  if (!mapSections(err)) {
    writeErrorMapFile();
    return false;
  }
  keepErrorMap();

  if (!loadSections(err) || !buildInitTable(err))
    return false;
  if (!relocateSymbols(err) || !relocateLineInfo(err) || !resolveExternals(err) || !verifyRelocations(err) ||
      !patchSections(err))
    return false;
  if (!buildOutputScnNum(err) || !buildOutputSymbolTbl(err) || !buildOutputRawData(err) ||
      !buildOutputLineInfo(err) || !addInitScnNames(err) || !buildOutputScnHdrs(err) || !buildOutputHdrs(err))
    return false;
  if (!buildOutputHoles(err) || !verifyOutputCounts(err))
    return false;
  releaseInputs();

  cOutput.preWrite();
  if (!cOutput.verify()) {
    err = "Internal Coff output file is corrupt.";
    return false;
  }
  if (!cOutput.write())
    return false;
  if (cMapFile.empty())
    return true;
  dropKeptErrorMap();
  return MapFile::write(cMapFile, cOutput, calcProgMemSize());
}

namespace {

// The names of the ".file" records of an object, which the listing of an
// executable made from it reads as its sources. A name missing from the
// string table is reported where the link reads it, in its place among the
// link's reports.
void addSourceNames(const Coff& coff, std::vector<std::string>& names) {
  std::string_view symbol, source;
  for (std::size_t i = 0; i + 1 < coff.cSymTbl.size() && i + 1 < coff.cAuxType.size(); ++i)
    if (coff.cAuxType[i] == AUX_NONE && coff.cAuxType[i + 1] == AUX_FILE &&
        Coff::findName(coff.cSymTbl[i], coff.cStrTbl, symbol) && symbol == ".file" &&
        Coff::findName(auxAs<aux_file>(coff.cSymTbl[i + 1]), coff.cStrTbl, source))
      names.emplace_back(source);
}

} // namespace

// Every input has been read by now, and nothing written: an output that would
// replace an input or the other output fails the link before it begins, and
// so does a file that the link shell's converters would write over an input
// or over a source that the listing reads. Streams are outside the rule
// (/o /dev/stdout /m /dev/stdout).
bool Linker::checkOutputNames(std::string& err) {
  if (cSourcesReadLater && !cStrip) {
    std::vector<std::string> sources;
    for (const Coff* coff : cCoff)
      addSourceNames(*coff, sources);
    platform::RunFiles::findInputs(sources, true);
  }
  err = platform::RunFiles::refusal();
  return err.empty();
}

// The imported members are copies of their own: nothing reads the libraries
// after the import, and a large link should not hold them while it grows.
void Linker::releaseLibraries() {
  for (Archive* archive : cArchives)
    delete archive;
  cArchives.clear();
}

// Once the output holds all it takes from the inputs, they go, with every
// table that points into them, so that the executable and the map file are
// not written while the inputs are still held.
void Linker::releaseInputs() {
  cExtSymDef.clear();
  cExtRefDef.clear();
  cScnActRec.clear();
  cFuncNumber.clear();
  for (Coff* coff : cCoff)
    delete coff;
  cCoff.clear();
}
