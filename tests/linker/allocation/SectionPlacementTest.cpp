// The order in which mapSections places the sections, each phase's rules, and
// the names an input may not use.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

uint32_t startOf(const Linker& linker, const std::string& name) {
  return linker.cScnMem.at(name)->getAllocatedStart(name);
}

std::set<std::string> placed(const Linker& linker) {
  std::set<std::string> names;
  for (const std::pair<const std::string, Memory*>& section : linker.cScnMem)
    names.insert(section.first);
  return names;
}

void addDirective(Linker& linker, const std::string& name, const std::string& rom, const std::string& ram) {
  std::string err;
  ASSERT_TRUE(linker.AddSectionDesc(SectionDesc(name, rom, ram), err)) << err;
}

// An absolute code section abs1, code sections zeta and beta, an idata
// section gamma and a udata section alpha, SECTION directives for gamma and
// then alpha, a STACK directive with RAM=, and the activation record "frame"
// of main, on a 14-bit core: one code page of 0x100 words, one data bank of
// 0x60 bytes.
struct WholeOrder {
  uint32_t abs1Start = 0xF0;
  uint32_t stackSize = 8;
  uint32_t gammaSize = 4;
  uint32_t alphaSize = 4;
  uint32_t betaSize = 6;
  uint32_t zetaSize = 6;
  uint32_t frameSize = 2;
  bool pageProtected = false;
};

bool buildWholeOrder(Linker& linker, const WholeOrder& order) {
  linker.cCodePage.push_back(Memory("page", 0x000, 0x0FF, rom, order.pageProtected, false, ""));
  linker.cDataBanks.push_back(dataBank("bank", 0x20, 0x7F));
  linker.indexDescription();
  CoffBuilder object = objectFor(kCore14Code);
  object.addSection(sectionOfSize("abs1", STYP_TEXT | STYP_ABSOLUTE, 0x20, order.abs1Start));
  object.addSection(sectionOfSize("zeta", STYP_TEXT, order.zetaSize));
  object.addSection(sectionOfSize("beta", STYP_TEXT, order.betaSize));
  object.addSection(sectionOfSize("gamma", STYP_DATA, order.gammaSize));
  object.addSection(sectionOfSize("alpha", STYP_BSS, order.alphaSize));
  const int frame = object.addSection(sectionOfSize("frame", STYP_ACTREC, order.frameSize));
  object.addSymbol({"main", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 0, 0, 0, static_cast<int16_t>(frame))}});
  addInput(linker, object, "whole.o");
  addDirective(linker, "gamma", "", "bank");
  addDirective(linker, "alpha", "", "bank");
  std::string err;
  EXPECT_TRUE(linker.AddStackDesc(StackDesc(order.stackSize, "bank"), err)) << err;
  if (!mergeInputs(linker))
    return false;
  linker.buildCallGraph();
  linker.buildInterferenceGraph();
  linker.buildScnActivationRecordMap();
  return true;
}

TEST(SectionPlacement, WholeOrderGivesEachSectionItsTurn) {
  Linker linker;
  ASSERT_TRUE(buildWholeOrder(linker, WholeOrder()));
  std::string err;
  ASSERT_TRUE(linker.mapSections(err)) << err;
  // One hole per memory: later placements lie higher.
  const std::map<std::string, uint32_t> expected{
      {"abs1", 0xF0}, {".cinit", 0x00}, {"beta", 0x08},  {"gamma_i", 0x0B},
      {"zeta", 0x0F}, {".stack", 0x20}, {"gamma", 0x28}, {"alpha", 0x2C}, {"frame", 0x30}};
  for (const std::pair<const std::string, uint32_t>& section : expected)
    EXPECT_EQ(startOf(linker, section.first), section.second) << section.first;
  EXPECT_EQ(placed(linker).size(), expected.size());
  EXPECT_EQ(linker.cScnType.at("gamma_i"), Coff::romdata);
  EXPECT_EQ(linker.cCinitSym.n_value, 0u);
}

