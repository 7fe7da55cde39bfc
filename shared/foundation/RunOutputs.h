#ifndef OSTREL_FOUNDATION_RUNOUTPUTS_H
#define OSTREL_FOUNDATION_RUNOUTPUTS_H

#include <string>
#include <vector>

#include "Platform.h"

// The outputs a program is about to write, each checked before anything is
// written: none may replace a file that the run reads, nor another of them.
// Streams are outside the rule (/o /dev/stdout /m /dev/stdout).
class RunOutputs {
public:
  // Empty when the run may write name as its output of that kind ("map
  // file"); otherwise why not, as the message to report.
  std::string refusal(const std::string& kind, const std::string& name);
  // The same, with the refusal reported as an error: false when refused.
  bool accept(const std::string& kind, const std::string& name);

private:
  platform::OutputNames cNames;
  std::vector<std::string> cOutputs; // each output's kind and name, as added
};

#endif
