#ifndef OSTREL_LINKER_DRIVER_GROWINGLIST_H
#define OSTREL_LINKER_DRIVER_GROWINGLIST_H

#include <cstddef>
#include <iterator>
#include <list>

// Follows a list that only grows at its back, as the link description's lists
// do, for an index over it: each call hands over the elements appended since
// the call before, so that keeping the index costs once per element. A list
// that is not the one followed (it shrank, or another element stands where
// the last one taken stood: tests build the lists directly) is taken in anew,
// after restart().
template <typename T> class GrowingList {
public:
  template <typename List, typename Restart, typename Take> void follow(List& list, Restart restart, Take take) {
    auto next = list.begin();
    if (list.size() >= cTaken && cTaken > 0 && &*std::prev(list.end(), list.size() - cTaken + 1) == cLast) {
      next = std::prev(list.end(), list.size() - cTaken);
    } else if (cTaken > 0 || cLast != nullptr) {
      restart();
      cTaken = 0;
      cLast = nullptr;
    }
    for (; next != list.end(); ++next) {
      take(*next, cTaken++);
      cLast = &*next;
    }
  }

private:
  std::size_t cTaken = 0;
  const T* cLast = nullptr;
};

#endif
