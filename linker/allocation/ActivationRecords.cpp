// Static activation records: each function whose locals have the overlay
// storage class owns one section of them. Records of functions that can never
// be active together share bytes; the records are laid out in bundles, one
// allocated range each, in the unprotected DATABANKs.
#include <algorithm>
#include <map>

#include "AllocationMessages.h"
#include "FunctionEntries.h"
#include "Linker.h"
#include "SectionMaps.h"
#include "SymbolWalk.h"

// The later function that names a record owns it. A function that names no
// activation-record section of its own input is kept for the placement to
// report, before it places anything.
void Linker::buildScnActivationRecordMap() {
  cScnActRec.clear();
  cActRecFault.clear();
  for (const Coff* coff : cCoff) {
    const std::vector<syment>& table = coff->cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      const aux_fcn* aux = isDefinedFunction(table[i]) ? functionAux(table, i) : nullptr;
      if (aux == nullptr || aux->x_actscnum == 0)
        continue;
      const int number = aux->x_actscnum;
      std::map<int, std::string>::const_iterator section = coff->cScnNum.find(number);
      std::string fault;
      if (section == coff->cScnNum.end())
        fault = "names section number " + std::to_string(number) + " for its activation record, which the file "
                "does not have.";
      else if (valueOf(cScnType, section->second) != Coff::actrec)
        fault = "names section '" + section->second + "' for its activation record, which is no "
                "activation-record section.";
      if (fault.empty())
        cScnActRec[section->second] = &table[i];
      else if (cActRecFault.empty())
        cActRecFault = "function '" + Coff::getName(table[i], coff->cStrTbl) + "' of file '" + coff->cFileName +
                       "' " + fault;
    }
  }
}

namespace {

struct PlacedRecord {
  uint64_t size;
  uint32_t owner;
};

// The records of a bundle by offset.
typedef std::multimap<uint64_t, PlacedRecord> Bundle;

// The lowest offset at which a record of size bytes shares no byte with a
// record of the bundle whose owner interferes with its own: every offset
// below the end of an overlapping such record is taken, so the sweep over the
// records by offset stops at the first gap that holds it, without looking at
// the records beyond.
uint64_t lowestOffset(const Bundle& bundle, uint64_t size, uint32_t owner, const Linker::InterferenceGraph& graph) {
  if (size == 0)
    return 0;
  uint64_t offset = 0;
  for (const std::pair<const uint64_t, PlacedRecord>& record : bundle) {
    if (record.first >= offset + size)
      break;
    if (record.second.size != 0 && graph.interfere(owner, record.second.owner))
      offset = std::max(offset, record.first + record.second.size);
  }
  return offset;
}

} // namespace

// Records are taken from the greatest name down. A bundle is built for the
// last region of the list that has a hole, with its largest hole as room; a
// record that does not fit completes the bundle and opens the next, and fails
// the link when the bundle holds nothing yet.
bool Linker::allocateActUnassigned(std::multiset<std::pair<std::string, uint64_t>>& records,
                                   std::list<Memory>& regions, std::string& err) {
  std::vector<Memory*> candidates;
  for (Memory& region : regions)
    if (!region.isProtected() && region.largestHole() != 0)
      candidates.push_back(&region);

  while (!records.empty() && !candidates.empty()) {
    Memory& region = *candidates.back();
    const uint64_t room = region.largestHole();
    Bundle bundle;
    std::multiset<std::pair<std::string, uint32_t>> offsets;
    uint64_t length = 0;
    while (!records.empty()) {
      std::multiset<std::pair<std::string, uint64_t>>::iterator record = std::prev(records.end());
      const uint32_t owner = cInterferenceGraph.ownerNumber(valueOf(cScnActRec, record->first));
      const uint64_t size = record->second;
      const uint64_t offset = lowestOffset(bundle, size, owner, cInterferenceGraph);
      if (offset + size > room) {
        if (length != 0)
          break;
        err = cannotFitMessage(record->first, size);
        return false;
      }
      bundle.emplace(offset, PlacedRecord{size, owner});
      offsets.emplace(record->first, static_cast<uint32_t>(offset));
      length = std::max(length, offset + size);
      records.erase(record);
    }
    if (!region.allocateActRecs(offsets, static_cast<uint32_t>(length))) {
      err = "activation records of '" + offsets.begin()->first + "' can not be placed in memory '" +
            region.getName() + "'.";
      return false;
    }
    for (const std::pair<std::string, uint32_t>& placed : offsets)
      cScnMem[placed.first] = &region;
    if (region.largestHole() == 0)
      candidates.pop_back();
  }
  if (!records.empty()) {
    err = cannotFitMessage(records.begin()->first, records.begin()->second);
    return false;
  }
  return true;
}