// Each row makes one section fail: everything placed before it stays in its
// region, nothing after it is placed.
TEST(SectionPlacement, AFailureKeepsWhatWasPlacedBeforeIt) {
  const std::vector<std::string> order{"abs1", ".stack", "gamma", ".cinit", "beta", "gamma_i", "zeta", "frame"};
  struct Case {
    std::string failing;
    WholeOrder setup;
    std::string message;
  };
  std::vector<Case> cases(8);
  cases[0] = {"abs1", WholeOrder(), ""};
  cases[0].setup.abs1Start = 0x200;
  cases[0].message = "section 'abs1' can not fit the absolute section. Section 'abs1' start=0x00000200, "
                     "length=0x00000020";
  cases[1] = {".stack", WholeOrder(), "section '.stack' has a memory 'bank' which can not fit the section. "
                                      "Section '.stack' length=0x00000100."};
  cases[1].setup.stackSize = 0x100;
  cases[2] = {"gamma", WholeOrder(), "section 'gamma' has a memory 'bank' which can not fit the section. "
                                     "Section 'gamma' length=0x00000100."};
  cases[2].setup.gammaSize = 0x100;
  cases[3] = {".cinit", WholeOrder(), "section '.cinit' can not fit the section. Section '.cinit' length=0x00000010"};
  cases[3].setup.pageProtected = true; // absolute sections may still go there
  cases[4] = {"beta", WholeOrder(), "section 'beta' can not fit the section. Section 'beta' length=0x00001000"};
  cases[4].setup.betaSize = 0x1000;
  // 0xE8 words are free after abs1 and .cinit; beta leaves two, the image needs four.
  cases[5] = {"gamma_i", WholeOrder(), "section 'gamma_i' can not fit the section. Section 'gamma_i' length=0x00000008"};
  cases[5].setup.betaSize = 2 * 0xE6;
  cases[6] = {"zeta", WholeOrder(), "section 'zeta' can not fit the section. Section 'zeta' length=0x00001000"};
  cases[6].setup.zetaSize = 0x1000;
  cases[7] = {"frame", WholeOrder(), "section 'frame' can not fit the section. Section 'frame' length=0x00000100"};
  cases[7].setup.frameSize = 0x100;

  for (const Case& c : cases) {
    Linker linker;
    ASSERT_TRUE(buildWholeOrder(linker, c.setup));
    std::string err;
    EXPECT_FALSE(linker.mapSections(err)) << c.failing;
    EXPECT_EQ(err, c.message);
    std::set<std::string> before;
    // alpha comes right after gamma in data memory, in the same phase.
    for (size_t i = 0; order[i] != c.failing; ++i) {
      before.insert(order[i]);
      if (order[i] == "gamma")
        before.insert("alpha");
    }
    EXPECT_EQ(placed(linker), before) << c.failing;
  }
}

// ".cinit" named by a SECTION directive comes before the directives' sections,
// otherwise after them; so does a stack with RAM=.
TEST(SectionPlacement, StackAndTableWithARegionComeBeforeTheDirectives) {
  for (bool ownRegion : {true, false}) {
    Linker linker;
    addPageAndBank(linker);
    CoffBuilder object = objectFor(kCore16Code);
    object.addSection(sectionOfSize("code", STYP_TEXT, 4));
    object.addSection(sectionOfSize("data", STYP_BSS, 4));
    addInput(linker, object, "a.o");
    if (ownRegion)
      addDirective(linker, ".cinit", "page", "");
    addDirective(linker, "code", "page", "");
    addDirective(linker, "data", "", "bank");
    std::string err;
    ASSERT_TRUE(linker.AddStackDesc(StackDesc(8, ownRegion ? "bank" : ""), err));
    ASSERT_TRUE(mergeInputs(linker));
    ASSERT_TRUE(linker.mapSections(err)) << err;
    EXPECT_EQ(startOf(linker, ".cinit") < startOf(linker, "code"), ownRegion);
    EXPECT_EQ(startOf(linker, ".stack") < startOf(linker, "data"), ownRegion);
  }
}

