#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

const uint32_t kCode = 0x20, kData = 0x40, kBss = 0x80, kOverlay = 0x4000;

CoffBuilder object(uint32_t processor) {
  CoffBuilder coff;
  coff.optionalHeader.procType = processor;
  return coff;
}

// The inputs' regions and processor, as the command files and the processor check leave them.
void setUp(Linker& linker) {
  linker.cCodePage.push_back(codePage("page", 0x000, 0x7FF));
  linker.cDataBanks.push_back(dataBank("gpr", 0x20, 0x7F));
  std::string err;
  ASSERT_TRUE(linker.verifyProcessor(err)) << err;
  ASSERT_TRUE(linker.buildSectionAttribs(err)) << err;
}

std::string contents(Linker& linker, const std::string& name) {
  const Data& data = linker.cOutput.cRawData.at(name);
  return std::string(reinterpret_cast<const char*>(data.bytes()), data.size());
}

// Each part at the place where it was loaded: relocatable parts back to back
// at whole locations, overlay parts over each other, nothing for
// uninitialised data but its size.
TEST(OutputContents, PartsLandWhereTheyWereLoaded) {
  Linker linker;
  CoffBuilder first = object(kCore14Code);
  first.addSection({"C", kCode, "\x11\x12\x13\x14\x15\x16"});
  first.addSection({"ov", kCode | kOverlay, "\x01\x02\x03\x04"});
  first.addSection({"u", kBss, "", 3});
  first.addSection({"e", kCode, ""});
  first.addSection({"d", kData, "\xA1\xA2"});
  CoffBuilder second = object(kCore14Code);
  second.addSection({"d", kData, "\xB1"});
  second.addSection({"ov", kCode | kOverlay, "\x09\x09"});
  second.addSection({"C", kCode, "\x21\x22\x23\x24"});
  CoffBuilder third = object(kCore14Code);
  third.addSection({"d", kData, "\xC1"});
  addInput(linker, first, "first.o");
  addInput(linker, second, "second.o");
  addInput(linker, third, "third.o");
  setUp(linker);
  Memory& page = regionNamed(linker, "page");
  Memory& gpr = regionNamed(linker, "gpr");
  placeSection(linker, page, "C", 0x100, 10);
  placeSection(linker, page, "ov", 0x200, 4, true);
  placeSection(linker, page, "e", 0x300, 0);
  placeSection(linker, gpr, "u", 0x40, 3);
  placeSection(linker, gpr, "d", 0x20, 4);
  loadParts(linker);
  ASSERT_EQ(page.getLoadedStart(1, "C"), 0x103u);

  std::string err;
  ASSERT_TRUE(linker.buildOutputRawData(err)) << err;
  EXPECT_EQ(contents(linker, "C"), std::string("\x11\x12\x13\x14\x15\x16\x21\x22\x23\x24"));
  EXPECT_EQ(contents(linker, "ov"), std::string("\x09\x09\x03\x04"));
  EXPECT_EQ(contents(linker, "u"), std::string(3, '\0'));
  EXPECT_EQ(contents(linker, "e"), "");
  EXPECT_EQ(contents(linker, "d"), std::string("\xA1\xA2\xB1\xC1"));
  EXPECT_EQ(contents(linker, "d_i"), std::string("\xA1\x34\xA2\x34\xB1\x34\xC1\x34"));
  // The inputs keep their own contents.
  EXPECT_EQ(linker.cCoff[1]->cRawData.at("C").size(), 4u);
}

// In memory of two-byte locations a part of odd length ends with a pad byte:
// the merged size counts it, so the next part starts at a whole location.
// Where the merged size leaves no room for the pad, the link ends rather than
// writing past the section's buffer.
TEST(OutputContents, OddPartsArePaddedToWholeLocations) {
  for (int64_t mergedSize : {7, 6}) {
    Linker linker;
    CoffBuilder first = object(kCore14Code);
    first.addSection({"C", kCode, "\x01\x02\x03"});
    CoffBuilder second = object(kCore14Code);
    second.addSection({"C", kCode, "\x04\x05\x06"});
    addInput(linker, first, "first.o");
    addInput(linker, second, "second.o");
    setUp(linker);
    linker.cScnSize["C"] = mergedSize;
    placeSection(linker, regionNamed(linker, "page"), "C", 0x100, 7);
    loadParts(linker);
    std::string err;
    if (mergedSize == 7) {
      ASSERT_TRUE(linker.buildOutputRawData(err)) << err;
      EXPECT_EQ(contents(linker, "C"), std::string("\x01\x02\x03\x00\x04\x05\x06", 7));
    } else {
      EXPECT_FALSE(linker.buildOutputRawData(err));
      EXPECT_EQ(err, "the part of section 'C' from file 'second.o' lies beyond the section's size.");
    }
  }
}

// Images, the initialisation table and the stack on each core: one RETLW word
// per byte where a program location is not whole bytes, else the bytes.
TEST(OutputContents, ImagesTableAndStackOnEachCore) {
  struct Case {
    const char* core;
    uint32_t processor;
    std::string image;  // of the data 12 AB F0
    std::string cinit;  // of the table 00 00
  };
  const std::vector<Case> cases = {
      {"Core14", kCore14Code, std::string("\x12\x34\xAB\x34\xF0\x34"), std::string("\x00\x34\x00\x34", 4)},
      {"Core12", kCore12Code, std::string("\x12\x08\xAB\x08\xF0\x08"), std::string("\x00\x08\x00\x08", 4)},
      {"Core16", kCore16Code, std::string("\x12\xAB\xF0"), std::string("\x00\x00", 2)},
      {"Core16E", kCore16ECode, std::string("\x12\xAB\xF0"), std::string("\x00\x00", 2)},
  };
  for (const Case& c : cases) {
    for (bool stack : {false, true}) {
      Linker linker;
      CoffBuilder input = object(c.processor);
      input.addSection({"d", kData, "\x12\xAB\xF0"});
      input.addSection({"z", kData, ""});
      input.addSection({"c", kCode, std::string("\x01\x00", 2)});
      input.addSection({"r", 0x100, std::string("\x02\x00", 2)});
      addInput(linker, input, "in.o");
      setUp(linker);
      Memory& page = regionNamed(linker, "page");
      Memory& gpr = regionNamed(linker, "gpr");
      placeSection(linker, gpr, "d", 0x20, 3);
      placeSection(linker, gpr, "z", 0x23, 0);
      placeSection(linker, page, "c", 0x0, 2);
      placeSection(linker, page, "r", 0x10, 2);
      loadParts(linker);
      linker.cInitTable = Data(2);
      linker.cStackDescSet = stack;
      linker.cStackDesc = StackDesc(0x20, "");

      std::string err;
      ASSERT_TRUE(linker.buildOutputRawData(err)) << c.core << ": " << err;
      EXPECT_EQ(contents(linker, "d_i"), c.image) << c.core;
      EXPECT_EQ(contents(linker, "z_i"), "") << c.core;
      EXPECT_EQ(contents(linker, ".cinit"), c.cinit) << c.core;
      EXPECT_EQ(linker.cOutput.cRawData.count("c_i") + linker.cOutput.cRawData.count("r_i"), 0u) << c.core;
      if (stack)
        EXPECT_EQ(contents(linker, ".stack"), std::string(32, '\0')) << c.core;
      else
        EXPECT_EQ(linker.cOutput.cRawData.count(".stack"), 0u) << c.core;
    }
  }
}

} // namespace
