#include <cstdio>
#include <iostream>
#include <string>

#include "Debug.h"
#include "Error.h"
#include "Linker.h"
#include "Parser.h"
#include "Platform.h"
#include "Version.h"

namespace {

// The switches that "debug" turns on; nothing turns "debug" on in a run.
const char* const traceSwitches[] = {
    "Coff::preWrite", "Linker::mapSections", "Linker::allocateAbsAssigned", "Linker::allocateAbsUnassigned",
    "Linker::allocateRelUnassigned", "Linker::allocateActUnassigned", "Linker::allocateRelAssigned",
    "Linker::relocateSymbols", "Linker::relocateLineInfo", "Coff::fixupAuxFcns", "Linker::mergeStringTbls",
    "Linker::replaceStringTbl", "Linker::importLibraryMembers", "Linker::buildExtSymDef",
    "Linker::resolveExternals", "Linker::print", "Linker::patchSections", "Linker::doPatchCore16E",
    "Linker::doPatchCore16", "Linker::doPatchCore12", "Linker::doPatchCore14", "Linker::doPatch",
    "Linker::buildOutputScnNum", "Linker::buildOutputSymbolTbl", "Linker::buildOutputRawData",
    "Linker::buildOutputLineInfo", "Linker::buildOutputHole", "MapFile::write", "Linker::buildInterferenceGraph"};

} // namespace

int main(int argc, char* argv[]) {
  platform::startProgram();
  Debug("debug", 0);
  if (Debug("debug"))
    for (const char* name : traceSwitches)
      Debug(name, 1);

  Linker linker;
  Parser parser;
  bool quiet = false;
  for (int i = 0; i < argc; ++i) {
    if (Parser::isQuietSwitch(argv[i])) {
      quiet = true;
      Error::quiet(true);
    }
  }
  if (!quiet)
    std::cout << Version::linker() << '\n' << Version::notice() << '\n';
  if (Debug("debug")) {
    std::cout.flush();
    for (int i = 0; i < argc; ++i)
      std::printf("_ostrel: argv[%d]='%s'\n", i, argv[i]);
    std::fflush(stdout);
  }

  platform::holdNamedPipes(Parser::outputNames(argc, argv));
  parser.parse(argc, argv, linker);

  std::string err;
  bool linked = linker.run(err);
  if (Debug("debug"))
    linker.print(std::cout);
  if (linked)
    Error::terminate(0);
  if (!err.empty())
    Error::report(Error::error, "main()", err, false);
  Error::terminate(1);
}
