/*
 * Checks, character for character, the table that Memory::display() writes for one region. The
 * tests fill a Memory through its allocate calls, render it into a string and compare that with
 * rows put together from counted blanks, or pick the section names out of it to check their order.
 * A row is 75 characters unless a name is overlong: 32 for the region's name and bounds, 21 for
 * the section name, 11 each for address and size.
 */
#include "Memory.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

std::string display(const Memory& region, bool header) {
  std::ostringstream out;
  region.display(out, header);
  return out.str();
}

const std::string headings = "    Memory      Start        End              Section    Address Size(Bytes)\n";
const std::string dashLine = " ---------  ---------  ---------" + spaces(12) + "---------  ---------  ---------\n";

TEST(RegionTable, SectionsInAddressOrderUnderTheHeadings) {
  Memory page("page0", 0x000, 0x7FF, rom, false, false, "");
  page.setRangeWidths(14);
  ASSERT_TRUE(page.allocateAbsSection(".reset", 0x000, 2, false));
  // Two bytes fill one 14-bit location, so ".reset" ends before 0x0001 and "main" starts there.
  // Its 5 bytes round up to 3 locations, shown as 6 bytes, and the empty section lands at 0x0001 +
  // 3 = 0x0004.
  ASSERT_TRUE(page.allocateSection("main", 5, false, 1));
  ASSERT_TRUE(page.allocateSection("ZZ_empty", 0, false, 1));
  EXPECT_EQ(display(page, true),
            headings + dashLine +
                spaces(5) + "page0" + spaces(5) + "0x0000" + spaces(5) + "0x07ff" + spaces(15) + ".reset" +
                spaces(5) + "0x0000" + spaces(5) + "0x0002\n" +
                spaces(32) + spaces(17) + "main" + spaces(5) + "0x0001" + spaces(5) + "0x0006\n" +
                spaces(32) + spaces(13) + "ZZ_empty" + spaces(5) + "0x0004" + spaces(5) + "0x0000\n" +
                "\n");
}

TEST(RegionTable, BundleRowsLongNamesAndHighAddresses) {
  Memory bank("bank1", 0xFFF0, 0x1000F, ram, false, false, "");
  bank.setRangeWidths(8);
  ASSERT_TRUE(bank.allocateActRecs({{"c", 0}, {"a", 2}, {"b", 2}}, 6));
  // Addresses print their low 16 bits, so 0x10000 reads 0x0000, yet its row must stay behind those
  // at 0xfff0.
  ASSERT_TRUE(bank.allocateAbsSection("a_section_name_longer_than_twenty", 0x10000, 4, false));
  // Each member's row shows the start and total size of the whole bundle.
  const std::string bundleColumns = spaces(5) + "0xfff0" + spaces(5) + "0x0006\n";
  EXPECT_EQ(display(bank, false),
            spaces(5) + "bank1" + spaces(5) + "0xfff0" + spaces(5) + "0x000f" + spaces(20) + "a" + bundleColumns +
                spaces(32) + spaces(20) + "b" + bundleColumns +
                spaces(32) + spaces(20) + "c" + bundleColumns +
                spaces(33) + "a_section_name_longer_than_twenty" + spaces(5) + "0x0000" + spaces(5) + "0x0004\n" +
                "\n");
}

TEST(RegionTable, EmptyRegionIsOneLineOfBlanksAfterItsBounds) {
  Memory bank("empty", 0x20, 0x7F, ram, false, false, "");
  EXPECT_EQ(display(bank, false),
            spaces(5) + "empty" + spaces(5) + "0x0020" + spaces(5) + "0x007f" + spaces(1 + 20 + 1 + 10 + 1 + 10) +
                "\n\n");
  EXPECT_EQ(display(bank, true), headings + dashLine + display(bank, false));
}

TEST(RegionTable, ManySectionsAtOneAddressKeepNameOrder) {
  Memory bank("b", 0x20, 0x7F, ram, false, false, "");
  bank.setRangeWidths(8);
  for (char name = 'z'; name >= 'a'; --name)
    ASSERT_TRUE(bank.allocateSection(std::string(1, name), 0, false, 1));
  std::istringstream lines(display(bank, false));
  std::string line, names;
  // A one-letter name, right-aligned, sits at offset 32 + 20 = 52; the blank closing line is too
  // short and is skipped.
  while (std::getline(lines, line))
    if (line.size() > 53)
      names += line.substr(52, 1);
  EXPECT_EQ(names, "abcdefghijklmnopqrstuvwxyz");
}

} // namespace