TEST(SectionPlacement, DirectivesGoInTheirOrderAndTheRestByName) {
  Linker linker;
  addPageAndBank(linker);
  CoffBuilder first = objectFor(kCore16Code);
  first.addSection(sectionOfSize("m1", STYP_TEXT, 2));
  first.addSection(sectionOfSize("d_z", STYP_TEXT, 2));
  first.addSection(sectionOfSize("b", STYP_TEXT, 2));
  CoffBuilder second = objectFor(kCore16Code);
  second.addSection(sectionOfSize("m2", STYP_TEXT, 2));
  second.addSection(sectionOfSize("d", STYP_DATA, 2));
  second.addSection(sectionOfSize("d_a", STYP_TEXT, 2));
  second.addSection(sectionOfSize("a", STYP_TEXT, 0x40)); // larger, and in a later input
  addInput(linker, first, "first.o");
  addInput(linker, second, "second.o");
  addDirective(linker, "m2", "page", "");
  addDirective(linker, "nosuch", "page", ""); // names no section: ignored
  addDirective(linker, "m1", "page", "");
  ASSERT_TRUE(mergeInputs(linker));
  std::string err;
  ASSERT_TRUE(linker.mapSections(err)) << err;

  // The image d_i takes its own name's turn, between d_a and d_z.
  const std::vector<std::string> order{"m2", "m1", ".cinit", "a", "b", "d_a", "d_i", "d_z"};
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_LT(startOf(linker, order[i - 1]), startOf(linker, order[i])) << order[i];
  EXPECT_EQ(startOf(linker, "m2"), 0u);
}

TEST(SectionPlacement, AbsoluteSectionsTakeTheirAddress) {
  Linker linker;
  linker.cCodePage.push_back(Memory("low", 0x000, 0x0FF, rom, true, false, ""));
  linker.cCodePage.push_back(codePage("high", 0x100, 0x1FF));
  linker.cDataBanks.push_back(Memory("bank0", 0x20, 0x7F, ram, true, false, ""));
  linker.indexDescription();
  CoffBuilder object = objectFor(kCore14Code);
  object.addSection(sectionOfSize("vectors", STYP_TEXT | STYP_ABSOLUTE, 8, 0x004));
  object.addSection(sectionOfSize("table", STYP_ROMDATA | STYP_ABSOLUTE, 4, 0x180));
  object.addSection(sectionOfSize("flags", STYP_DATA | STYP_ABSOLUTE, 2, 0x30));
  addInput(linker, object, "abs.o");
  addDirective(linker, "table", "high", "");
  ASSERT_TRUE(mergeInputs(linker));
  std::string err;
  ASSERT_TRUE(linker.mapSections(err)) << err;
  // Protected regions take absolute sections, with a directive or without.
  EXPECT_EQ(linker.cScnMem.at("vectors")->getName(), "low");
  EXPECT_EQ(startOf(linker, "vectors"), 0x004u);
  EXPECT_EQ(linker.cScnMem.at("table")->getName(), "high");
  EXPECT_EQ(startOf(linker, "table"), 0x180u);
  EXPECT_EQ(startOf(linker, "flags"), 0x30u);
  // The image of absolute data is relocatable, and the protected page is no candidate.
  EXPECT_EQ(linker.cScnMem.at("flags_i")->getName(), "high");
}

