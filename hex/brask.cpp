#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BraskCommandLine.h"
#include "Coff.h"
#include "Error.h"
#include "Platform.h"
#include "RunOutputs.h"
#include "Version.h"
#include "coff2hex.h"

namespace {

// A wrong command line ends the program at once, without the summary.
[[noreturn]] void complain(const char* message) {
  if (!Error::isQuiet())
    std::cout << message << std::endl;
  platform::endProgram(1);
}

} // namespace

int main(int argc, char** argv) {
  platform::startProgram();
  for (int i = 0; i < argc; ++i)
    if (BraskCommandLine::isQuietSwitch(argv[i]))
      Error::quiet(true);
  if (!Error::isQuiet())
    std::cout << Version::coff2hex() << std::endl << Version::notice() << std::endl;

  BraskCommandLine commandLine;
  switch (commandLine.parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
  case BraskCommandLine::usage:
    complain(BraskCommandLine::usageText());
  case BraskCommandLine::badRange:
    complain(BraskCommandLine::rangeMessage());
  case BraskCommandLine::badFormat:
    complain(BraskCommandLine::formatMessage());
  case BraskCommandLine::accepted:
    break;
  }
  if (commandLine.verbose)
    Error::verbose(true);

  if (!Coff::namesAFile(commandLine.coffFileName))
    Error::terminate(1);
  const std::vector<std::string> outputs =
      Hex::fileNames(coff2hex::baseName(commandLine.coffFileName), commandLine.format);
  platform::holdNamedPipes(outputs);
  std::unique_ptr<Coff> coff(Coff::makeExecutable(commandLine.coffFileName));
  if (!coff || !coff2hex::checkTarget(*coff))
    Error::terminate(1);
  RunOutputs checked;
  for (const std::string& output : outputs)
    if (!checked.accept("hex file", output))
      Error::terminate(1);
  coff2hex converter;
  Hex* hex = converter.transform(*coff, commandLine.ranges);
  if (hex == nullptr || !hex->write(commandLine.format))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
