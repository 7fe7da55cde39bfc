// Stand-ins for the activation-record steps until they are built: a link
// without activation records needs none of them.
#include "Linker.h"

void Linker::buildCallGraph() {}
void Linker::buildInterferenceGraph() {}
void Linker::buildScnActivationRecordMap() {}
void Linker::propagateInterruptCalls(std::vector<bool>&, const std::vector<std::vector<uint32_t>>&, uint32_t,
                                     const std::vector<uint32_t>&) {}
bool Linker::InterferenceGraph::reaches(const syment*, const syment*) const { return false; }
bool Linker::InterferenceGraph::interfere(const syment*, const syment*) const { return false; }
bool Linker::allocateActUnassigned(std::multiset<std::pair<std::string, uint64_t>>& records, std::list<Memory>&,
                                   std::string& err) {
  if (records.empty())
    return true;
  err = "the link step 'allocateActUnassigned' is not built yet.";
  return false;
}
