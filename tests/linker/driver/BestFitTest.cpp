/*
 * Feeds one random sequence of allocations to a Memory region and to a SortedListHoles, the plain
 * model it is measured against. Both start with the same range and width, and each accepted
 * request is applied to both, so their states advance together. Every request first asks both
 * whether it fits, then allocates, then compares the address and the remaining holes.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "Memory.h"
#include "SortedListHoles.h"

namespace {

using Extents = std::vector<std::pair<uint32_t, uint32_t>>;

// List order is kept, so the same holes in a different order count as a difference.
Extents extents(const std::list<Range>& holes) {
  Extents result;
  for (const Range& hole : holes)
    result.emplace_back(hole.getStart(), hole.locations());
  return result;
}

// Random requests against both: every answer of canFit, every chosen address
// and the whole hole list after every request must agree.
void compareOnRandomRequests(uint16_t width, unsigned seed) {
  const uint32_t start = 0x100, end = 0x1FFF;
  Memory region("page", start, end, rom, false, false, "");
  region.setRangeWidths(width);
  SortedListHoles plain(start, end, rom, width);
  // The numbers come straight from the engine through a modulo, so a seed named in a failure
  // message replays the same requests.
  std::mt19937 random(seed);
  auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  int placed = 0;
  for (int request = 0; request < 3000; ++request) {
    std::string name = "s" + std::to_string(request);
    // About one request in ten is empty; of the rest, a quarter draw 1 to 200 bytes and the others
    // 1 to 24.
    uint32_t length = below(10) == 0 ? 0 : 1 + below(below(4) == 0 ? 200 : 24);
    uint32_t kind = below(10);
    if (length == 0 && plain.holes().empty())
      continue;
    std::string what = "seed " + std::to_string(seed) + " width " + std::to_string(width) + " request " +
                       std::to_string(request) + " length " + std::to_string(length);
    if (kind < 4) {
      // The address may be any location up to the last, so some requests run past the end and must
      // be refused by both.
      uint32_t at = start + below(end - start + 1);
      bool fits = plain.canFit(at, length);
      ASSERT_EQ(region.canFit(at, length), fits) << what << " at " << at;
      if (!fits) {
        ASSERT_FALSE(region.allocateAbsSection(name, at, length, false)) << what;
        continue;
      }
      ASSERT_TRUE(region.allocateAbsSection(name, at, length, false)) << what;
      // Memory reports an address only by section name, hence a unique name for each request.
      ASSERT_EQ(plain.allocateAbsSection(at, length), region.getAllocatedStart(name)) << what;
    } else {
      // Alignment above 1 is asked only in memory of one-byte locations.
      uint16_t alignment = width == 8 && kind < 7 ? 2 : 1;
      bool fits = plain.canFit(length, alignment);
      ASSERT_EQ(region.canFit(length, alignment), fits) << what;
      if (!fits) {
        ASSERT_FALSE(region.allocateSection(name, length, false, alignment)) << what;
        continue;
      }
      // The two records start at offsets 0 and 1 of one block of the given length, so the first
      // record's address must equal the one the plain list picks for a single section.
      if (kind == 9 && alignment == 1)
        ASSERT_TRUE(region.allocateActRecs({{name, 0}, {name + "b", 1}}, length)) << what;
      else
        ASSERT_TRUE(region.allocateSection(name, length, false, alignment)) << what;
      ASSERT_EQ(plain.allocateSection(length, alignment), region.getAllocatedStart(name)) << what;
    }
    ++placed;
    ASSERT_EQ(extents(region.holes()), extents(plain.holes())) << what;
  }
  // The requests must have fragmented the region for the comparison to mean something.
  EXPECT_GT(placed, 300);
}

// Width 8 brings in the alignment of 2, which width 14 never asks for.
TEST(BestFit, OrderedHolesChooseAsTheSortedListDoes) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    compareOnRandomRequests(8, seed);
    compareOnRandomRequests(14, seed);
  }
}

} // namespace
