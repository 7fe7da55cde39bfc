// Which functions with activation records may be active together: those of
// which one reaches the other through calls, interrupt edges included. Only
// these functions' records are ever compared, so only their reachability is
// kept. Recursion through such a function ends the link.
#include "CallGraphClosure.h"
#include "Error.h"
#include "Linker.h"

uint32_t Linker::InterferenceGraph::ownerNumber(const syment* function) const {
  std::map<const syment*, uint32_t>::const_iterator owner = cOwner.find(function);
  return owner == cOwner.end() ? kNoOwner : owner->second;
}

bool Linker::InterferenceGraph::interfere(uint32_t f, uint32_t g) const {
  return f != kNoOwner && g != kNoOwner && (hasBit(cReaches[f], g) || hasBit(cReaches[g], f));
}

bool Linker::InterferenceGraph::reaches(const syment* from, const syment* to) const {
  const uint32_t f = ownerNumber(from), t = ownerNumber(to);
  return f != kNoOwner && t != kNoOwner && hasBit(cReaches[f], t);
}

bool Linker::InterferenceGraph::interfere(const syment* f, const syment* g) const {
  return interfere(ownerNumber(f), ownerNumber(g));
}

void Linker::buildInterferenceGraph() {
  cInterferenceGraph = InterferenceGraph();
  std::vector<uint32_t> owners;
  for (uint32_t f = 0; f < cFuncs.size(); ++f)
    if (cFuncs[f]->cHasActRec) {
      cInterferenceGraph.cOwner[cFuncs[f]->cFuncSym] = static_cast<uint32_t>(owners.size());
      owners.push_back(f);
    }
  if (cCallGraph.size() < cFuncs.size())
    cCallGraph.resize(cFuncs.size());
  cInterferenceGraph.cReaches = reachableTargets(cCallGraph, owners, owners);

  // The first such function in input order is the one named.
  for (uint32_t k = 0; k < owners.size(); ++k)
    if (hasBit(cInterferenceGraph.cReaches[k], k)) {
      Error::report(Error::error, "Linker::buildInterferenceGraph()",
                    "Recursion not supported for functions with locals of \"overlay\" storage class: " +
                        cFuncs[owners[k]]->cFuncName,
                    false);
      Error::terminate(-1);
    }
  cFuncs.clear();
}
