/*
 * Checks each output name against the files the run reads, then against the outputs already
 * accepted, and words the first clash as a message. accept() reports that message as a non-fatal
 * error, so its caller must act on the false result.
 */
#include "RunOutputs.h"

#include "Error.h"

std::string RunOutputs::refusal(const std::string& kind, const std::string& name) {
  const std::string output = kind + " '" + name + "'";
  cOutputs.push_back(output);
  if (platform::isInputOfRun(name))
    return "Could not write " + output + ": it is a file that this run reads.";
  std::size_t earlier = 0;
  if (!cNames.add(name, earlier))
    return "Could not write " + output + ": it is also the " + cOutputs[earlier] + ".";
  return std::string();
}

bool RunOutputs::accept(const std::string& kind, const std::string& name) {
  std::string refused = refusal(kind, name);
  if (refused.empty())
    return true;
  Error::report(Error::error, "RunOutputs::accept()", refused, false);
  return false;
}
