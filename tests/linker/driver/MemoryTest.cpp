/*
 * Exercises Memory, a named region of locations that hands out space to sections and then records
 * which input's part lies where. A test builds a region, sets its location width, allocates
 * relocatable, absolute or activation-record sections, and then loads parts into them by input
 * number. Most checks look at the remaining holes, whose list order matters because it decides
 * ties in best fit and the order in which holes are filled. Addresses and hole extents count
 * locations, while lengths passed in and sizes of allocated or loaded sections count bytes.
 */
#include "Memory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Extents = std::vector<std::pair<uint32_t, uint32_t>>; // start, locations

// Keeps the order of the region's own list, so comparisons check how the holes are sorted as well
// as where they are.
Extents holes(const Memory& region) {
  Extents result;
  for (const Range& hole : region.holes())
    result.emplace_back(hole.getStart(), hole.locations());
  return result;
}

// The constructor takes no width, so it is set here before anything is measured in bytes. Widths
// are in bits: 8 gives one byte per location, 14 and 16 give two.
Memory region(uint32_t start, uint32_t end, uint16_t width, MemType type = rom) {
  Memory memory("page", start, end, type, false, false, "");
  memory.setRangeWidths(width);
  return memory;
}

TEST(Memory, NewRegionHasOneHoleOverItsBounds) {
  Memory page("page0", 0x800, 0xFFF, rom, true, true, "0x3FFF");
  EXPECT_EQ(page.getName(), "page0");
  // size() counts locations, not bytes: 0x800..0xFFF is 0x800 of them, whatever the width.
  EXPECT_EQ(page.size(), 0x800u);
  EXPECT_EQ(page.type(), rom);
  EXPECT_TRUE(page.isProtected());
  EXPECT_TRUE(page.hasFill());
  EXPECT_EQ(page.getFill(), "0x3FFF");
  EXPECT_EQ(holes(page), (Extents{{0x800, 0x800}}));
  page.setRangeWidths(14);
  // largestHole() counts bytes: 0x800 locations of two bytes each are 0x1000.
  EXPECT_EQ(page.largestHole(), 0x1000u);
  // A region in which nothing has been allocated has nothing left to load and counts as complete.
  EXPECT_TRUE(page.loadComplete());
  // The largest region of two-byte locations holds more bytes than 32 bits count.
  EXPECT_EQ(region(0, 0xFFFFFFFEu, 16).largestHole(), 0x1FFFFFFFEull);
}

TEST(Memory, BestFitTakesTheSmallestHoleThenTheEarlierInTheList) {
  Memory bank = region(0x00, 0x2F, 8, ram);
  ASSERT_TRUE(bank.allocateAbsSection("x", 0x20, 8, false));
  EXPECT_EQ(holes(bank), (Extents{{0x00, 32}, {0x28, 8}}));
  // Section y takes 0x08..0x17 out of the hole 0x00..0x1F, which leaves 8 locations on either side
  // of it.
  ASSERT_TRUE(bank.allocateAbsSection("y", 0x08, 16, false));
  // The sort put the small hole first; the leftovers follow it, the one in front first.
  EXPECT_EQ(holes(bank), (Extents{{0x28, 8}, {0x00, 8}, {0x18, 8}}));

  // Three holes of 8: the first in the list wins, although it lies highest.
  ASSERT_TRUE(bank.allocateSection("a", 4, false, 1));
  EXPECT_EQ(bank.getAllocatedStart("a"), 0x28u);
  EXPECT_EQ(holes(bank), (Extents{{0x00, 8}, {0x18, 8}, {0x2C, 4}}));

  // The smallest hole that fits, even though it was the newest.
  ASSERT_TRUE(bank.allocateSection("b", 3, false, 1));
  // After "a" took 0x28..0x2B the holes hold 8, 8 and 4 locations. Three bytes fit all of them, so
  // the 4 at 0x2C are used and one location at 0x2F remains.
  EXPECT_EQ(bank.getAllocatedStart("b"), 0x2Cu);
  EXPECT_EQ(holes(bank), (Extents{{0x00, 8}, {0x18, 8}, {0x2F, 1}}));

  // An exact fit leaves nothing behind.
  ASSERT_TRUE(bank.allocateSection("c", 1, false, 1));
  EXPECT_EQ(bank.getAllocatedStart("c"), 0x2Fu);
  EXPECT_EQ(holes(bank), (Extents{{0x00, 8}, {0x18, 8}}));

  // The casts select the overload: a 16-bit second argument makes the call (length, alignment), a
  // 32-bit one makes it (start, length). Sixteen locations are free here, but a section is never
  // split over holes, so 9 bytes do not fit into two holes of 8.
  EXPECT_FALSE(bank.canFit(uint32_t(9), uint16_t(1)));
  EXPECT_FALSE(bank.allocateSection("d", 9, false, 1));
  EXPECT_FALSE(bank.allocateSection("a", 1, false, 1)); // placed here already
  // Refused requests must leave the list as it was, including its order.
  EXPECT_EQ(holes(bank), (Extents{{0x00, 8}, {0x18, 8}}));
  EXPECT_EQ(bank.largestHole(), 8u);
}

