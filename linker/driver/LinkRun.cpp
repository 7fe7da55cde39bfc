#include "Linker.h"

#include "MapFile.h"
#include "Platform.h"

// The link steps in their fixed order; the first that fails ends the link.
// With a map file asked for, an error map is left when the symbols or the
// placement fail, and right after a successful placement, so that a link that
// fails later leaves it behind; a successful link replaces it with the full map.
// A map that is a stream (a pipe, a terminal, /dev/stdout) keeps all that is
// written to it, so it gets once, when the run ends, what a file would hold
// then: the error map of a successful placement is kept until then, and goes
// there only when the full map does not (a later failure, a fatal report). A
// map that could not be opened for the error map is not tried again: it is
// reported once, and fails the link.
bool Linker::run(std::string& err) {
  if (cOutputFile.empty())
    cOutputFile = "a.out";

  if (!buildCoffs(err) || !buildLibs(err) || !importLibraryMembers(err))
    return false;
  releaseLibraries();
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
  bool placed = mapSections(err);
  if (placed && !cMapFile.empty() && platform::isStreamOutput(cMapFile))
    keepErrorMapForStream();
  else
    writeErrorMapFile();
  if (!placed)
    return false;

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
  return !cMapFileUnopened && MapFile::write(cMapFile, cOutput, calcProgMemSize());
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
