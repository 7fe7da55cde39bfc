/*
 * Drives one conversion from command line to HEX file: parse the arguments, load the executable,
 * check its program memory width, collect the byte ranges and write them. A step that fails ends
 * the run with status 1, so the later steps can rely on the earlier ones.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BraskCommandLine.h"
#include "Coff.h"
#include "Error.h"
#include "Program.h"
#include "ProgramStart.h"
#include "RunFiles.h"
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
  const std::vector<std::string> arguments = beginProgram(argc, argv, bannerOf(Version::coff2hex()));
  BraskCommandLine commandLine;
  const BraskCommandLine::Outcome outcome = commandLine.parse(arguments);
  // Known before anything can end the run, a wrong command line too.
  platform::RunFiles::declareOutputs(commandLine.outputs());
  // The rejecting cases need no break, since complain never returns.
  switch (outcome) {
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
  std::unique_ptr<Coff> coff(Coff::makeExecutable(commandLine.coffFileName));
  if (!coff || !coff2hex::checkTarget(*coff))
    Error::terminate(1);
  const std::string refusal = platform::RunFiles::refusal();
  if (!refusal.empty()) {
    Error::report(Error::error, "main()", refusal, false);
    Error::terminate(1);
  }
  coff2hex converter;
  // transform returns the converter itself or null, so hex owns nothing and must not be deleted;
  // the null test has to precede write.
  Hex* hex = converter.transform(*coff, commandLine.ranges);
  if (hex == nullptr || !hex->write(commandLine.format))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
