#ifndef OSTREL_LINKER_ALLOCATION_NAMELOOKUP_H
#define OSTREL_LINKER_ALLOCATION_NAMELOOKUP_H

#include <string>

// Finds a SECTION directive or a memory region by its exact name (case
// matters). On true, it designates the first such element of the caller's own
// list, so the caller may allocate through it and keep its address; on false
// it is the list's end.
template <class Container, class Iterator>
bool hasName(Container& container, Iterator& it, const std::string& name) {
  for (it = container.begin(); it != container.end(); ++it)
    if (it->getName() == name)
      return true;
  return false;
}

#endif
