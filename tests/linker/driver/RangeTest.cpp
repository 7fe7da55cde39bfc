/*
 * Exercises Range, a run of locations that begins as a hole and becomes the place of one section
 * or of a bundle of activation records. Allocation shrinks the range to what the section needs and
 * pushes the rest onto a list of leftovers; load then places the inputs' parts in it, and getStart
 * reports where each one went. Starts and extents count locations, lengths and sizes count bytes,
 * and the width in bits links the two. Requests that do not fit return false, whereas calls that
 * break an internal rule abort the process.
 */
#include "Range.h"

#include <csignal>
#include <gtest/gtest.h>
#include <vector>

#include "RunProgram.h"

namespace {

using Extents = std::vector<std::pair<uint32_t, uint32_t>>; // start, locations

Extents extents(const std::list<Range>& ranges) {
  Extents result;
  for (const Range& range : ranges)
    result.emplace_back(range.getStart(), range.locations());
  return result;
}

// Gives a range already allocated to ".text" at its own start, ready for load. The length is in
// bytes, while locations is the extent of the hole before allocation; what is left of it is
// dropped.
Range allocated(uint32_t start, uint32_t locations, uint16_t width, uint32_t length, bool overlay = false) {
  Range range(start, locations, rom, width);
  std::list<Range> leftovers;
  range.allocate(".text", start, length, leftovers, overlay);
  return range;
}

TEST(Range, LocationsAndBytes) {
  // Partial locations round up: 3 bytes in two-byte locations need 2, and widths 12 and 14 also
  // take two bytes each. The last row needs a rounding that does not overflow, because adding 1 to
  // 0xFFFFFFFF before halving would give 0.
  const struct {
    uint16_t width;
    uint32_t length;
    uint32_t locations;
  } cases[] = {{16, 3, 2}, {16, 4, 2}, {16, 0, 0}, {14, 1, 1}, {12, 5, 3}, {8, 5, 5}, {8, 0, 0},
               {16, 0xFFFFFFFFu, 0x80000000u}};
  for (const auto& c : cases)
    EXPECT_EQ(Range(0, 1, rom, c.width).locs(c.length), c.locations) << c.width << " " << c.length;
  EXPECT_EQ(Range(0x10, 5, rom, 16).size(), 10u);
  // getEnd() is the last location inside the range: 0x10 + 5 - 1 = 0x14.
  EXPECT_EQ(Range(0x10, 5, rom, 16).getEnd(), 0x14u);
  // Two-byte locations can hold more bytes than 32 bits count.
  EXPECT_EQ(Range(0, 0xFFFFFFFFu, rom, 16).size(), 0x1FFFFFFFEull);
}

TEST(Range, FitAnywhereWithAlignment) {
  // Covers 0x101..0x108. Aligning to 2 skips 0x101, so 7 bytes still fit and 8 do not.
  const Range odd(0x101, 8, rom, 8);
  EXPECT_TRUE(odd.canFit(uint32_t(7), uint16_t(2)));
  EXPECT_FALSE(odd.canFit(uint32_t(8), uint16_t(2)));
  EXPECT_TRUE(odd.canFit(uint32_t(8), uint16_t(1)));
  EXPECT_FALSE(odd.canFit(uint32_t(9), uint16_t(1)));
  EXPECT_EQ(odd.alignedStart(2), 0x102u);
  const Range empty(0x40, 0, rom, 8);
  EXPECT_TRUE(empty.canFit(uint32_t(0), uint16_t(2)));
  EXPECT_FALSE(empty.canFit(uint32_t(1), uint16_t(1)));
  // One location at an odd address holds nothing once aligned.
  EXPECT_FALSE(Range(0x41, 1, rom, 8).canFit(uint32_t(1), uint16_t(2)));
  // Aligning at the top of the address space does not wrap.
  EXPECT_FALSE(Range(0xFFFFFFFFu, 1, rom, 8).canFit(uint32_t(1), uint16_t(2)));
}

TEST(Range, FitAtStart) {
  const Range hole(0x100, 5, rom, 16); // 0x100..0x104, 10 bytes
  // From 0x102 three locations remain, so 6 bytes fit and a seventh does not. Length zero fits at
  // any address, inside the hole or not. In the last row the end would wrap past the top of the
  // address space, and the request must still be refused.
  const struct {
    uint32_t start;
    uint32_t length;
    bool fits;
  } cases[] = {{0x100, 10, true}, {0x100, 11, false}, {0x102, 6, true}, {0x102, 7, false},
               {0xFF, 2, false},  {0x105, 1, false},  {0x104, 2, true}, {0x0, 0, true},
               {0xFFFFFFFFu, 0, true}, {0xFFFFFFFFu, 4, false}};
  for (const auto& c : cases)
    EXPECT_EQ(hole.canFit(c.start, c.length), c.fits) << std::hex << c.start << " " << c.length;
  EXPECT_TRUE(Range(7, 0, rom, 16).canFit(uint32_t(7), uint32_t(0)));
  EXPECT_FALSE(Range(7, 0, rom, 16).canFit(uint32_t(7), uint32_t(1)));
}

TEST(Range, AllocateLeavesHolesInFrontThenBehind) {
  const struct {
    const char* name;
    uint32_t start;
    uint32_t length;
    Extents range;
    Extents leftovers;
  } cases[] = {
      {"whole hole", 0x10, 16, {{0x10, 16}}, {}},
      {"at the first location", 0x10, 4, {{0x10, 4}}, {{0x14, 12}}},
      {"ending on the last location", 0x1C, 4, {{0x1C, 4}}, {{0x10, 12}}},
      {"in the middle", 0x14, 4, {{0x14, 4}}, {{0x10, 4}, {0x18, 8}}},
      {"zero length keeps the hole whole", 0x14, 0, {{0x14, 0}}, {{0x10, 16}}},
  };
  // The range object itself becomes the allocated part, and the free locations in front of it and
  // behind it are appended in that order. An empty section gets an extent of 0 at its address and
  // gives the hole back in one piece.
  for (const auto& c : cases) {
    Range range(0x10, 16, ram, 8);
    std::list<Range> leftovers;
    range.allocate(".data", c.start, c.length, leftovers, false);
    EXPECT_EQ(extents({range}), c.range) << c.name;
    EXPECT_EQ(extents(leftovers), c.leftovers) << c.name;
    EXPECT_TRUE(range.isAllocated()) << c.name;
    // A leftover is a hole again but keeps the type and width of the range it was cut from.
    for (const Range& leftover : leftovers) {
      EXPECT_FALSE(leftover.isAllocated());
      EXPECT_EQ(leftover.type(), ram);
      EXPECT_EQ(leftover.widthBits(), 8);
    }
  }
  // In two-byte locations the section takes its bytes rounded up to whole locations.
  Range wide(0x100, 8, rom, 16);
  std::list<Range> leftovers;
  // Five bytes round up to 3 locations, 0x101..0x103. One location stays free in front and four
  // behind, from 0x104.
  wide.allocate(".code", 0x101, 5, leftovers, false);
  EXPECT_EQ(extents({wide}), (Extents{{0x101, 3}}));
  EXPECT_EQ(extents(leftovers), (Extents{{0x100, 1}, {0x104, 4}}));
  EXPECT_EQ(wide.size(), 6u);
}

TEST(Range, RelocatablePartsArePackedInOrder) {
  Range range = allocated(0x100, 8, 16, 10); // 5 two-byte locations from 0x100
  EXPECT_TRUE(range.load(0, 4));
  EXPECT_FALSE(range.loadComplete());
  EXPECT_TRUE(range.load(1, 6));
  EXPECT_TRUE(range.loadComplete());
  // A full range still accepts an empty part. It gets the next free location, 0x105, one past the
  // last location of the range.
  EXPECT_TRUE(range.load(2, 0));
  EXPECT_EQ(range.getStart(0, ".text"), 0x100u);
  EXPECT_EQ(range.getStart(1, ".text"), 0x102u);
  EXPECT_EQ(range.getStart(2, ".text"), 0x105u);
  EXPECT_EQ(range.size(1), 6u);
  EXPECT_TRUE(range.isLoaded(0));
  EXPECT_FALSE(range.isLoaded(3));
}

TEST(Range, OverlayPartsAllBeginAtTheStart) {
  Range overlay = allocated(0x20, 8, 8, 6, true);
  EXPECT_TRUE(overlay.load(0, 6));
  EXPECT_TRUE(overlay.load(1, 2));
  EXPECT_TRUE(overlay.load(2, 0));
  // Parts of an overlay lie on top of each other, so no amount of loaded bytes completes it, not
  // even a part of the full length.
  EXPECT_FALSE(overlay.loadComplete());
  EXPECT_EQ(overlay.getStart(1, ".text"), 0x20u);
  EXPECT_EQ(overlay.getStart(2, ".text"), 0x20u);
  EXPECT_FALSE(overlay.load(3, 7)); // larger than the overlay's range

  // An empty plain range is complete after its empty part, but an empty overlay is not.
  Range empty = allocated(0x20, 8, 8, 0);
  EXPECT_TRUE(empty.load(0, 0));
  EXPECT_TRUE(empty.loadComplete());
  EXPECT_EQ(empty.getStart(0, ".text"), 0x20u);
  Range emptyOverlay = allocated(0x20, 8, 8, 0, true);
  EXPECT_TRUE(emptyOverlay.load(0, 0));
  EXPECT_FALSE(emptyOverlay.loadComplete());
}

TEST(Range, AbsolutePartsLieAtTheRangesStart) {
  Range range = allocated(0x40, 8, 16, 8); // 4 locations from 0x40
  // With three arguments load takes the input, the absolute start and the length; with two it
  // packs a relocatable part at the next free location.
  EXPECT_TRUE(range.load(0, 0x40, 8));
  EXPECT_TRUE(range.loadComplete());
  EXPECT_EQ(range.getStart(0, ".text"), 0x40u);
  EXPECT_TRUE(range.load(1, 0)); // an empty relocatable part after completion
  EXPECT_EQ(range.getStart(1, ".text"), 0x44u);

  Range overlay = allocated(0x40, 8, 16, 8, true);
  EXPECT_TRUE(overlay.load(0, 0x40, 8));
  // In an overlay an absolute part may be shorter than the range, here 4 of 8 bytes, as long as it
  // starts where the range does.
  EXPECT_TRUE(overlay.load(1, 0x40, 4));
  EXPECT_FALSE(overlay.loadComplete());
  EXPECT_EQ(overlay.getStart(1, ".text"), 0x40u);
}

// Parts that cannot lie where they are asked to come from the inputs (equal
// member names in two libraries, odd byte counts in two-byte locations), so
// they are refused rather than stopping the link; nothing is recorded.
TEST(Range, PartsThatDoNotFitAreRefused) {
  Range twice = allocated(0, 8, 8, 4);
  EXPECT_TRUE(twice.load(0, 2));
  EXPECT_FALSE(twice.load(0, 2));

  // Three bytes get 2 locations, but each one-byte part occupies a whole location, so two parts
  // fill the range and the third is refused.
  Range odd = allocated(0, 8, 16, 3); // 2 locations for parts of 1, 1 and 1 bytes
  EXPECT_TRUE(odd.load(0, 1));
  EXPECT_TRUE(odd.load(1, 1));
  EXPECT_TRUE(odd.loadComplete());
  EXPECT_FALSE(odd.load(2, 1));
  EXPECT_FALSE(odd.isLoaded(2));

  Range tooLong = allocated(0, 8, 8, 4);
  EXPECT_FALSE(tooLong.load(0, 5));
  // Input 0 can still be loaded after its refusal, which shows that the failed call left no record
  // of it.
  EXPECT_TRUE(tooLong.load(0, 4));

  // An absolute part must match the range in both start and length: 0x11 is the wrong start and 3
  // bytes are too few.
  Range absolute = allocated(0x10, 8, 8, 4);
  EXPECT_FALSE(absolute.load(0, 0x11, 4));
  EXPECT_FALSE(absolute.load(0, 0x10, 3));
  EXPECT_TRUE(absolute.load(0, 0x10, 4));
  EXPECT_FALSE(absolute.load(1, 0x10, 4));

  // The last location of the address space: the next free location does not wrap to 0.
  Range top = allocated(0xFFFFFFF0u, 16, 8, 16);
  EXPECT_TRUE(top.load(0, 16));
  EXPECT_TRUE(top.loadComplete());
  EXPECT_FALSE(top.load(1, 1));
}

TEST(Range, SectionWithAnEmptyNameCountsAsAllocated) {
  Range range(0, 8, rom, 8);
  std::list<Range> leftovers;
  range.allocate("", 0, 4, leftovers, false);
  EXPECT_TRUE(range.isAllocated());
  EXPECT_TRUE(range.load(0, 4));
}

TEST(Range, ActivationRecordBundle) {
  Range bundle(0x20, 16, ram, 8);
  std::list<Range> leftovers;
  // The block takes 10 bytes from 0x20, whatever the offsets add up to, and leaves 0x2A..0x2F.
  // Names that are not in the bundle report its start.
  bundle.allocateActRecs({{"A", 0}, {"B", 4}, {"C", 2}, {"C", 6}}, 0x20, 10, leftovers);
  EXPECT_TRUE(bundle.isAllocated());
  EXPECT_EQ(bundle.getStart("A"), 0x20u);
  EXPECT_EQ(bundle.getStart("B"), 0x24u);
  EXPECT_EQ(bundle.getStart("C"), 0x26u); // a name given twice keeps its larger offset
  EXPECT_EQ(bundle.getStart(".other"), 0x20u);
  EXPECT_EQ(bundle.size(), 10u);
  EXPECT_EQ(extents(leftovers), (Extents{{0x2A, 6}}));
  Range forB = bundle; // the region keeps a copy per record
  EXPECT_TRUE(forB.load(1, 2));
  // A part loaded into a bundle begins at the offset of the record asked for: 0x20 + 4.
  EXPECT_EQ(forB.getStart(1, "B"), 0x24u);
}

// Each call aborts, so it runs in a child process whose ending signal is checked. An empty range
// has no last location, a width of 0 gives no bytes per location, and an input that was not loaded
// has no start.
TEST(Range, InternalInvariantsStopTheProgram) {
  RunResult noEnd = runInChild([] { Range(5, 0, ram, 8).getEnd(); });
  EXPECT_EQ(noEnd.signal, SIGABRT);
  RunResult noWidth = runInChild([] { Range(5, 4, ram, 0).size(); });
  EXPECT_EQ(noWidth.signal, SIGABRT);
  RunResult notLoaded = runInChild([] { allocated(0, 8, 8, 4).getStart(0, ".text"); });
  EXPECT_EQ(notLoaded.signal, SIGABRT);
}

} // namespace
