// One section into one region: the region chosen, the address in it, and the
// messages when it does not fit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

// A link on a processor with program locations of widthBits, no inputs.
void setWidth(Linker& linker, uint16_t widthBits) {
  // The width goes to the linker and to the regions already in its lists, so a test fills
  // cCodePage or cDataBanks before calling this; a region added afterwards would not get it.
  linker.cRomWidthBits = widthBits;
  for (Memory& page : linker.cCodePage)
    page.setRangeWidths(widthBits);
  // Data memory stays at one byte per location, whatever width the program memory has.
  for (Memory& bank : linker.cDataBanks)
    bank.setRangeWidths(8);
}

// Both bounds belong to the region: 0x100 to 0x13F gives 0x40 locations.
Memory region(const std::string& name, uint32_t start, uint32_t end, bool isProtected = false) {
  return Memory(name, start, end, ram, isProtected, false, "");
}

TEST(SectionAllocation, TheLinkerChoosesTheRegionWithTheSmallestLargestHoleThatFits) {
  struct Case {
    uint32_t length;
    std::string region; // empty: no region fits
  };
  // Largest holes: big 0x40, tiny 0x08 (protected), small 0x10, twin 0x10.
  const std::vector<Case> cases{{0x10, "small"}, {0x04, "small"}, {0x11, "big"}, {0x40, "big"}, {0x41, ""}};
  // Each case gets a fresh linker, because a placement would shrink the holes the next case
  // chooses from. Length 0x10 fits small and twin equally well, and the earlier in the list wins.
  // Length 0x04 would fit tiny more closely, but tiny is protected, so small takes it. Length 0x11
  // is one too long for small and goes to big, and 0x41 exceeds even big.
  for (const Case& c : cases) {
    Linker linker;
    linker.cDataBanks = {region("big", 0x100, 0x13F), region("tiny", 0x00, 0x07, true), region("small", 0x20, 0x2F),
                         region("twin", 0x40, 0x4F)};
    setWidth(linker, 14);
    std::string err;
    EXPECT_EQ(linker.allocateRelUnassigned(linker.cDataBanks, "s", c.length, false, err), !c.region.empty());
    if (c.region.empty()) {
      EXPECT_EQ(err, "section 's' can not fit the section. Section 's' length=0x00000041");
      // A failed allocation must leave no entry for the section.
      EXPECT_EQ(linker.cScnMem.count("s"), 0u);
    } else {
      EXPECT_EQ(linker.cScnMem.at("s")->getName(), c.region) << c.length;
    }
  }
}

TEST(SectionAllocation, WithoutAnUnprotectedHoleEvenAnEmptySectionFails) {
  Linker linker;
  linker.cDataBanks = {region("guarded", 0x00, 0x0F, true), region("full", 0x10, 0x1F)};
  setWidth(linker, 14);
  std::string err;
  // The absolute section covers 0x10 to 0x1F, the whole of "full", so the only hole left lies in
  // the protected region. A length of zero still needs a hole in an unprotected region when the
  // linker does the choosing.
  ASSERT_TRUE(linker.allocateAbsUnassigned(linker.cDataBanks, "all", 0x10, 0x10, false, err)) << err;
  EXPECT_FALSE(linker.allocateRelUnassigned(linker.cDataBanks, "empty", 0, false, err));
  EXPECT_EQ(err, "section 'empty' can not fit the section. Section 'empty' length=0x00000000");
  // Named directly, a full or protected region takes it.
  EXPECT_TRUE(linker.allocateRelAssigned(linker.cDataBanks, "full", "empty", 0, false, err)) << err;
  // Protection only keeps a region out of the linker's own choice; a section that names the region
  // is still placed there.
  EXPECT_TRUE(linker.allocateRelAssigned(linker.cDataBanks, "guarded", "used", 4, false, err)) << err;
  EXPECT_EQ(linker.cScnMem.at("used")->getName(), "guarded");
}

