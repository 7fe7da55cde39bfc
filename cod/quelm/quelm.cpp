#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Coff.h"
#include "Coff2Cod.h"
#include "Error.h"
#include "Platform.h"
#include "QuelmCommandLine.h"
#include "RunOutputs.h"
#include "Version.h"

int main(int argc, char* argv[]) {
  platform::startProgram();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  bool quiet = false;
  for (const std::string& argument : arguments) {
    if (QuelmCommandLine::isQuietSwitch(argument)) {
      quiet = true;
      Error::quiet(true);
    }
  }
  if (!quiet)
    std::cout << Version::coff2cod() << '\n' << Version::notice() << '\n';

  QuelmCommandLine commandLine;
  if (!commandLine.parse(arguments)) {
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
  // The listing is written before the COD file.
  const std::string codName = Coff2Cod::codFileName(commandLine.coffFileName);
  std::vector<std::string> outputs = {codName};
  if (!commandLine.noList)
    outputs.insert(outputs.begin(), Coff2Cod::lstFileName(commandLine.coffFileName));
  platform::holdNamedPipes(outputs);

  std::unique_ptr<Coff> coff(Coff::makeExecutable(commandLine.coffFileName));
  if (!coff)
    Error::terminate(1);
  // The reader has reported the missing header; its processor is unknown.
  if (coff->cFileHdr.f_opthdr != OPTHDR_SIZE)
    Error::terminate(1);
  RunOutputs checked;
  for (const std::string& output : outputs)
    if (!checked.accept(output == codName ? "Cod file" : "list file", output))
      Error::terminate(1);

  Coff2Cod converter;
  Cod* cod = converter.transform(*coff, commandLine.pageLength, commandLine.noList);
  if (cod == nullptr)
    Error::terminate(1);
  // The listing has read the sources since.
  if (!RunOutputs().accept("Cod file", codName) || !cod->preWrite(codName) || !cod->write(codName))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
