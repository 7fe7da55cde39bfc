#include "ConverterTail.h"

#include "FileInfo.h"

// Each value travels as one argument of its own, unquoted: the converter sees
// it exactly as the user typed it, blanks and double quotes included.

std::vector<std::string> quelmTail(const ShellSwitches& switches) {
  std::vector<std::string> tail;
  if (switches.cVerbose)
    tail.push_back("/v");
  if (switches.cQuiet)
    tail.push_back("/q");
  if (switches.cNoListing)
    tail.push_back("/d");
  if (switches.cPageLengthGiven) {
    tail.push_back("/n");
    tail.push_back(switches.cPageLength);
  }
  tail.push_back(switches.cOutputName);
  return tail;
}

std::vector<std::string> braskTail(const ShellSwitches& switches) {
  std::vector<std::string> tail;
  if (switches.cVerbose)
    tail.push_back("/v");
  if (switches.cQuiet)
    tail.push_back("/q");
  if (switches.cFormatGiven) {
    tail.push_back("/a");
    tail.push_back(switches.cHexFormat);
  }
  tail.push_back(switches.cOutputName);
  return tail;
}

std::vector<ConverterOutput> converterOutputs(const ShellSwitches& switches) {
  FileInfo executable(switches.cOutputName);
  const std::string base = executable.besideName(executable.basename());
  std::vector<ConverterOutput> outputs;
  if (!switches.cNoListing)
    outputs.push_back({"list file", base + ".lst"});
  outputs.push_back({"Cod file", base + ".cod"});
  if (switches.cHexFormat == "INHX8S") {
    outputs.push_back({"hex file", base + ".hxl"});
    outputs.push_back({"hex file", base + ".hxh"});
  } else {
    outputs.push_back({"hex file", base + ".hex"});
  }
  return outputs;
}