TEST(Memory, AlignmentSkipsALocationThatStaysFree) {
  Memory page = region(0x101, 0x108, 8);
  // The region has 8 locations from 0x101, but with alignment 2 a section can begin no earlier
  // than 0x102, where only 7 remain.
  EXPECT_FALSE(page.canFit(uint32_t(8), uint16_t(2)));
  EXPECT_FALSE(page.allocateSection(".code", 8, false, 2));
  ASSERT_TRUE(page.allocateSection(".code", 7, false, 2));
  EXPECT_EQ(page.getAllocatedStart(".code"), 0x102u);
  EXPECT_EQ(holes(page), (Extents{{0x101, 1}}));

  // A smaller hole that would hold the length only without alignment is passed over.
  Memory two = region(0x00, 0x1F, 8);
  ASSERT_TRUE(two.allocateAbsSection("x", 0x00, 1, false)); // hole 0x01..0x1F, odd
  ASSERT_TRUE(two.allocateAbsSection("y", 0x05, 5, false)); // holes 0x01 (4) and 0x0A (22)
  ASSERT_TRUE(two.allocateAbsSection("z", 0x10, 16, false)); // holes 0x01 (4), 0x0A (6)
  EXPECT_EQ(holes(two), (Extents{{0x01, 4}, {0x0A, 6}}));
  // The hole at 0x01 is the smaller one and holds 4 locations, but from the aligned address 0x02
  // only 3. Best fit must therefore test the aligned length and move on to 0x0A.
  ASSERT_TRUE(two.allocateSection(".code", 4, false, 2));
  EXPECT_EQ(two.getAllocatedStart(".code"), 0x0Au);
}

TEST(Memory, TwoByteLocations) {
  Memory page = region(0x0, 0x7FF, 14);
  ASSERT_TRUE(page.allocateSection("main", 5, false, 1));
  EXPECT_EQ(page.getAllocatedStart("main"), 0u);
  // Five bytes round up to 3 two-byte locations, so 6 bytes are reported. The free space then
  // starts at 0x3 with 0x7FD locations, which is 0xFFA bytes.
  EXPECT_EQ(page.getAllocatedSize("main"), 6u);
  EXPECT_EQ(holes(page), (Extents{{0x3, 0x7FD}}));
  EXPECT_EQ(page.largestHole(), 0xFFAu);
  // Six bytes at 0x7FD end exactly on the last location, 0x7FF. A seventh byte needs a fourth
  // location, which lies past the region.
  EXPECT_TRUE(page.canFit(uint32_t(0x7FD), uint32_t(0x6)));
  EXPECT_FALSE(page.canFit(uint32_t(0x7FD), uint32_t(0x7)));
}

TEST(Memory, AbsolutePlacementInsideAndAcrossHoles) {
  Memory bank = region(0x20, 0x7F, 8, ram);
  ASSERT_TRUE(bank.allocateAbsSection("a", 0x40, 0x10, false));
  // The request covers 0x20..0x3F, filling the hole below "a" to its last location.
  EXPECT_TRUE(bank.canFit(uint32_t(0x20), uint32_t(0x20)));
  EXPECT_FALSE(bank.canFit(uint32_t(0x3F), uint32_t(0x2)));   // runs into "a"
  EXPECT_FALSE(bank.canFit(uint32_t(0x10), uint32_t(0x1)));   // below the region
  EXPECT_FALSE(bank.canFit(uint32_t(0x7F), uint32_t(0x2)));   // past the region
  EXPECT_FALSE(bank.allocateAbsSection("b", 0x3F, 2, false));
  EXPECT_FALSE(bank.allocateAbsSection("c", 0x48, 1, false)); // inside "a"
  EXPECT_EQ(holes(bank), (Extents{{0x20, 0x20}, {0x50, 0x30}}));
  // Taking the last location only shortens the hole in front, from 0x30 to 0x2F locations. No
  // empty hole may be left behind it.
  ASSERT_TRUE(bank.allocateAbsSection("b", 0x7F, 1, false));
  EXPECT_EQ(holes(bank), (Extents{{0x20, 0x20}, {0x50, 0x2F}}));
  EXPECT_EQ(bank.getAllocatedStart("b"), 0x7Fu);
}

