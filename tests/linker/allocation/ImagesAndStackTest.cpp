// The program-memory images of initialised data, and the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

// Only cRomWidthBits is set, so the size rule is checked without linking an input. In the last row
// 0x80000000 bytes double to 0x100000000, one more than the largest 32-bit value, so the result
// has to be worked out in 64 bits.
TEST(InitImages, NamesAndSizes) {
  Linker linker;
  struct Size {
    uint16_t widthBits;
    uint64_t data;
    uint64_t image;
  };
  // One program word per data byte where a word is no whole number of bytes.
  for (const Size& s : std::vector<Size>{{14, 5, 10}, {12, 5, 10}, {16, 5, 5}, {8, 5, 5}, {14, 0, 0},
                                         {14, 0x80000000ull, 0x100000000ull}}) {
    linker.cRomWidthBits = s.widthBits;
    EXPECT_EQ(linker.getInitImageSize(s.data), s.image) << s.widthBits;
  }
  EXPECT_EQ(linker.getInitImageName(""), "_i");
  EXPECT_EQ(linker.getInitImageName(".idata"), ".idata_i");
  struct Name {
    std::string image;
    std::string data;
  };
  // Only a trailing lower-case "_i" is taken off, so "x__i" gives "x_". A name that is nothing but
  // the suffix comes back unchanged: the image name of an unnamed section does not turn back into
  // "".
  for (const Name& n : std::vector<Name>{
           {".idata_i", ".idata"}, {"_i", "_i"}, {"x_i", "x"}, {"x_I", "x_I"}, {"x__i", "x_"}, {"xi", "xi"}})
    EXPECT_EQ(linker.getInitRamName(n.image), n.data) << n.image;
}

// Two code pages; an initialised-data section "v" of 3 bytes, and "w" of 2.
struct ImageLink {
  Linker linker;
  // Stops short of merging, because each test still has to add its directives before it calls
  // mergeInputs and mapSections.
  explicit ImageLink(uint32_t processorCode = kCore14Code) {
    linker.cCodePage = {codePage("page0", 0x000, 0x0FF), codePage("page1", 0x100, 0x3FF)};
    linker.indexDescription();
    std::string err;
    // EXPECT and not ASSERT: a fatal gtest assertion returns from its function in a way that does
    // not compile in a constructor.
    EXPECT_TRUE(linker.AddDataBank(dataBank("bank0", 0x20, 0x3F), err));
    EXPECT_TRUE(linker.AddDataBank(dataBank("bank1", 0xA0, 0xEF), err));
    CoffBuilder object = objectFor(processorCode);
    object.addSection(sectionOfSize("v", STYP_DATA, 3));
    object.addSection(sectionOfSize("w", STYP_DATA, 2));
    addInput(linker, object, "images.o");
  }
  void directive(const std::string& name, const std::string& rom, const std::string& ram) {
    std::string err;
    EXPECT_TRUE(linker.AddSectionDesc(SectionDesc(name, rom, ram), err)) << err;
  }
  // The call to at throws for a section without a region, so an unplaced section fails the test.
  std::string regionOf(const std::string& name) const { return linker.cScnMem.at(name)->getName(); }
};

TEST(InitImages, ADirectiveForTheDataLeavesTheImageToBestFit) {
  ImageLink link;
  // Both directives go against best fit, so their effect shows: left alone, v would take bank0 (32
  // bytes against 80) and w_i page0 (0x100 locations against 0x300).
  link.directive("v", "", "bank1");
  link.directive("w_i", "page1", "");
  ASSERT_TRUE(mergeInputs(link.linker));
  std::string err;
  ASSERT_TRUE(link.linker.mapSections(err)) << err;
  EXPECT_EQ(link.regionOf("v"), "bank1");
  EXPECT_EQ(link.regionOf("v_i"), "page0");
  EXPECT_EQ(link.regionOf("w"), "bank0");
  EXPECT_EQ(link.regionOf("w_i"), "page1");
  // Placed in the directives' phase, the image of w comes before ".cinit".
  EXPECT_EQ(link.linker.cScnMem.at("w_i")->getAllocatedStart("w_i"), 0x100u);
  EXPECT_EQ(link.linker.cScnMem.at("v_i")->getAllocatedSize("v_i"), 6u);
  EXPECT_EQ(link.linker.cScnType.at("v_i"), Coff::romdata);
}

