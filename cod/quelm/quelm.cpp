#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Coff.h"
#include "Coff2Cod.h"
#include "Error.h"
#include "QuelmCommandLine.h"
#include "Version.h"

int main(int argc, char* argv[]) {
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
    std::cout.flush();
    return 1;
  }
  if (commandLine.verbose)
    Error::verbose(true);
  if (commandLine.noList && commandLine.pageLengthGiven)
    Error::report(Error::warning, "main()", "no listing file generated: /n switch ignored", false);

  std::unique_ptr<Coff> coff(Coff::make(commandLine.coffFileName));
  if (!coff)
    Error::terminate(1);
  // The reader has reported the missing header; its processor is unknown.
  if (coff->cFileHdr.f_opthdr != OPTHDR_SIZE)
    Error::terminate(1);

  Coff2Cod converter;
  Cod* cod = converter.transform(*coff, commandLine.pageLength, commandLine.noList);
  if (cod == nullptr)
    Error::terminate(1);
  if (!cod->preWrite(converter.codFileName()) || !cod->write(converter.codFileName()))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