TEST(Memory, ZeroLengthSectionsTakeNoLocation) {
  Memory bank = region(0x00, 0x3F, 8, ram);
  ASSERT_TRUE(bank.allocateAbsSection("a", 0x11, 0x0F, false)); // holes 0x00 (17), 0x20 (32)
  // An empty section is still recorded with an address, the start of the smallest hole. That is
  // 0x00, whose 17 locations are fewer than the 32 at 0x20.
  ASSERT_TRUE(bank.allocateSection("empty", 0, false, 2));
  EXPECT_EQ(bank.getAllocatedStart("empty"), 0x00u);
  EXPECT_EQ(bank.getAllocatedSize("empty"), 0u);
  // The smallest hole stays whole, now at the end of the list.
  EXPECT_EQ(holes(bank), (Extents{{0x20, 32}, {0x00, 17}}));

  // An absolute empty section is recorded at the address it asks for, even in the middle of a
  // hole, and does not split that hole.
  ASSERT_TRUE(bank.allocateAbsSection("absEmpty", 0x30, 0, false));
  EXPECT_EQ(bank.getAllocatedStart("absEmpty"), 0x30u);
  EXPECT_EQ(holes(bank), (Extents{{0x20, 32}, {0x00, 17}}));

  // A region without holes still takes zero-length requests.
  Memory full = region(0x10, 0x1F, 8, ram);
  ASSERT_TRUE(full.allocateSection("all", 16, false, 1));
  EXPECT_TRUE(holes(full).empty());
  EXPECT_EQ(full.largestHole(), 0u);
  EXPECT_TRUE(full.canFit(uint32_t(0), uint16_t(2)));
  // Length zero fits at any address, even 0x80, which lies far outside 0x10..0x1F.
  EXPECT_TRUE(full.canFit(uint32_t(0x80), uint32_t(0)));
  EXPECT_FALSE(full.canFit(uint32_t(1), uint16_t(1)));
  ASSERT_TRUE(full.allocateSection("z", 0, false, 2));
  ASSERT_TRUE(full.allocateAbsSection("w", 0x18, 0, false));
  ASSERT_TRUE(full.allocateActRecs({{"r", 0}}, 0));
  // With no hole to take an address from, relocatable sections and bundles of length zero get the
  // start of the region, while the absolute one keeps its own address.
  EXPECT_EQ(full.getAllocatedStart("z"), 0x10u);
  EXPECT_EQ(full.getAllocatedStart("w"), 0x18u);
  EXPECT_EQ(full.getAllocatedStart("r"), 0x10u);
  EXPECT_TRUE(full.loadSection(0, "z", 0));
  EXPECT_EQ(full.getLoadedStart(0, "z"), 0x10u);
  EXPECT_TRUE(holes(full).empty());
}

TEST(Memory, ActivationRecordBundles) {
  Memory bank = region(0x20, 0x5F, 8, ram);
  ASSERT_TRUE(bank.allocateAbsSection("fixed", 0x20, 0x30, false)); // one hole 0x50 (16)
  // All records share one block of 10 bytes at 0x50, and each begins at its own offset in it.
  // Every record reports the size of the whole block, and the space is taken from the holes once,
  // leaving 0x5A..0x5F.
  ASSERT_TRUE(bank.allocateActRecs({{".a_main", 0}, {".a_f", 4}, {".a_g", 4}}, 10));
  for (const char* record : {".a_main", ".a_f", ".a_g"}) {
    EXPECT_TRUE(bank.isAllocated(record)) << record;
    EXPECT_EQ(bank.getAllocatedSize(record), 10u) << record;
  }
  EXPECT_EQ(bank.getAllocatedStart(".a_main"), 0x50u);
  EXPECT_EQ(bank.getAllocatedStart(".a_f"), 0x54u);
  EXPECT_EQ(holes(bank), (Extents{{0x5A, 6}}));
  ASSERT_TRUE(bank.loadSection(5, ".a_f", 2));
  ASSERT_TRUE(bank.loadSection(7, ".a_main", 4));
  EXPECT_EQ(bank.getLoadedStart(5, ".a_f"), 0x54u);
  EXPECT_EQ(bank.getLoadedStart(7, ".a_main"), 0x50u);

  // A record that is placed already, or a bundle without records, changes nothing.
  EXPECT_FALSE(bank.allocateActRecs({{".a_h", 0}, {".a_f", 0}}, 2));
  EXPECT_FALSE(bank.allocateActRecs({}, 2));
  EXPECT_FALSE(bank.isAllocated(".a_h"));
  EXPECT_EQ(bank.getLoadedStart(5, ".a_f"), 0x54u);
  EXPECT_EQ(holes(bank), (Extents{{0x5A, 6}}));
}

