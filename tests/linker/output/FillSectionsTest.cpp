#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Error.h"
#include "LinkerFixture.h"

namespace {

std::string contents(Linker& linker, const std::string& name) {
  const Data& data = linker.cOutput.cRawData.at(name);
  return std::string(reinterpret_cast<const char*>(data.bytes()), data.size());
}

// A link of the given core whose command files declared the given CODEPAGE regions.
void setUp(Linker& linker, uint32_t processor, const std::vector<Memory>& pages) {
  CoffBuilder input;
  input.optionalHeader.procType = processor;
  addInput(linker, input, "in.o");
  for (const Memory& page : pages)
    linker.cCodePage.push_back(page);
  std::string err;
  ASSERT_TRUE(linker.verifyProcessor(err)) << err;
}

TEST(FillSections, PatternRepeatsOverTheHoleAsLittleEndianWords) {
  struct Case {
    uint32_t processor;
    const char* fill;  // as the command-file reader stores it
    uint32_t locations;
    std::string bytes;
    bool warning;
  };
  const std::vector<Case> cases = {
      {kCore14Code, "0x3FFF", 3, "\xFF\x3F\xFF\x3F\xFF\x3F", false},
      {kCore14Code, "0x00FF", 2, std::string("\xFF\x00\xFF\x00", 4), false},
      {kCore14Code, "0x12345678", 3, "\x34\x12\x78\x56\x34\x12", true},
      {kCore16ECode, "0x1234", 3, "\x34\x12\x34", true},
      {kCore16ECode, "0x12345678", 4, "\x34\x12\x78\x56", false},
      {kCore16ECode, "0x12345678", 3, "\x34\x12\x78", true},
      {kCore14Code, "4660", 2, "\x34\x12\x34\x12", false},
      {kCore14Code, "70000", 2, "\x70\x11\x70\x11", false},
      {kCore14Code, "0x", 2, std::string(4, '\0'), false},
      {kCore16ECode, "4660", 3, "\x34\x12\x34", true},
      {kCore16ECode, "-1", 2, "\xFF\xFF", false},
      // Groups are read up to their first character that is no hex digit.
      {kCore14Code, "0x12G4", 1, std::string("\x12\x00", 2), false},
      {kCore16ECode, "0x12G4", 1, std::string("\x00", 1), true},
  };
  for (const Case& c : cases) {
    Linker linker;
    setUp(linker, c.processor, {});
    int warnings = Error::warnings();
    linker.buildOutputHole("page", 0x100, 0x100 + c.locations - 1, c.fill);
    EXPECT_EQ(contents(linker, ".fill_1"), c.bytes) << c.fill << " over " << c.locations;
    EXPECT_EQ(Error::warnings() - warnings, c.warning ? 1 : 0) << c.fill << " over " << c.locations;
  }
}

TEST(FillSections, UnevenPatternWarnsInVerboseMode) {
  Linker linker;
  setUp(linker, kCore14Code, {});
  Error::verbose(true);
  testing::internal::CaptureStdout();
  linker.buildOutputHole("page0", 0, 2, "0x12345678");
  std::string printed = testing::internal::GetCapturedStdout();
  Error::verbose(false);
  EXPECT_EQ(printed, "Warning - Fill pattern for memory 'page0' doesn't divide evenly into\n"
                     "          unused program locations.  Last value was truncated.\n");
}

// The k-th fill section of the link is ".fill_k", numbered after the sections
// that are there; names of nine characters and more go to the string table.
TEST(FillSections, NamesNumbersAndHeaders) {
  struct Case {
    int madeBefore;
    std::string nameField;
    std::map<int, std::string> strings;
  };
  const std::vector<Case> cases = {
      {0, std::string(".fill_1\0", 8), {{4, "x"}}},
      {8, std::string(".fill_9\0", 8), {{4, "x"}}},
      {9, ".fill_10", {{4, "x"}}},
      {99, std::string("\0\0\0\0\x06\0\0\0", 8), {{4, "x"}, {6, ".fill_100"}}},
  };
  for (const Case& c : cases) {
    Linker linker;
    setUp(linker, kCore14Code, {});
    linker.cOutput.cStrTbl = {{4, "x"}};
    linker.cOutput.cScnNum = {{1, "code"}, {2, ".cinit"}};
    linker.cFillScnCount = c.madeBefore;
    linker.buildOutputHole("page", 0x123, 0x124, "0x3FFF");
    std::string name = ".fill_" + std::to_string(c.madeBefore + 1);
    EXPECT_EQ(linker.cOutput.cScnNum.at(3), name);
    EXPECT_EQ(linker.cFillScnCount, c.madeBefore + 1);
    EXPECT_EQ(linker.cOutput.cStrTbl, c.strings) << name;
    const scnhdr& hdr = linker.cOutput.cScnHdr.at(name);
    EXPECT_EQ(std::string(hdr._s_name, 8), c.nameField) << name;
    EXPECT_EQ(uint32_t(hdr.s_paddr), 0x123u);
    EXPECT_EQ(uint32_t(hdr.s_vaddr) + hdr.s_size + hdr.s_scnptr + hdr.s_relptr + hdr.s_lnnoptr + hdr.s_nreloc +
                  hdr.s_nlnno,
              0u);
    EXPECT_EQ(uint32_t(hdr.s_flags), 0x20u);
  }
}

// Regions in command-file order, holes in each region's list order: holes
// before, between and after the sections of a page, a page with nothing
// placed, a protected page; pages without FILL or without a free location
// make none and do not move the count.
TEST(FillSections, EveryFreeHoleOfEveryPageWithFill) {
  Linker linker;
  setUp(linker, kCore14Code,
        {codePage("nofill", 0x000, 0x0FF), codePage("page0", 0x100, 0x1FF, "0x3FFF"),
         codePage("full", 0x200, 0x201, "0x0000"), codePage("empty", 0x300, 0x303, "0x0001"),
         Memory("kept", 0x400, 0x401, rom, true, true, "0x0002")});
  placeSection(linker, regionNamed(linker, "nofill"), "boot", 0x010, 2);
  placeSection(linker, regionNamed(linker, "page0"), "code", 0x110, 0x20);  // 0x110..0x11F
  placeSection(linker, regionNamed(linker, "page0"), "table", 0x1F0, 2);
  placeSection(linker, regionNamed(linker, "full"), "word", 0x200, 4);
  linker.cOutput.cScnNum = {{1, "boot"}, {2, "code"}, {3, "table"}, {4, "word"}, {5, ".cinit"}};

  std::string err;
  ASSERT_TRUE(linker.buildOutputHoles(err)) << err;
  struct Fill {
    int number;
    const char* name;
    uint32_t start;
    uint32_t bytes;
  };
  // page0's holes: the one before "code" is shorter than the one after it, so
  // the placement of "table" took the later one and appended its leftovers.
  const std::vector<Fill> fills = {
      {6, ".fill_1", 0x100, 2 * 0x10},
      {7, ".fill_2", 0x120, 2 * 0xD0},
      {8, ".fill_3", 0x1F1, 2 * 0x0F},
      {9, ".fill_4", 0x300, 2 * 4},
      {10, ".fill_5", 0x400, 2 * 2},
  };
  EXPECT_EQ(linker.cOutput.cScnNum.size(), 10u);
  for (const Fill& fill : fills) {
    EXPECT_EQ(linker.cOutput.cScnNum.at(fill.number), fill.name);
    EXPECT_EQ(uint32_t(linker.cOutput.cScnHdr.at(fill.name).s_paddr), fill.start) << fill.name;
    EXPECT_EQ(linker.cOutput.cRawData.at(fill.name).size(), fill.bytes) << fill.name;
  }
  EXPECT_EQ(contents(linker, ".fill_5"), std::string("\x02\x00\x02\x00", 4));
}

// Found before any fill section is made: the executable is left as it was.
TEST(FillSections, LinksThatCannotHaveTheirFillSectionsFailFirst) {
  struct Case {
    Memory page;
    const char* section;
    std::string message;
  };
  const std::vector<Case> cases = {
      {codePage("page0", 0x000, 0x00F, "0x3FFF"), ".fill_1",
       "the fill section of memory 'page0' at 0x00000000 would be named '.fill_1', the name of a section of the "
       "link."},
      {codePage("huge", 0x000, 0xFFFFFFFE, "0x3FFF"), "code",
       "the fill sections of memory 'huge' are larger than an executable can hold."},
  };
  for (const Case& c : cases) {
    Linker linker;
    setUp(linker, kCore14Code, {c.page});
    linker.cOutput.cScnNum = {{1, c.section}, {2, ".cinit"}};
    std::string err;
    EXPECT_FALSE(linker.buildOutputHoles(err));
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(linker.cOutput.cScnNum.size(), 2u);
    EXPECT_EQ(linker.cFillScnCount, 0);
    EXPECT_TRUE(linker.cOutput.cRawData.empty());
  }
}

// Whole links: an input section named like a fill section is refused only
// when this link makes a fill section of that name; a region whose end was
// mistyped fails at once, before any fill data is made.
TEST(FillSections, WholeLinks) {
  const std::string page = "CODEPAGE NAME=page0 START=0 END=0x7FF FILL=0x3FFF\n"
                           "DATABANK NAME=gpr0 START=0x20 END=0x6F\n";
  const struct {
    const char* what;
    uint32_t processor;
    const char* section;
    std::string commands;
    std::string message; // empty: linked
  } cases[] = {
      {"an input section .fill_99 beside the link's .fill_1", kCore14Code, ".fill_99", page, ""},
      {"an input section .fill_1", kCore14Code, ".fill_1", page,
       "the fill section of memory 'page0' at 0x00000004 would be named '.fill_1', the name of a section of the "
       "link."},
      {"a region of 2^32 - 1 bytes to fill", kCore16ECode, ".code",
       "CODEPAGE NAME=z START=0 END=0xFFFFFFFE FILL=0x1234\nDATABANK NAME=gpr0 START=0x60 END=0xFF\n",
       "Coff file 'x.cof' is larger than a file can hold."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkDirectory dir;
    CoffBuilder object = objectFor(c.processor);
    object.addSection({c.section, STYP_TEXT, programWords({0x0000, 0x0000})});
    dir.writeObject("a.o", object);
    dir.write("link.lkr", c.commands);
    RunResult result = dir.link({"a.o", "link.lkr", "/o", "x.cof"});
    if (c.message.empty()) {
      EXPECT_EQ(result.status, 0) << result.output;
      std::unique_ptr<Coff> executable = dir.readExecutable("x.cof");
      ASSERT_NE(executable, nullptr);
      EXPECT_EQ(sectionBytes(*executable, c.section), programWords({0x0000, 0x0000}));
      EXPECT_EQ(uint32_t(executable->cScnHdr.at(".fill_1").s_paddr), 4u); // behind .cinit and the section
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Error - " + c.message + "\nErrors    : 1\n"), std::string::npos) << result.output;
    EXPECT_FALSE(dir.exists("x.cof"));
  }
}

} // namespace
