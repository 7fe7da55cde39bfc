/*
 * Checks the numbers that the executable's sections receive and the limits on what a COFF file can
 * count. The numbering tests feed lists of input sections through buildSectionAttribs and
 * buildOutputScnNum and compare the resulting names in order. The limit test fills the output
 * tables directly and calls verifyOutputCounts.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

const uint32_t kCode = 0x20, kData = 0x40, kBss = 0x80, kRom = 0x100, kActRec = 0x10000, kAbs = 0x1000;

struct Scn {
  std::string name;
  uint32_t flags;
};

// Inputs with the given sections, numbered as the link numbers the executable's sections.
std::vector<std::string> numbered(const std::vector<std::vector<Scn>>& inputs, bool stack) {
  Linker linker;
  int k = 0;
  for (const std::vector<Scn>& sections : inputs) {
    CoffBuilder object;
    // Uninitialised sections carry a size of 2 without any bytes; all others get two bytes.
    for (const Scn& scn : sections)
      object.addSection({scn.name, scn.flags, std::string(scn.flags == kBss ? 0 : 2, '\x01'), 2});
    addInput(linker, object, "in" + std::to_string(++k) + ".o");
  }
  // Decides whether .stack is numbered, so it is set before the sections are collected.
  linker.cStackDescSet = stack;
  std::string err;
  EXPECT_TRUE(linker.buildSectionAttribs(err)) << err;
  EXPECT_TRUE(linker.buildOutputScnNum(err));
  EXPECT_EQ(err, "");
  std::vector<std::string> names;
  int expected = 0;
  // The map is ordered by number, so walking it yields the names in section order and exposes a
  // gap.
  for (const auto& section : linker.cOutput.cScnNum) {
    EXPECT_EQ(section.first, ++expected) << "numbers run from 1 without gaps";
    names.push_back(section.second);
  }
  return names;
}

TEST(OutputSections, NumberedByFirstSightingWithImagesBehindTheirData) {
  struct Case {
    const char* what;
    std::vector<std::vector<Scn>> inputs;
    bool stack;
    std::vector<std::string> expected;
  };
  // In the first case D is met in the first input and D_i follows at once; the second D adds
  // nothing, so Q comes next. The link's own .cinit and .stack close the list unless an input has
  // already brought in that name.
  const std::vector<Case> cases = {
      {"two inputs, shared data section",
       {{{"P", kCode}, {"D", kData}, {"U", kBss}}, {{"D", kData}, {"Q", kCode}}},
       true,
       {"P", "D", "D_i", "U", "Q", ".cinit", ".stack"}},
      {"the same without a stack", {{{"P", kCode}, {"D", kData}, {"U", kBss}}, {{"D", kData}, {"Q", kCode}}}, false,
       {"P", "D", "D_i", "U", "Q", ".cinit"}},
      {"no sections", {{}}, false, {".cinit"}},
      {"no sections, a stack", {{}}, true, {".cinit", ".stack"}},
      {"a data section first met in the third input",
       {{{"a", kCode}}, {{"b", kRom}, {"a", kCode}}, {{"c", kActRec}, {"d", kData}, {"e", kAbs | kCode}}},
       false,
       {"a", "b", "c", "d", "d_i", "e", ".cinit"}},
      {"an input section named .stack without a directive", {{{".stack", kBss}}}, false, {".stack", ".cinit"}},
      {"a name from two sources keeps its first number",
       {{{"d_i", kRom}, {".cinit", kRom}}, {{"d", kData}, {".stack", kBss}}},
       true,
       {"d_i", ".cinit", "d", ".stack"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numbered(c.inputs, c.stack), c.expected) << c.what;
}

TEST(OutputSections, CountsBeyondSixteenBitsEndTheLinkWithTheirCount) {
  Linker linker;
  std::string err;
  // Exactly 65535 sections and as many line numbers must still pass, being the most that 16 bits
  // hold.
  for (int number = 1; number <= 0xFFFF; ++number)
    linker.cOutput.cScnNum[number] = "s" + std::to_string(number);
  linker.cOutput.cLineInfo["code"].resize(0xFFFF);
  EXPECT_TRUE(linker.verifyOutputCounts(err)) << err;

  linker.cOutput.cLineInfo["code"].resize(0x10000);
  EXPECT_FALSE(linker.verifyOutputCounts(err));
  EXPECT_EQ(err, "section 'code' would have 65536 line numbers, more than the 65535 that a COFF file can hold.");

  // Each table is emptied before the next is overfilled, so that the message can only come from
  // the count under test.
  linker.cOutput.cLineInfo.clear();
  linker.cOutput.cRelocs["code"].resize(70000);
  EXPECT_FALSE(linker.verifyOutputCounts(err));
  EXPECT_EQ(err, "section 'code' would have 70000 relocations, more than the 65535 that a COFF file can hold.");

  linker.cOutput.cRelocs.clear();
  // The sections from the loop above are still there, so one more number makes 65536.
  linker.cOutput.cScnNum[0x10000] = "one too many";
  EXPECT_FALSE(linker.verifyOutputCounts(err));
  EXPECT_EQ(err, "the executable would have 65536 sections, more than the 65535 that a COFF file can hold.");
}

} // namespace
