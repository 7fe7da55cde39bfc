#include "ConverterTail.h"

#include "BraskCommandLine.h"
#include "QuelmCommandLine.h"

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

// The converters' own command lines name their files, so that the shell
// names exactly the files that they write.

std::vector<platform::Output> quelmOutputs(const LinkCommandLine::Switches& switches) {
  QuelmCommandLine commandLine;
  commandLine.parse(quelmTail(switches));
  return commandLine.outputs();
}

std::vector<platform::Output> braskOutputs(const LinkCommandLine::Switches& switches) {
  BraskCommandLine commandLine;
  commandLine.parse(braskTail(switches));
  return commandLine.outputs();
}
