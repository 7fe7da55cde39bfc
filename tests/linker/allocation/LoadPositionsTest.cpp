// Where each input's part of a section lies once the sections are placed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

bool placeAndLoad(Linker& linker, std::string& err) {
  return mergeInputs(linker) && linker.mapSections(err) && linker.loadSections(err);
}

uint32_t offsetOf(const Linker& linker, uint32_t input, const std::string& name) {
  const Memory& region = *linker.cScnMem.at(name);
  return region.getLoadedStart(input, name) - region.getAllocatedStart(name);
}

// Three inputs, each with a part of a relocatable section, of an overlay
// section and of an absolute overlay section, on 16-bit program memory.
TEST(LoadPositions, PartsFollowInInputOrderOverlaysShareTheStart) {
  Linker linker;
  addPageAndBank(linker);
  const std::vector<uint32_t> sizes{4, 6, 2};
  for (size_t i = 0; i < sizes.size(); ++i) {
    CoffBuilder object = objectFor(kCore16Code);
    object.addSection(sectionOfSize("text", STYP_TEXT, sizes[i]));
    object.addSection(sectionOfSize("ovl", STYP_TEXT | STYP_OVERLAY, sizes[i]));
    object.addSection(sectionOfSize("shared", STYP_BSS | STYP_ABSOLUTE | STYP_OVERLAY, sizes[i], 0x40));
    addInput(linker, object, "part" + std::to_string(i) + ".o");
  }
  std::string err;
  ASSERT_TRUE(placeAndLoad(linker, err)) << err;
  EXPECT_EQ(linker.cScnSize.at("text"), 12);
  EXPECT_EQ(linker.cScnSize.at("ovl"), 6);
  const std::vector<uint32_t> textOffsets{0, 2, 5};
  for (uint32_t input = 0; input < 3; ++input) {
    EXPECT_EQ(offsetOf(linker, input, "text"), textOffsets[input]);
    EXPECT_EQ(offsetOf(linker, input, "ovl"), 0u);
    EXPECT_EQ(linker.cScnMem.at("shared")->getLoadedStart(input, "shared"), 0x40u);
    EXPECT_EQ(linker.cScnMem.at("text")->getLoadedSize(input, "text"), sizes[input]);
  }
}

// Parts of odd length in program memory of two-byte locations: each part but
// the last is padded to whole locations in the merged size, so the section's
// range holds every part. Byte-wide memories need no padding.
TEST(LoadPositions, OddPartsInTwoByteLocationsArePadded) {
  struct Case {
    uint32_t processorCode;
    uint32_t flags;
    std::vector<uint32_t> sizes;
    int64_t merged;
    uint64_t allocated;
    std::vector<uint32_t> offsets; // in locations
  };
  const std::vector<Case> cases{
      {kCore14Code, STYP_TEXT, {3, 3, 3}, 11, 12, {0, 2, 4}},
      {kCore12Code, STYP_ROMDATA, {1, 4, 5}, 11, 12, {0, 1, 3}},
      {kCore14Code, STYP_TEXT, {2, 4}, 6, 6, {0, 1}},
      {kCore14Code, STYP_TEXT, {5}, 5, 6, {0}},
      {kCore16ECode, STYP_ROMDATA, {3, 3}, 6, 6, {0, 3}},
      {kCore14Code, STYP_DATA, {3, 3}, 6, 6, {0, 3}},
  };
  for (const Case& c : cases) {
    Linker linker;
    addPageAndBank(linker);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      CoffBuilder object = objectFor(c.processorCode);
      object.addSection(sectionOfSize("part", c.flags, c.sizes[i]));
      addInput(linker, object, "p" + std::to_string(i) + ".o");
    }
    std::string err;
    ASSERT_TRUE(placeAndLoad(linker, err)) << err;
    EXPECT_EQ(linker.cScnSize.at("part"), c.merged) << c.sizes.size();
    EXPECT_EQ(linker.cScnMem.at("part")->getAllocatedSize("part"), c.allocated);
    for (uint32_t input = 0; input < c.offsets.size(); ++input)
      EXPECT_EQ(offsetOf(linker, input, "part"), c.offsets[input]) << input;
  }
}

// Inputs are told apart by their position, so two members of one name both
// have their part.
TEST(LoadPositions, InputsOfOneNameKeepTheirOwnParts) {
  Linker linker;
  addPageAndBank(linker);
  for (int i = 0; i < 2; ++i) {
    CoffBuilder object = objectFor(kCore16Code);
    object.addSection(sectionOfSize("text", STYP_TEXT, 4));
    addInput(linker, object, "same.o");
  }
  std::string err;
  ASSERT_TRUE(placeAndLoad(linker, err)) << err;
  EXPECT_EQ(offsetOf(linker, 0, "text"), 0u);
  EXPECT_EQ(offsetOf(linker, 1, "text"), 2u);
}

TEST(LoadPositions, ASectionWithoutAPlaceIsAnError) {
  Linker linker;
  linker.cCodePage = {codePage("page", 0x000, 0x0FF)};
  CoffBuilder object = objectFor(kCore16Code);
  object.addSection(sectionOfSize("text", STYP_TEXT, 4));
  addInput(linker, object, "a.o");
  std::string err;
  ASSERT_TRUE(mergeInputs(linker));
  ASSERT_TRUE(linker.mapSections(err)) << err;
  linker.cScnMem.erase("text");
  EXPECT_FALSE(linker.loadSections(err));
  EXPECT_EQ(err, "section 'text' of file 'a.o' has no place in memory.");
}

} // namespace
