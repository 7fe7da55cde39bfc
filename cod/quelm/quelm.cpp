#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Coff.h"
#include "Coff2Cod.h"
#include "CommandLine.h"
#include "Error.h"
#include "Process.h"
#include "QuelmCommandLine.h"
#include "RunFiles.h"
#include "Version.h"

int main(int argc, char* argv[]) {
  platform::startProgram();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool quiet = quietAsked(arguments);
  Error::quiet(quiet);
  if (!quiet)
    std::cout << Version::coff2cod() << '\n' << Version::notice() << '\n';

  QuelmCommandLine commandLine;
  const bool accepted = commandLine.parse(arguments);
  // The listing is written before the COD file. Their names are known before
  // anything can end the run, a wrong command line too.
  std::vector<platform::Output> outputs;
  if (!commandLine.coffFileName.empty() && !platform::isStream(commandLine.coffFileName)) {
    if (!commandLine.noList)
      outputs.push_back({"list file", Coff2Cod::lstFileName(commandLine.coffFileName)});
    outputs.push_back({"Cod file", Coff2Cod::codFileName(commandLine.coffFileName)});
    std::vector<std::string> names;
    for (const platform::Output& output : outputs)
      names.push_back(output.name);
    platform::RunFiles::declareOutputs(names);
  }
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
  const std::string refusal = platform::RunFiles::refusal(outputs);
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