// The records of a bundle share its offsets, but each keeps its own parts:
// one input contributes to every record of a bundle of its functions.
TEST(Memory, OneInputLoadsEveryRecordOfABundle) {
  Memory bank = region(0x20, 0x5F, 8, ram);
  // Records b and c have the same offset and so overlap on purpose: both begin at 0x22. Loading
  // input 0 into one must not count as loading it into the other.
  ASSERT_TRUE(bank.allocateActRecs({{"a", 0}, {"b", 2}, {"c", 2}}, 5));
  for (const char* record : {"a", "b", "c"})
    ASSERT_TRUE(bank.loadSection(0, record, 2)) << record;
  EXPECT_EQ(bank.getLoadedStart(0, "a"), 0x20u);
  EXPECT_EQ(bank.getLoadedStart(0, "b"), 0x22u);
  EXPECT_EQ(bank.getLoadedStart(0, "c"), 0x22u);
  EXPECT_TRUE(bank.loadSection(1, "a", 0));
  EXPECT_FALSE(bank.loadSection(0, "a", 2)) << "an input contributes to a record once";
}

TEST(Memory, LoadPositionsOfSeveralParts) {
  Memory page = region(0x000, 0x7FF, 14);
  // The length is the sum of the three parts loaded below: 12 bytes, or 6 locations at
  // 0x000..0x005.
  ASSERT_TRUE(page.allocateSection(".code", 4 + 6 + 2, false, 1));
  ASSERT_TRUE(page.allocateAbsSection(".reset", 0x400, 4, false));
  ASSERT_TRUE(page.allocateSection(".ovl", 8, true, 1));
  EXPECT_FALSE(page.isLoaded(0, ".code"));
  ASSERT_TRUE(page.loadSection(0, ".code", 4));
  ASSERT_TRUE(page.loadSection(1, ".code", 6));
  ASSERT_TRUE(page.loadSection(2, ".code", 2));
  ASSERT_TRUE(page.loadAbsSection(0, ".reset", 0x400, 4));
  ASSERT_TRUE(page.loadSection(0, ".ovl", 8));
  ASSERT_TRUE(page.loadSection(1, ".ovl", 2));
  // Plain parts are packed in load order: 4 bytes take 2 locations, so input 1 starts at 0x002,
  // and its 6 bytes put input 2 at 0x005. Parts of the overlay both start at 0x006. That address
  // comes from best fit, as the 0x3FA locations between .code and .reset are fewer than the 0x3FE
  // behind .reset.
  const struct {
    uint32_t input;
    const char* section;
    uint32_t start;
    uint32_t size;
  } parts[] = {{0, ".code", 0x000, 4}, {1, ".code", 0x002, 6}, {2, ".code", 0x005, 2},
               {0, ".reset", 0x400, 4}, {0, ".ovl", 0x006, 8}, {1, ".ovl", 0x006, 2}};
  for (const auto& part : parts) {
    EXPECT_TRUE(page.isLoaded(part.input, part.section));
    EXPECT_EQ(page.getLoadedStart(part.input, part.section), part.start) << part.input << part.section;
    EXPECT_EQ(page.getLoadedSize(part.input, part.section), part.size) << part.input << part.section;
  }
  EXPECT_FALSE(page.loadComplete()); // an overlay range never completes
  EXPECT_FALSE(page.loadSection(0, ".code", 0)); // a file contributes once
  EXPECT_FALSE(page.loadSection(3, ".code", 2)); // the range is full
  EXPECT_FALSE(page.loadSection(0, ".nowhere", 2));
  EXPECT_FALSE(page.loadAbsSection(1, ".reset", 0x400, 4));
}

// One call of the fill callback, kept for checking; end is the last location of the hole, not the
// one after it.
struct Filled {
  std::string region;
  uint32_t start;
  uint32_t end;
  std::string fill;
};

