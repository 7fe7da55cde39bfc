#include <gtest/gtest.h>
#include <list>
#include <random>
#include <string>

#include "RegionIndex.h"

namespace {

Memory region(const std::string& name, uint32_t start, uint32_t end) {
  return Memory(name, start, end, rom, false, false, "");
}

// What the index must answer: the first region of the list, in list order.
const Memory* firstNamed(const std::list<Memory>& regions, const std::string& name) {
  for (const Memory& other : regions)
    if (other.getName() == name)
      return &other;
  return nullptr;
}

const Memory* firstOverlapping(const std::list<Memory>& regions, const Memory& probe) {
  for (const Memory& other : regions)
    if (other.overlap(probe))
      return &other;
  return nullptr;
}

void expectSameAnswers(const RegionIndex& index, const std::list<Memory>& regions, std::mt19937& random) {
  for (int probe = 0; probe < 50; ++probe) {
    uint32_t start = random() % 4096;
    Memory wanted = region("r" + std::to_string(random() % 64), start, start + random() % 256);
    ASSERT_EQ(index.named(wanted.getName()), firstNamed(regions, wanted.getName()));
    ASSERT_EQ(index.firstOverlap(wanted), firstOverlapping(regions, wanted))
        << std::hex << wanted.getPhysicalStart() << "-" << wanted.getPhysicalEnd();
  }
}

// The index answers as a walk over the list would, while the list grows as
// the link description grows it (only regions that overlap none before them),
// when the list is made anew after it was indexed, and when a list made
// directly holds regions that overlap.
TEST(RegionIndex, AnswersAsAWalkOverTheListWould) {
  std::mt19937 random(7);
  std::list<Memory> regions;
  RegionIndex index(regions);
  for (int added = 0; added < 400; ++added) {
    uint32_t start = random() % 4096;
    Memory next = region("r" + std::to_string(random() % 64), start, start + random() % 32);
    if (firstOverlapping(regions, next) == nullptr)
      regions.push_back(next);
    if (added % 40 == 0)
      expectSameAnswers(index, regions, random);
  }
  expectSameAnswers(index, regions, random);

  regions = {region("r1", 0x100, 0x1FF), region("r2", 0x000, 0x0FF)};
  expectSameAnswers(index, regions, random);
  regions.clear();
  expectSameAnswers(index, regions, random);

  for (int added = 0; added < 200; ++added) {
    uint32_t start = random() % 4096;
    regions.push_back(region("r" + std::to_string(random() % 64), start, start + random() % 512));
  }
  expectSameAnswers(index, regions, random);
}

} // namespace
