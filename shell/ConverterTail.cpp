#include "ConverterTail.h"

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
