// The call graph of the link's functions: one node per defined function, an
// edge per direct call that the function entries list, and edges that make
// each interrupt routine a callee of every function that it can interrupt.
#include <algorithm>

#include "Error.h"
#include "FunctionEntries.h"
#include "Linker.h"
#include "SymbolWalk.h"

namespace {

const uint32_t kPointerCall = 0xFFFFFFFFu;

[[noreturn]] void endLink(const std::string& message) {
  Error::report(Error::error, "Linker::buildCallGraph()", message, false);
  Error::terminate(-1);
}

void normalise(std::vector<std::vector<uint32_t>>& graph) {
  for (std::vector<uint32_t>& callees : graph) {
    std::sort(callees.begin(), callees.end());
    callees.erase(std::unique(callees.begin(), callees.end()), callees.end());
  }
}

} // namespace

void Linker::buildCallGraph() {
  cFuncs.clear();
  cFuncNumber.clear();
  cCallGraph.clear();
  bool hasActRec = false;
  bool callsThroughPointer = false;

  // Every function has its number before any call is read, so a call to a
  // function further on finds it.
  for (const Coff* coff : cCoff) {
    const std::vector<syment>& table = coff->cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      if (!isDefinedFunction(table[i]))
        continue;
      std::unique_ptr<Func> func(new Func);
      func->cFuncSym = &table[i];
      func->cFuncName = Coff::getName(table[i], coff->cStrTbl);
      const aux_fcn* aux = functionAux(table, i);
      func->cHasActRec = aux != nullptr && aux->x_actscnum != 0;
      hasActRec = hasActRec || func->cHasActRec;
      cFuncNumber[&table[i]] = static_cast<uint32_t>(cFuncs.size());
      cFuncs.push_back(std::move(func));
    }
  }
  cCallGraph.resize(cFuncs.size());

  for (const Coff* coff : cCoff) {
    const std::vector<syment>& table = coff->cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      if (!isDefinedFunction(table[i]) || functionAux(table, i) == nullptr)
        continue;
      const uint32_t caller = cFuncNumber.at(&table[i]);
      for (uint64_t slot = i + 2; slot < callSlotsEnd(table, i); ++slot) {
        const aux_fcn_calls& call = auxAs<aux_fcn_calls>(table[slot]);
        if (call.x_is_interrupt != 0) {
          cFuncs[caller]->cInterruptKind = static_cast<int>(call.x_is_interrupt);
          continue;
        }
        if (call.x_calleendx == kPointerCall) {
          callsThroughPointer = true;
          continue;
        }
        // A callee outside the table, or a reference that binds to no
        // definition (a section reference), makes no edge.
        if (call.x_calleendx >= table.size())
          continue;
        const syment* callee = &table[call.x_calleendx];
        if (Coff::isExtReference(*callee)) {
          std::map<syment*, syment*>::const_iterator definition = cExtRefDef.find(const_cast<syment*>(callee));
          if (definition == cExtRefDef.end() || definition->second == nullptr)
            continue;
          callee = definition->second;
        }
        // An entry that is no defined function still is a node: whatever
        // reaches it reaches the routines that it receives below.
        std::map<const syment*, uint32_t>::iterator node = cFuncNumber.find(callee);
        if (node == cFuncNumber.end()) {
          node = cFuncNumber.emplace(callee, static_cast<uint32_t>(cCallGraph.size())).first;
          cCallGraph.emplace_back();
        }
        cCallGraph[caller].push_back(node->second);
      }
    }
  }
  normalise(cCallGraph);

  // Static functions of that name in several inputs: the first in input order.
  const Func* mainFunc = nullptr;
  for (const std::unique_ptr<Func>& func : cFuncs)
    if (func->cFuncName == "main") {
      mainFunc = func.get();
      break;
    }
  if (hasActRec && mainFunc == nullptr)
    endLink("unable to resolve symbol 'main'");

  // Kind 1 interrupts what main reaches; kind 2 also interrupts what kind 1
  // reaches. Every walk follows the direct calls only.
  std::vector<uint32_t> kind1, kind2;
  for (uint32_t f = 0; f < cFuncs.size(); ++f) {
    if (cFuncs[f]->cInterruptKind == 1)
      kind1.push_back(f);
    else if (cFuncs[f]->cInterruptKind == 2)
      kind2.push_back(f);
  }
  const std::vector<std::vector<uint32_t>> directCalls = cCallGraph;
  if (mainFunc != nullptr) {
    std::vector<uint32_t> routines = kind1;
    routines.insert(routines.end(), kind2.begin(), kind2.end());
    std::vector<bool> visited(directCalls.size(), false);
    propagateInterruptCalls(visited, directCalls, cFuncNumber.at(mainFunc->cFuncSym), routines);
  }
  if (!kind2.empty()) {
    std::vector<bool> visited(directCalls.size(), false);
    for (uint32_t routine : kind1)
      propagateInterruptCalls(visited, directCalls, routine, kind2);
  }
  normalise(cCallGraph);

  if (hasActRec && callsThroughPointer)
    endLink("higher order function calls not supported yet in the presence of the overlay storage class");
}

// A walk with a stack of its own: a call chain of any depth is safe.
void Linker::propagateInterruptCalls(std::vector<bool>& visited, const std::vector<std::vector<uint32_t>>& graph,
                                     uint32_t from, const std::vector<uint32_t>& routines) {
  if (visited[from])
    return;
  visited[from] = true;
  std::vector<uint32_t> pending(1, from);
  while (!pending.empty()) {
    const uint32_t node = pending.back();
    pending.pop_back();
    cCallGraph[node].insert(cCallGraph[node].end(), routines.begin(), routines.end());
    for (uint32_t callee : graph[node])
      if (!visited[callee]) {
        visited[callee] = true;
        pending.push_back(callee);
      }
  }
}
