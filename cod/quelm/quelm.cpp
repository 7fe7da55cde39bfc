#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Coff.h"
#include "Coff2Cod.h"
#include "Error.h"
#include "Program.h"
#include "ProgramStart.h"
#include "QuelmCommandLine.h"
#include "RunFiles.h"
#include "Version.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments = beginProgram(argc, argv, bannerOf(Version::coff2cod()));
  const bool quiet = Error::isQuiet();
  QuelmCommandLine commandLine;
  const bool accepted = commandLine.parse(arguments);
  // Known before anything can end the run, a wrong command line too.
  const std::vector<platform::Output> outputs = commandLine.outputs();
  platform::RunFiles::declareOutputs(outputs);
  if (!accepted) {
    if (!quiet)
      std::cout << QuelmCommandLine::usage() << '\n';
    platform::endProgram(1);
  }
  if (commandLine.verbose)
    Error::verbose(true);
  if (commandLine.noList && commandLine.pageLengthGiven)
    Error::report(Error::warning, "main()", "no listing file generated: /n switch ignored", false);

  if (!Coff::namesAFile(commandLine.coffFileName))
    Error::terminate(1);
  std::unique_ptr<Coff> coff(Coff::makeExecutable(commandLine.coffFileName));
  if (!coff)
    Error::terminate(1);
  // The reader has reported the missing header; its processor is unknown.
  if (coff->cFileHdr.f_opthdr != OPTHDR_SIZE)
    Error::terminate(1);

  Coff2Cod converter;
  Cod* cod = converter.transform(*coff, commandLine.pageLength, commandLine.noList);
  if (cod == nullptr)
    Error::terminate(1);
  // Every file the run reads is known before anything is written: the
  // executable, and the sources of the listing.
  if (!commandLine.noList)
    platform::RunFiles::findInputs(converter.listingSources());
  const std::string refusal = platform::RunFiles::refusal();
  if (!refusal.empty()) {
    Error::report(Error::error, "main()", refusal, false);
    Error::terminate(1);
  }
  const std::string& codName = outputs.back().name;
  if ((!commandLine.noList && !converter.createListFile(*coff)) || !cod->preWrite(codName) || !cod->write(codName))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
