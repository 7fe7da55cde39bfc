#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BraskCommandLine.h"
#include "Coff.h"
#include "CommandLine.h"
#include "Error.h"
#include "Process.h"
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

// The files a command line names, known before anything can end the run: a
// format that is no format may have meant any of them.
std::vector<std::string> outputNames(const BraskCommandLine& commandLine) {
  if (commandLine.coffFileName.empty() || platform::isStream(commandLine.coffFileName))
    return {};
  const std::string base = coff2hex::baseName(commandLine.coffFileName);
  if (commandLine.formatKnown)
    return Hex::fileNames(base, commandLine.format);
  std::vector<std::string> names = Hex::fileNames(base, Hex::INHX32);
  for (const std::string& name : Hex::fileNames(base, Hex::INHX8S))
    names.push_back(name);
  return names;
}

} // namespace

int main(int argc, char** argv) {
  platform::startProgram();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Error::quiet(quietAsked(arguments));
  if (!Error::isQuiet())
    std::cout << Version::coff2hex() << std::endl << Version::notice() << std::endl;

  BraskCommandLine commandLine;
  const BraskCommandLine::Outcome outcome = commandLine.parse(arguments);
  const std::vector<std::string> outputs = outputNames(commandLine);
  platform::RunFiles::declareOutputs(outputs);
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
  std::vector<platform::Output> checked;
  for (const std::string& output : outputs)
    checked.push_back({"hex file", output});
  const std::string refusal = platform::RunFiles::refusal(checked);
  if (!refusal.empty()) {
    Error::report(Error::error, "main()", refusal, false);
    Error::terminate(1);
  }
  coff2hex converter;
  Hex* hex = converter.transform(*coff, commandLine.ranges);
  if (hex == nullptr || !hex->write(commandLine.format))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
