#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "RegionIndex.h"

namespace {

Memory region(const std::string& name, uint32_t start, uint32_t end) {
  return Memory(name, start, end, rom, false, false, "");
}

Memory randomRegion(std::mt19937& random, uint32_t longest) {
  uint32_t start = random() % 4096;
  return region("r" + std::to_string(random() % 64), start, start + random() % longest);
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

// A region that overlaps none of the list, as the link description accepts them.
Memory disjointRegion(const std::list<Memory>& regions, std::mt19937& random) {
  for (;;) {
    Memory next = randomRegion(random, 32);
    if (firstOverlapping(regions, next) == nullptr)
      return next;
  }
}

void expectSameAnswers(const RegionIndex& index, const std::list<Memory>& regions, std::mt19937& random) {
  for (int probe = 0; probe < 50; ++probe) {
    Memory wanted = randomRegion(random, 256);
    ASSERT_EQ(index.named(wanted.getName()), firstNamed(regions, wanted.getName()));
    ASSERT_EQ(index.firstOverlap(wanted), firstOverlapping(regions, wanted))
        << std::hex << wanted.getPhysicalStart() << "-" << wanted.getPhysicalEnd();
  }
}

// The index answers as a walk over the list would while the list grows
// through append(), as the link description grows it, and after rebuild()
// when the list was changed otherwise. The changes are those that reuse the
// list's nodes, so that the elements differ where their addresses do not;
// appending goes on after each.
TEST(RegionIndex, AnswersAsAWalkOverTheListWould) {
  std::mt19937 random(7);
  std::list<Memory> regions;
  RegionIndex index(regions);
  for (int added = 0; added < 120; ++added) {
    index.append(disjointRegion(regions, random));
    if (added % 20 == 0)
      expectSameAnswers(index, regions, random);
  }
  expectSameAnswers(index, regions, random);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"assigned a list of the same length",
       [&] {
         std::list<Memory> other;
         while (other.size() < regions.size())
           other.push_back(disjointRegion(other, random));
         regions = other;
       }},
      {"pop_back then push_back",
       [&] {
         regions.pop_back();
         regions.push_back(disjointRegion(regions, random));
       }},
      {"a region overwritten in place by a shorter one of another name",
       [&] {
         Memory& middle = *std::next(regions.begin(), regions.size() / 2);
         middle = region("n" + std::to_string(random() % 64), middle.getPhysicalStart(), middle.getPhysicalStart());
       }},
      {"pop_front then push_front",
       [&] {
         regions.pop_front();
         regions.push_front(disjointRegion(regions, random));
       }},
      {"assigned a shorter list",
       [&] {
         regions = {region("r1", 0x100, 0x1FF), region("r2", 0x000, 0x0FF)};
       }},
      {"cleared", [&] { regions.clear(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    index.rebuild();
    expectSameAnswers(index, regions, random);
    for (int added = 0; added < 10; ++added)
      index.append(disjointRegion(regions, random));
    expectSameAnswers(index, regions, random);
  }

  // A list made directly may hold regions that overlap.
  for (int added = 0; added < 200; ++added)
    regions.push_back(randomRegion(random, 512));
  index.rebuild();
  expectSameAnswers(index, regions, random);
  for (int added = 0; added < 10; ++added)
    index.append(randomRegion(random, 512));
  expectSameAnswers(index, regions, random);
}

// A list whose length changed without rebuild() is not answered from: the
// index may point at regions that are gone.
TEST(RegionIndexDeathTest, ALookUpAfterAnUnindexedChangeStops) {
  std::list<Memory> regions;
  RegionIndex index(regions);
  index.append(region("a", 0x000, 0x0FF));
  index.append(region("b", 0x100, 0x1FF));
  regions.pop_back();
  EXPECT_DEATH(index.named("b"), "Internal error: describesList\\(\\) failed");
  EXPECT_DEATH(index.firstOverlap(region("c", 0x180, 0x180)), "Internal error: .*describesList\\(\\) failed");
}

} // namespace
