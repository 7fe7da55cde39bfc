/*
 * Checks that hasName finds an element by name in lists of Memory and of SectionDesc. It returns
 * whether there is a match and sets the caller's iterator to that element or to the list's end.
 * One test compares it with a table of expected positions, the other changes an element through
 * the iterator.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "LinkerFixture.h"
#include "NameLookup.h"

namespace {

TEST(NameLookup, FindsTheFirstElementOfExactlyThatName) {
  std::list<Memory> banks{Memory("shared", 0x70, 0x7F, ram, false, false, ""), dataBank("bank0", 0x20, 0x2F),
                          Memory("shared", 0xF0, 0xFF, ram, false, false, ""), dataBank("", 0x30, 0x3F)};
  std::list<SectionDesc> sections{SectionDesc(".text", "page", ""), SectionDesc(".data", "", "bank0")};
  struct Case {
    std::string name;
    int memoryIndex; // -1: not found
    int sectionIndex;
  };
  // "shared" is in the list twice, at 0 and 2, and must give 0. The empty name is compared like
  // any other and finds the unnamed bank at 3.
  const std::vector<Case> cases{
      {"shared", 0, -1}, {"bank0", 1, -1}, {"Bank0", -1, -1}, {"bank", -1, -1}, {"bank00", -1, -1},
      {"", 3, -1},       {".data", -1, 1}, {".DATA", -1, -1},
  };
  for (const Case& c : cases) {
    std::list<Memory>::iterator memory;
    EXPECT_EQ(hasName(banks, memory, c.name), c.memoryIndex >= 0) << c.name;
    EXPECT_EQ(memory, c.memoryIndex >= 0 ? std::next(banks.begin(), c.memoryIndex) : banks.end()) << c.name;
    std::list<SectionDesc>::iterator section;
    EXPECT_EQ(hasName(sections, section, c.name), c.sectionIndex >= 0) << c.name;
    EXPECT_EQ(section, c.sectionIndex >= 0 ? std::next(sections.begin(), c.sectionIndex) : sections.end());
  }
  std::list<Memory> none;
  // Starts inside another list, so a failed lookup that left the iterator alone would be noticed.
  std::list<Memory>::iterator memory = banks.begin();
  EXPECT_FALSE(hasName(none, memory, ""));
  EXPECT_EQ(memory, none.end());
}

TEST(NameLookup, TheElementFoundIsTheOneInTheList) {
  std::list<Memory> banks{dataBank("bank0", 0x20, 0x2F)};
  std::list<Memory>::iterator bank;
  ASSERT_TRUE(hasName(banks, bank, "bank0"));
  bank->setRangeWidths(8);
  ASSERT_TRUE(bank->allocateSection("s", 4, false, 1));
  std::list<Memory>::iterator again;
  ASSERT_TRUE(hasName(banks, again, "bank0"));
  EXPECT_EQ(&*again, &banks.front());
  EXPECT_TRUE(banks.front().isAllocated("s"));
}

} // namespace
