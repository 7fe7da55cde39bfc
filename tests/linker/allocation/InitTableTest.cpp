// The initialisation table ".cinit": its reservation, its place and its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

std::string tableBytes(const Linker& linker) {
  return std::string(reinterpret_cast<const char*>(linker.cInitTable.bytes()), linker.cInitTable.size());
}

bool placeAndBuild(Linker& linker) {
  std::string err;
  bool built = mergeInputs(linker) && linker.mapSections(err) && linker.loadSections(err) &&
               linker.buildInitTable(err);
  EXPECT_TRUE(built) << err;
  return built;
}

// A section of 3 bytes at data address 0x20 whose image starts at program
// address 0x100: one narrow entry.
TEST(InitTable, OneNarrowEntry) {
  Linker linker;
  // The table fills the first page exactly, so the image goes to the second.
  linker.cCodePage = {codePage("first", 0x000, 0x003), codePage("second", 0x100, 0x1FF)};
  linker.cDataBanks = {dataBank("bank", 0x20, 0x7F)};
  CoffBuilder object = objectFor(kCore16Code);
  object.addSection(sectionOfSize("d", STYP_DATA, 3));
  addInput(linker, object, "d.o");
  ASSERT_TRUE(placeAndBuild(linker));
  EXPECT_EQ(tableBytes(linker), std::string("\x01\x00\x00\x01\x20\x00\x03\x00", 8));
  EXPECT_EQ(linker.cCinitSym.n_value, 0u);
}

// Sections b (4 bytes, first input), a (2 bytes) and z (0 bytes, second
// input) on one page from 0 and one bank from 0x20: ".cinit" comes first,
// then a, a_i, b, b_i by name. The reservation counts z; the table does not.
TEST(InitTable, EntriesByNameNarrowOrWide) {
  struct Case {
    uint32_t processorCode;
    bool withData;
    uint64_t reserved;
    std::string bytes;
  };
  const std::vector<Case> cases{
      // 14 and 12 bits: one word per byte, so the reservation doubles and the images too.
      {kCore14Code, true, 40, std::string("\x02\x00" "\x14\x00\x20\x00\x02\x00" "\x16\x00\x22\x00\x04\x00", 14)},
      {kCore12Code, true, 40, std::string("\x02\x00" "\x14\x00\x20\x00\x02\x00" "\x16\x00\x22\x00\x04\x00", 14)},
      {kCore16Code, true, 20, std::string("\x02\x00" "\x0A\x00\x20\x00\x02\x00" "\x0B\x00\x22\x00\x04\x00", 14)},
      // Program memory above 0xFFFF: 32-bit values.
      {kCore16ECode, true, 38,
       std::string("\x02\x00" "\x26\x00\x00\x00\x20\x00\x00\x00\x02\x00\x00\x00"
                   "\x28\x00\x00\x00\x22\x00\x00\x00\x04\x00\x00\x00", 26)},
      {kCore14Code, false, 4, std::string("\x00\x00", 2)},
      {kCore16ECode, false, 2, std::string("\x00\x00", 2)},
  };
  for (const Case& c : cases) {
    Linker linker;
    linker.cCodePage = {codePage("page", 0x000, 0x3FF)};
    linker.cDataBanks = {dataBank("bank", 0x20, 0x7F)};
    CoffBuilder first = objectFor(c.processorCode);
    CoffBuilder second = objectFor(c.processorCode);
    first.addSection(sectionOfSize("code", STYP_TEXT, 2));
    if (c.withData) {
      first.addSection(sectionOfSize("b", STYP_DATA, 4));
      second.addSection(sectionOfSize("a", STYP_DATA, 2));
      second.addSection(sectionOfSize("z", STYP_DATA, 0));
    }
    addInput(linker, first, "first.o");
    addInput(linker, second, "second.o");
    ASSERT_TRUE(placeAndBuild(linker));
    EXPECT_EQ(linker.cScnMem.at(".cinit")->getAllocatedStart(".cinit"), 0u);
    EXPECT_EQ(linker.cScnMem.at(".cinit")->getAllocatedSize(".cinit"), c.reserved) << c.processorCode;
    EXPECT_EQ(tableBytes(linker), c.bytes) << c.processorCode;
  }
}

TEST(InitTable, ADirectiveChoosesItsPage) {
  struct Case {
    SectionDesc directive;
    std::string page; // empty: fails with message
    std::string message;
  };
  const std::vector<Case> cases{
      {SectionDesc(".cinit", "high", ""), "high", ""},
      {SectionDesc(".cinit", "high", "bank"), "",
       "section '.cinit' contains initialized rom data and can not have a 'RAM' memory attribute specified in the "
       "linker command file."},
      {SectionDesc(".cinit", "small", ""), "",
       "section '.cinit' has a memory 'small' which can not fit the section. Section '.cinit' length=0x00000008."},
  };
  for (const Case& c : cases) {
    Linker linker;
    linker.cCodePage = {codePage("low", 0x000, 0x0FF), codePage("small", 0x100, 0x102),
                        codePage("high", 0x200, 0x2FF)};
    linker.cDataBanks = {dataBank("bank", 0x20, 0x7F)};
    linker.indexDescription();
    CoffBuilder object = objectFor(kCore16Code);
    object.addSection(sectionOfSize("d", STYP_DATA, 1));
    addInput(linker, object, "d.o");
    std::string err;
    ASSERT_TRUE(linker.AddSectionDesc(c.directive, err)) << err;
    ASSERT_TRUE(mergeInputs(linker));
    EXPECT_TRUE(linker.isInitTableAssigned());
    EXPECT_EQ(linker.mapSections(err), c.message.empty());
    EXPECT_EQ(err, c.message);
    if (c.page.empty()) {
      EXPECT_EQ(linker.cScnMem.count(".cinit"), 0u);
      continue;
    }
    EXPECT_EQ(linker.cScnMem.at(".cinit")->getName(), c.page);
    EXPECT_EQ(linker.cCinitSym.n_value, 0x200u);
  }
}

} // namespace
