#include <algorithm>
#include <iomanip>
#include <iostream>

#include "ArchiveFile.h"
#include "Debug.h"

using archive::inNameOrder;
using archive::report;

namespace {

std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

} // namespace

std::vector<const std::pair<std::string_view, std::size_t>*> archive::inNameOrder(const Archive& archive) {
  std::vector<const std::pair<std::string_view, std::size_t>*> entries;
  for (const auto& entry : archive.cExtSymbols)
    entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return entries;
}

// Only primary entries are definitions; the first member to define a name
// keeps it, and each later definition is reported as the walk meets it. A
// definition whose name is missing ends the program there. The index's names
// are views into the members' own storage, which does not move when the list
// does; a table of slots, open addressed, finds them.
bool Archive::makeSymbols() {
  std::size_t count = 0;
  for (const ArchiveMember& member : cMemberList)
    count += member.definitionCount();
  std::size_t slots = 8;
  while (slots < 2 * count)
    slots *= 2;
  cIndexSlots.assign(slots, 0);
  cExtSymbols.clear();
  cExtSymbols.reserve(count);
  bool unique = true;
  for (std::size_t position = 0; position < cMemberList.size(); ++position) {
    const syment* unnamed = cMemberList[position].forEachDefinition([&](std::string_view name) {
      uint32_t& slot = indexSlot(name);
      if (slot == 0) {
        cExtSymbols.emplace_back(name, position);
        slot = static_cast<uint32_t>(cExtSymbols.size());
        return;
      }
      report("Archive::makeSymbols()", "Symbol '" + std::string(name) + "' has multiple external definitions.");
      unique = false;
    });
    if (unnamed != nullptr)
      Coff::getName(*unnamed, {});
  }
  if (Debug("Archive::makeSymbols")) {
    std::cout << "  Symbols: " << std::endl;
    for (const auto* entry : inNameOrder(*this))
      std::cout << "    " << std::setw(15) << ("'" + std::string(entry->first) + "'") << " -> "
                << cMemberList[entry->second].name() << std::endl;
    std::cout << std::endl;
  }
  return unique;
}

// The slot that holds the name, or the empty slot where it would go.
uint32_t& Archive::indexSlot(std::string_view name) {
  const std::size_t mask = cIndexSlots.size() - 1;
  for (std::size_t k = hashOf(name) & mask;; k = (k + 1) & mask) {
    uint32_t& slot = cIndexSlots[k];
    if (slot == 0 || cExtSymbols[slot - 1].first == name)
      return slot;
  }
}

const std::pair<std::string_view, std::size_t>* Archive::findDefinition(std::string_view name) const {
  if (cIndexSlots.empty())
    return nullptr;
  const std::size_t mask = cIndexSlots.size() - 1;
  for (std::size_t k = hashOf(name) & mask;; k = (k + 1) & mask) {
    uint32_t slot = cIndexSlots[k];
    if (slot == 0 || slot > cExtSymbols.size())
      return nullptr;
    const auto& entry = cExtSymbols[slot - 1];
    if (entry.first == name)
      return entry.second < cMemberList.size() ? &entry : nullptr;
  }
}

bool Archive::hasExtDefinition(const std::string& name) const { return findDefinition(name) != nullptr; }

Coff* Archive::getCoff(const std::string& name) const {
  const auto* found = findDefinition(name);
  return found == nullptr ? nullptr : cMemberList[found->second].makeCoff();
}