TEST(InitImages, AnImageDirectiveMayNotNameDataMemory) {
  ImageLink link;
  // AddSectionDesc accepts this directive; the refusal comes from mapSections, before v_i gets an
  // entry in cScnType.
  link.directive("v_i", "page1", "bank0");
  ASSERT_TRUE(mergeInputs(link.linker));
  std::string err;
  EXPECT_FALSE(link.linker.mapSections(err));
  EXPECT_EQ(err, "section 'v_i' can not have a 'RAM' memory attribute specified in the linker command file.");
  EXPECT_EQ(link.linker.cScnType.count("v_i"), 0u);
}

// With no bank named, the 0x10 bytes fill bank1 (0xA0-0xAF) exactly, which beats the 80 bytes of
// bank0. The sharebank is just as tight but has to be named.
TEST(Stack, GoesToTheBankItNamesOrToTheBestDatabank) {
  struct Case {
    std::string ram;
    std::string region; // empty: fails with message
    std::string message;
  };
  const std::vector<Case> cases{
      {"", "bank1", ""},
      {"shared", "shared", ""},
      {"fast", "fast", ""},
      {"bank0", "bank0", ""},
      {"nosuch", "", "undefined DATABANK/SHAREBANK 'nosuch' for STACK. "},
  };
  for (const Case& c : cases) {
    Linker linker;
    linker.cCodePage = {codePage("page", 0x000, 0x0FF)};
    linker.cDataBanks = {dataBank("bank0", 0x20, 0x6F), dataBank("bank1", 0xA0, 0xAF)};
    linker.cShareBanks = {Memory("shared", 0x70, 0x7F, ram, false, false, "")};
    linker.cAccessBanks = {Memory("fast", 0x00, 0x1F, ram, false, false, "")};
    CoffBuilder object = objectFor(kCore14Code);
    object.addSection(sectionOfSize("code", STYP_TEXT, 2));
    addInput(linker, object, "a.o");
    // Taken as given, as the parser would have: the bank is looked up by the placement.
    linker.cStackDesc = StackDesc(0x10, c.ram);
    linker.cStackDescSet = true;
    ASSERT_TRUE(mergeInputs(linker));
    // Any name counts as assigned, even "nosuch", which only mapSections refuses.
    EXPECT_EQ(linker.isStackAssigned(), !c.ram.empty());
    std::string err;
    EXPECT_EQ(linker.mapSections(err), c.message.empty()) << c.ram;
    EXPECT_EQ(err, c.message);
    if (!c.region.empty()) {
      EXPECT_EQ(linker.cScnMem.at(".stack")->getName(), c.region);
    }
  }
}

// The stack needs 16 bytes and bank0 (0x20-0x27) has 8. The sharebank would hold it exactly, so
// the failure shows that placement does not fall back on it.
TEST(Stack, WithoutRamNeverTakesASharebank) {
  Linker linker;
  linker.cCodePage = {codePage("page", 0x000, 0x0FF)};
  linker.cDataBanks = {dataBank("bank0", 0x20, 0x27)};
  linker.cShareBanks = {Memory("shared", 0x70, 0x7F, ram, false, false, "")};
  CoffBuilder object = objectFor(kCore14Code);
  object.addSection(sectionOfSize("code", STYP_TEXT, 2));
  addInput(linker, object, "a.o");
  std::string err;
  ASSERT_TRUE(linker.AddStackDesc(StackDesc(0x10, ""), err));
  ASSERT_TRUE(mergeInputs(linker));
  EXPECT_FALSE(linker.mapSections(err));
  EXPECT_EQ(err, "section '.stack' can not fit the section. Section '.stack' length=0x00000010");

  // Having no stack description is no error: allocateStack returns true and places nothing,
  // although a bank is there.
  Linker without;
  without.cDataBanks = {dataBank("bank0", 0x20, 0x27)};
  EXPECT_FALSE(without.isStackAssigned());
  EXPECT_TRUE(without.allocateStack(err));
  EXPECT_TRUE(without.cScnMem.empty());
}

} // namespace
