#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BraskCommandLine.h"
#include "Coff.h"
#include "Error.h"
#include "Version.h"
#include "coff2hex.h"

namespace {

// A wrong command line ends the program at once, without the summary.
int complain(const char* message) {
  if (!Error::isQuiet())
    std::cout << message << std::endl;
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (BraskCommandLine::isQuietSwitch(argv[i]))
      Error::quiet(true);
  if (!Error::isQuiet())
    std::cout << Version::coff2hex() << std::endl << Version::notice() << std::endl;

  BraskCommandLine commandLine;
  switch (commandLine.parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
  case BraskCommandLine::usage:
    return complain(BraskCommandLine::usageText());
  case BraskCommandLine::badRange:
    return complain(BraskCommandLine::rangeMessage());
  case BraskCommandLine::badFormat:
    return complain(BraskCommandLine::formatMessage());
  case BraskCommandLine::accepted:
    break;
  }
  if (commandLine.verbose)
    Error::verbose(true);

  std::unique_ptr<Coff> coff(Coff::make(commandLine.coffFileName));
  if (!coff || !coff2hex::checkTarget(*coff))
    Error::terminate(1);
  coff2hex converter;
  Hex* hex = converter.transform(*coff, commandLine.ranges);
  if (hex == nullptr || !hex->write(commandLine.format))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
