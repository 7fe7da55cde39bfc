#include "Linker.h"

#include "MapFile.h"

// The link steps in their fixed order; the first that fails ends the link.
// With a map file asked for, an error map is left when the symbols or the
// placement fail, and right after a successful placement, so that a link that
// fails later leaves it behind; a successful link replaces it with the full map.
bool Linker::run(std::string& err) {
  if (cOutputFile.empty())
    cOutputFile = "a.out";

  if (!buildCoffs(err) || !buildLibs(err) || !importLibraryMembers(err) || !verifyProcessor(err) ||
      !buildSectionAttribs(err) || !verifySectionDesc(err))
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

  cOutput.preWrite();
  if (!cOutput.verify()) {
    err = "Internal Coff output file is corrupt.";
    return false;
  }
  if (!cOutput.write())
    return false;
  if (!cMapFile.empty() && !MapFile::write(cMapFile, cOutput, calcProgMemSize()))
    return false;
  return true;
}