// The context pointer is handed through fillHoles untyped, so callers must pass a
// std::vector<Filled>*; the cast cannot check it.
void recordFill(void* context, const std::string& name, uint32_t start, uint32_t end, const std::string& fill) {
  static_cast<std::vector<Filled>*>(context)->push_back({name, start, end, fill});
}

TEST(Memory, FillHolesWalksTheHolesInListOrder) {
  Memory page("page1", 0x800, 0xFFF, rom, false, true, "0x3FFF");
  page.setRangeWidths(14);
  std::vector<Filled> calls;
  page.fillHoles(recordFill, &calls);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].region, "page1");
  EXPECT_EQ(calls[0].start, 0x800u);
  EXPECT_EQ(calls[0].end, 0xFFFu);
  EXPECT_EQ(calls[0].fill, "0x3FFF");

  // Two bytes take the single location 0xC00, so the holes are 0x800..0xBFF and 0xC01..0xFFF.
  ASSERT_TRUE(page.allocateAbsSection("a", 0xC00, 2, false));
  calls.clear();
  page.fillHoles(recordFill, &calls);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].start, 0x800u);
  EXPECT_EQ(calls[0].end, 0xBFFu);
  EXPECT_EQ(calls[1].start, 0xC01u);
  EXPECT_EQ(calls[1].end, 0xFFFu);

  // Only leftovers of the latest allocation stand unsorted at the end.
  ASSERT_TRUE(page.allocateAbsSection("b", 0xF00, 2, false));
  calls.clear();
  page.fillHoles(recordFill, &calls);
  // Before "b" was placed, sorting put the hole at 0xC01 (0x3FF locations) ahead of the one at
  // 0x800 (0x400). It was used up and its leftovers 0xC01 and 0xF01 went to the end, which leaves
  // 0x800 first.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].start, 0x800u);
  EXPECT_EQ(calls[1].start, 0xC01u);
  EXPECT_EQ(calls[2].start, 0xF01u);

  Memory noFill = region(0, 0xFF, 14);
  calls.clear();
  // The region has a hole but no fill value, so the callback is not called. The next region is the
  // reverse: it has a fill value, but 8 bytes occupy all 4 of its locations.
  noFill.fillHoles(recordFill, &calls);
  EXPECT_TRUE(calls.empty());
  Memory full("page2", 0, 3, rom, false, true, "0x0000");
  full.setRangeWidths(14);
  ASSERT_TRUE(full.allocateSection("all", 8, false, 1));
  full.fillHoles(recordFill, &calls);
  EXPECT_TRUE(calls.empty());
}

TEST(Memory, Overlap) {
  // Both ends are inclusive: regions meeting at 0x7F and 0x80 are apart, while sharing the one
  // location 0x80 is an overlap. The type does not matter, since one region is rom and the other
  // ram, and the answer is the same from either side.
  const struct {
    uint32_t start1, end1, start2, end2;
    bool overlap;
  } cases[] = {{0x00, 0x7F, 0x80, 0xFF, false}, {0x00, 0x80, 0x80, 0xFF, true}, {0x10, 0x20, 0x00, 0xFF, true},
               {0x10, 0x10, 0x10, 0x10, true},  {0x80, 0xFF, 0x00, 0x7F, false}};
  for (const auto& c : cases) {
    Memory a("a", c.start1, c.end1, rom, false, false, "");
    Memory b("b", c.start2, c.end2, ram, false, false, "");
    EXPECT_EQ(a.overlap(b), c.overlap) << std::hex << c.start1 << ".." << c.end1;
    EXPECT_EQ(b.overlap(a), c.overlap);
  }
}

TEST(Memory, CopiesAreIndependent) {
  Memory original = region(0, 0xFF, 8, ram);
  Memory copy = original;
  // A copy has its own holes and allocations, so placing a section in it must leave the original
  // untouched.
  ASSERT_TRUE(copy.allocateSection("a", 0x10, false, 1));
  EXPECT_FALSE(original.isAllocated("a"));
  EXPECT_EQ(holes(original), (Extents{{0, 0x100}}));
}

TEST(Memory, RegionOrderings) {
  Memory a, b;
  // Sizes are compared in 64 bits; cut to 32 bits, 0x100000000 would become 0 and sort below 4.
  // Equal sizes must compare false, since sorting requires a strict ordering.
  EXPECT_TRUE(memsize_less({&a, 4}, {&b, 0x100000000ull}));
  EXPECT_FALSE(memsize_less({&a, 4}, {&b, 4}));
  EXPECT_TRUE(memsize_greater({&a, 5}, {&b, 4}));
}

} // namespace
