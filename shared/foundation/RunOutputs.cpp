#include "RunOutputs.h"

#include "Error.h"

std::string RunOutputs::refusal(const std::string& kind, const std::string& name) {
  cKinds.push_back(kind);
  const std::string refused = "Could not write " + kind + " '" + name + "': ";
  if (platform::isInputOfRun(name))
    return refused + "it is a file that this run reads.";
  std::size_t earlier = 0;
  if (!cNames.add(name, earlier))
    return refused + "it is also the " + cKinds[earlier] + ".";
  return std::string();
}

bool RunOutputs::accept(const std::string& kind, const std::string& name) {
  std::string refused = refusal(kind, name);
  if (refused.empty())
    return true;
  Error::report(Error::error, "RunOutputs::accept()", refused, false);
  return false;
}