TEST(SectionAllocation, MessagesOfTheFourOperations) {
  Linker linker;
  linker.cCodePage = {codePage("page", 0x100, 0x17F)};
  // With 8-bit program locations a word takes two addresses, which is what makes an odd start an
  // error for a code section. The section types are set before any call because that test depends
  // on them.
  setWidth(linker, 8);
  linker.cScnType["code"] = Coff::code;
  linker.cScnType["table"] = Coff::romdata;
  std::string err;
  // The length is 64 bits wide so that 0x100000004 reaches the linker whole; cut to 32 bits it
  // would be 4 and would fit.
  auto relAssigned = [&](const std::string& memory, uint64_t length) {
    return linker.allocateRelAssigned(linker.cCodePage, memory, "table", length, false, err);
  };
  auto absAssigned = [&](const std::string& memory, uint32_t start) {
    return linker.allocateAbsAssigned(linker.cCodePage, memory, "code", start, 8, false, err);
  };
  struct Case {
    std::function<bool()> call;
    std::string message;
  };
  // The page has 0x80 locations, so length 0x81 is one too many, and 8 bytes from 0x17C would run
  // to 0x183, past the end at 0x17F. "Page" fails because region names are compared with case. The
  // messages for a named region end with a full stop, those without a region do not.
  const std::vector<Case> cases{
      {[&] { return relAssigned("Page", 4); },
       "section 'table' has a memory 'Page' which is not defined in the linker command file."},
      {[&] { return relAssigned("page", 0x81); },
       "section 'table' has a memory 'page' which can not fit the section. Section 'table' length=0x00000081."},
      // A sum of input sizes beyond 32 bits does not wrap into a small length.
      {[&] { return relAssigned("page", 0x100000004ull); },
       "section 'table' has a memory 'page' which can not fit the section. Section 'table' length=0x100000004."},
      // The word-alignment test comes before the region is looked for.
      {[&] { return absAssigned("nosuch", 0x101); }, "Absolute code section 'code' must start at a word-aligned address."},
      {[&] { return absAssigned("nosuch", 0x100); },
       "section 'code' has a memory 'nosuch' which is not defined in the linker command file."},
      {[&] { return absAssigned("page", 0x17C); },
       "section 'code' has a memory 'page' which can not fit the absolute section. Section 'code' start=0x0000017c, "
       "length=0x00000008."},
      {[&] { return linker.allocateAbsUnassigned(linker.cCodePage, "code", 0xFE, 8, false, err); },
       "section 'code' can not fit the absolute section. Section 'code' start=0x000000fe, length=0x00000008"},
      {[&] { return linker.allocateAbsUnassigned(linker.cCodePage, "code", 0xFF, 8, false, err); },
       "Absolute code section 'code' must start at a word-aligned address."},
  };
  for (const Case& c : cases) {
    // Cleared so that a message left by the previous case cannot satisfy the comparison.
    err.clear();
    EXPECT_FALSE(c.call());
    EXPECT_EQ(err, c.message);
  }
  // None of the refused calls may have recorded a section.
  EXPECT_TRUE(linker.cScnMem.empty());
}

TEST(SectionAllocation, CodeStaysOnWordsWhereProgramMemoryCountsBytes) {
  for (uint16_t width : {8, 14}) {
    Linker linker;
    // The page starts at an odd address so that alignment shows in the result. With width 8 the
    // code skips 0x101 and takes 0x102, and the one-byte data then goes into the single location
    // left at 0x101, the smallest hole. With width 14 the two bytes of code fill one location,
    // 0x101, and the data follows at 0x102.
    linker.cCodePage = {codePage("page", 0x101, 0x108)};
    setWidth(linker, width);
    linker.cScnType["code"] = Coff::code;
    linker.cScnType["data"] = Coff::romdata;
    std::string err;
    ASSERT_TRUE(linker.allocateRelUnassigned(linker.cCodePage, "code", 2, false, err)) << err;
    EXPECT_EQ(linker.cScnMem.at("code")->getAllocatedStart("code"), width == 8 ? 0x102u : 0x101u);
    // ROM data is not aligned, and an odd absolute start is no error on wider program memory.
    ASSERT_TRUE(linker.allocateRelUnassigned(linker.cCodePage, "data", 1, false, err)) << err;
    EXPECT_EQ(linker.cScnMem.at("data")->getAllocatedStart("data"), width == 8 ? 0x101u : 0x102u);
    linker.cScnType["abs"] = Coff::code;
    // 0x107 is free in both rounds, so only the word-alignment test can refuse it, and only with
    // width 8.
    EXPECT_EQ(linker.allocateAbsUnassigned(linker.cCodePage, "abs", 0x107, 1, false, err), width != 8) << err;
  }
}

} // namespace