TEST(SectionPlacement, SharedAndAccessDataGoToTheirKindOfBank) {
  Linker linker;
  std::string err;
  ASSERT_TRUE(linker.AddCodePage(codePage("page", 0x000, 0x0FF), err));
  ASSERT_TRUE(linker.AddDataBank(dataBank("bank", 0x20, 0x6F), err));
  ASSERT_TRUE(linker.AddShareBank(Memory("share", 0x70, 0x7F, ram, false, false, ""), err));
  ASSERT_TRUE(linker.AddShareBank(Memory("share", 0xF0, 0xFF, ram, false, false, ""), err));
  ASSERT_TRUE(linker.AddAccessBank(Memory("access", 0x00, 0x1F, ram, false, false, ""), err));
  CoffBuilder object = objectFor(kCore16ECode);
  object.addSection(sectionOfSize("plain", STYP_BSS, 4));
  object.addSection(sectionOfSize("shared", STYP_DATA | STYP_SHARED, 4));
  object.addSection(sectionOfSize("access", STYP_BSS | STYP_ACCESS, 4));
  object.addSection(sectionOfSize("named", STYP_BSS | STYP_SHARED, 0x0C));
  addInput(linker, object, "a.o");
  ASSERT_TRUE(linker.AddStackDesc(StackDesc(8, ""), err));
  addDirective(linker, "named", "", "share");
  ASSERT_TRUE(mergeInputs(linker));
  ASSERT_TRUE(linker.mapSections(err)) << err;
  EXPECT_EQ(linker.cScnMem.at("plain")->getName(), "bank");
  EXPECT_EQ(linker.cScnMem.at("shared")->getName(), "share");
  EXPECT_EQ(linker.cScnMem.at("access")->getName(), "access");
  // Without RAM= the stack goes to a DATABANK only.
  EXPECT_EQ(linker.cScnMem.at(".stack")->getName(), "bank");
  // Of two SHAREBANKs of one name, a directive names the first in
  // command-file order; best fit then takes what is left of it.
  EXPECT_EQ(startOf(linker, "named"), 0x70u);
  EXPECT_EQ(startOf(linker, "shared"), 0x7Cu);
}

TEST(SectionPlacement, InputsMayNotUseTheLinkersOwnSectionNames) {
  struct Case {
    std::string section;
    uint32_t flags;
    bool stack;
    bool fill;
    std::string message; // empty: placed
  };
  const std::string own = "' of file 'own.o' has a name that the linker gives to a section of its own.";
  const std::vector<Case> cases{
      {".cinit", STYP_TEXT, false, false, "section '.cinit" + own},
      {".stack", STYP_BSS, true, false, "section '.stack" + own},
      {".stack", STYP_BSS, false, false, ""},
      {"buf_i", STYP_ROMDATA, false, false, "section 'buf_i" + own},
      {"buf_I", STYP_ROMDATA, false, false, ""},
      // Fill sections are named, and a name taken refused, when the output is built.
      {".fill_12", STYP_TEXT, false, true, ""},
      {".fill_12", STYP_TEXT, false, false, ""},
      {".fill_012", STYP_TEXT, false, true, ""},
  };
  for (const Case& c : cases) {
    Linker linker;
    linker.cCodePage.push_back(codePage("page", 0x000, 0x0FF, c.fill ? "0x3FFF" : ""));
    linker.cDataBanks.push_back(dataBank("bank", 0x20, 0x7F));
    CoffBuilder object = objectFor(kCore14Code);
    object.addSection(sectionOfSize("buf", STYP_DATA, 2));
    object.addSection(sectionOfSize(c.section, c.flags, 2));
    addInput(linker, object, "own.o");
    std::string err;
    if (c.stack) {
      ASSERT_TRUE(linker.AddStackDesc(StackDesc(4, ""), err));
    }
    ASSERT_TRUE(mergeInputs(linker));
    EXPECT_EQ(linker.mapSections(err), c.message.empty()) << c.section;
    EXPECT_EQ(err, c.message);
    if (!c.message.empty()) {
      EXPECT_TRUE(linker.cScnMem.empty()) << "nothing is placed before the check";
    }
  }
}

} // namespace
