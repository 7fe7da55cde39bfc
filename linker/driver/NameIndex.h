#ifndef OSTREL_LINKER_DRIVER_NAMEINDEX_H
#define OSTREL_LINKER_DRIVER_NAMEINDEX_H

#include <cstddef>
#include <list>
#include <map>
#include <string>

#include "Invariant.h"

// The elements of one list of the link description by name, so that each new
// directive is checked against those before it without a walk over them. The
// index is kept where the list grows: the description appends through
// append(). Code that fills or edits the list otherwise (tests build the lists
// directly) calls rebuild() before the next look-up. A look-up checks that the
// index holds as many elements as the list, so a forgotten rebuild that
// changed the length stops the program rather than answer from freed nodes.
template <typename T> class NameIndex {
public:
  explicit NameIndex(std::list<T>& list) : cList(list) {}
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  void append(const T& element) {
    cList.push_back(element);
    take(cList.back());
  }

  void rebuild() {
    cByName.clear();
    cTaken = 0;
    for (const T& element : cList)
      take(element);
  }

  // The first element of that name in list order, or null.
  const T* named(const std::string& name) const {
    INVARIANT(describesList());
    auto found = cByName.find(name);
    return found == cByName.end() ? nullptr : found->second;
  }

  bool describesList() const { return cTaken == cList.size(); }

private:
  void take(const T& element) {
    cByName.emplace(element.getName(), &element);
    ++cTaken;
  }

  std::list<T>& cList;
  std::map<std::string, const T*> cByName;
  std::size_t cTaken = 0;
};

#endif
