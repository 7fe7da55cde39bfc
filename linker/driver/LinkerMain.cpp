/*
 * Takes the program from its arguments to its exit status. The parser fills the Linker with the
 * link description, run() performs the link on it, and the result decides between status 0 and 1.
 * The output names are declared before parsing, because parsing itself can end the program.
 */
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Debug.h"
#include "Error.h"
#include "Linker.h"
#include "Parser.h"
#include "ProgramStart.h"
#include "RunFiles.h"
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
  const std::vector<std::string> arguments = beginProgram(argc, argv, bannerOf(Version::linker()));
  // With a second argument Debug sets a switch, with the name alone it reads one. The individual
  // switches are set before the Linker exists, so its constructor already runs under them.
  Debug("debug", 0);
  if (Debug("debug"))
    for (const char* name : traceSwitches)
      Debug(name, 1);

  Linker linker;
  Parser parser;
  const LinkCommandLine commandLine(arguments);
  if (Debug("debug")) {
    // The arguments go out through stdio and the rest of the trace through iostream. Flushing at
    // each change keeps the lines in order.
    std::cout.flush();
    for (int i = 0; i < argc; ++i)
      std::printf("_ostrel: argv[%d]='%s'\n", i, argv[i]);
    std::fflush(stdout);
  }

  // Known before the command line can end the run at any argument.
  platform::RunFiles::declareOutputs(commandLine.outputs());
  linker.sourcesReadLater(platform::RunFiles::declareOutputsPassedOn());
  parser.parse(commandLine, linker);

  std::string err;
  bool linked = linker.run(err);
  // The dump stands ahead of both exits, so that a failed link shows the state it reached.
  if (Debug("debug"))
    linker.print(std::cout);
  if (linked)
    Error::terminate(0);
  if (!err.empty())
    Error::report(Error::error, "main()", err, false);
  Error::terminate(1);
}
