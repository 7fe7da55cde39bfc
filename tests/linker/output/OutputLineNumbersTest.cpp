/*
 * Checks how the line number entries of several inputs are merged by output section. An entry
 * refers to symbols by index, so both of its indexes must be moved by the place where its input's
 * symbols start in the output table. twoInputs prepares the link, buildOutputLineInfo merges, and
 * outputLines turns the result into comparable tuples.
 */
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "LinkerFixture.h"

namespace {

const uint32_t kCode = 0x20, kData = 0x40;

using Line = std::tuple<uint32_t, uint16_t, uint32_t, uint16_t, uint32_t>;  // srcndx lnno paddr flags fcnndx

std::vector<Line> outputLines(Linker& linker, const std::string& section) {
  std::vector<Line> lines;
  // The index operator creates an empty list for an unknown section, so checks that a section has
  // no list must use count instead.
  for (const coff_lineno& line : linker.cOutput.cLineInfo[section])
    lines.push_back(Line(uint32_t(line.l_srcndx), uint16_t(line.l_lnno), uint32_t(line.l_paddr),
                         uint16_t(line.l_flags), uint32_t(line.l_fcnndx)));
  return lines;
}

// Two inputs of one file name (an object and a library member of that name),
// the second one's symbols at output index 40.
void twoInputs(Linker& linker) {
  CoffBuilder first;
  CoffBuilder::Section text("text", kCode, "\x01\x02\x03\x04");
  text.lines = {{0, 5, 0x10, LINENO_HASFCN, 2}, {1, 6, 0x11, 0, 3}};
  first.addSection(text);
  first.addSection({"quiet", kCode, "\x05\x06"});
  CoffBuilder second;
  CoffBuilder::Section data("d", kData, "\x07");
  data.lines = {{0, 9, 0x30, 0, 0}};
  second.addSection(data);
  CoffBuilder::Section more("text", kCode, "\x08\x09\x0A\x0B");
  more.lines = {{0, 3, 0x20, LINENO_HASFCN, 5}, {0, 4, 0x21, 0, 0}};
  second.addSection(more);
  // With equal file names, only the position of an input can tell which base applies to its
  // entries.
  addInput(linker, first, "x.o");
  addInput(linker, second, "x.o");
  std::string err;
  ASSERT_TRUE(linker.buildSectionAttribs(err)) << err;
  // One base for each input, in input order, set by hand in place of the symbol table merge.
  linker.cSymTblOffset = {0, 40};
}

TEST(OutputLineNumbers, EachInputsEntriesMovedByItsOwnBaseInInputOrder) {
  Linker linker;
  twoInputs(linker);
  std::string err;
  ASSERT_TRUE(linker.buildOutputLineInfo(err));
  EXPECT_EQ(err, "");
  // With base 40, source index 0 becomes 40 and function index 5 becomes 45. The function index
  // moves even without LINENO_HASFCN, hence 40 in the last entry; line numbers and addresses stay
  // as they were.
  EXPECT_EQ(outputLines(linker, "text"), (std::vector<Line>{Line(0, 5, 0x10, LINENO_HASFCN, 2), Line(1, 6, 0x11, 0, 3),
                                                            Line(40, 3, 0x20, LINENO_HASFCN, 45),
                                                            Line(40, 4, 0x21, 0, 40)}));
  // Data sections lose their entries; a code section without any gets no list.
  EXPECT_EQ(linker.cOutput.cLineInfo.count("d"), 0u);
  EXPECT_EQ(linker.cOutput.cLineInfo.count("quiet"), 0u);
}

TEST(OutputLineNumbers, StripLeavesNone) {
  Linker linker;
  twoInputs(linker);
  linker.cStrip = true;
  std::string err;
  ASSERT_TRUE(linker.buildOutputLineInfo(err));
  EXPECT_TRUE(linker.cOutput.cLineInfo.empty());
}

} // namespace
