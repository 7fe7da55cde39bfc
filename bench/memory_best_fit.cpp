// Places sections of random sizes in one region: a quarter as absolute
// sections at random free addresses, which cut the region into many holes,
// the rest relocatable by best fit, half of them aligned to 2 (odd sizes leave
// one-location holes behind). Prints the time for the ordered hole list at the
// section counts given (default 10000 20000), and for the plain sorted list at
// a tenth of them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Memory.h"
#include "SortedListHoles.h"
#include "Timing.h"

namespace {

struct Request {
  bool absolute;
  uint32_t start;
  uint32_t length;
  uint16_t alignment;
};

const uint32_t regionEnd = 0x3FFFFF;

std::vector<Request> requests(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Request> result;
  for (int i = 0; i < count; ++i) {
    Request request;
    request.absolute = i % 4 == 0;
    request.start = static_cast<uint32_t>(random() % regionEnd);
    request.length = 1 + static_cast<uint32_t>(random() % 96);
    request.alignment = random() % 2 == 0 ? 2 : 1;
    result.push_back(request);
  }
  return result;
}

template <typename Place> double seconds(Place place) {
  std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
  int placed = place();
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (placed == 0)
    std::printf("nothing placed\n");
  return elapsed;
}

void ordered(int count) {
  std::vector<Request> list = requests(count, 7);
  size_t holes = 0;
  double elapsed = seconds([&] {
    Memory region("page", 0, regionEnd, rom, false, false, "");
    region.setRangeWidths(8);
    int placed = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const Request& r = list[i];
      std::string name = "s" + std::to_string(i);
      if (r.absolute ? region.canFit(r.start, r.length) && region.allocateAbsSection(name, r.start, r.length, false)
                     : region.canFit(r.length, r.alignment) && region.allocateSection(name, r.length, false, r.alignment))
        ++placed;
    }
    holes = region.holes().size();
    return placed;
  });
  std::printf("ordered hole list: %6d sections  %9.2f ms  %6.2f us/section  (%zu holes left)\n", count,
              elapsed * 1000, elapsed * 1e6 / count, holes);
}

void plain(int count) {
  std::vector<Request> list = requests(count, 7);
  double elapsed = seconds([&] {
    SortedListHoles region(0, regionEnd, rom, 8);
    int placed = 0;
    for (const Request& r : list) {
      if (r.absolute ? region.canFit(r.start, r.length) : region.canFit(r.length, r.alignment)) {
        if (r.absolute)
          region.allocateAbsSection(r.start, r.length);
        else
          region.allocateSection(r.length, r.alignment);
        ++placed;
      }
    }
    return placed;
  });
  std::printf("plain sorted list: %6d sections  %9.2f ms  %6.2f us/section\n", count, elapsed * 1000,
              elapsed * 1e6 / count);
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = countsFromArguments(argc, argv, {10000, 20000});
  for (int count : counts)
    ordered(count);
  for (int count : counts)
    plain(count / 10);
  return 0;
}
