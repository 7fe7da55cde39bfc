#include "ConverterTail.h"

#include "FileInfo.h"

// Each value travels as one argument of its own, unquoted: the converter sees
// it exactly as the user typed it, blanks and double quotes included.

std::vector<std::string> quelmTail(const LinkCommandLine::Switches& switches) {
  std::vector<std::string> tail;
  if (switches.verbose)
    tail.push_back("/v");
  if (switches.quiet)
    tail.push_back("/q");
  if (switches.noListing)
    tail.push_back("/d");
  if (switches.pageLengthGiven) {
    tail.push_back("/n");
    tail.push_back(switches.pageLength);
  }
  tail.push_back(switches.output);
  return tail;
}

std::vector<std::string> braskTail(const LinkCommandLine::Switches& switches) {
  std::vector<std::string> tail;
  if (switches.verbose)
    tail.push_back("/v");
  if (switches.quiet)
    tail.push_back("/q");
  if (switches.formatGiven) {
    tail.push_back("/a");
    tail.push_back(switches.hexFormat);
  }
  tail.push_back(switches.output);
  return tail;
}

namespace {

std::string besideExecutable(const LinkCommandLine::Switches& switches, const char* extension) {
  FileInfo executable(switches.output);
  return executable.besideName(executable.basename() + extension);
}

} // namespace

std::vector<platform::Output> quelmOutputs(const LinkCommandLine::Switches& switches) {
  std::vector<platform::Output> outputs;
  if (!switches.noListing)
    outputs.push_back({"list file", besideExecutable(switches, ".lst")});
  outputs.push_back({"Cod file", besideExecutable(switches, ".cod")});
  return outputs;
}

std::vector<platform::Output> braskOutputs(const LinkCommandLine::Switches& switches) {
  if (switches.hexFormat == "INHX8S")
    return {{"hex file", besideExecutable(switches, ".hxl")}, {"hex file", besideExecutable(switches, ".hxh")}};
  return {{"hex file", besideExecutable(switches, ".hex")}};
}
