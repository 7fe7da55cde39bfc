/*
 * Checks that section and stack records compare by a single key, name or size, and ignore the
 * memories they refer to, so two records for different memories can be equal.
 */
#include <gtest/gtest.h>
#include <sstream>

#include "SectionDesc.h"
#include "StackDesc.h"

namespace {

TEST(DirectiveRecords, SectionDescComparesNamesOnly) {
  EXPECT_TRUE(SectionDesc(".text", "p0", "") == SectionDesc(".text", "", "b1"));
  EXPECT_FALSE(SectionDesc(".text", "p0", "") == SectionDesc(".TEXT", "p0", ""));
  EXPECT_TRUE(SectionDesc("a", "", "") < SectionDesc("ab", "", ""));
  // Names are ordered as text; the memories 'z' and 'a', which are in the opposite order, do not
  // change that.
  EXPECT_TRUE(SectionDesc("ab", "z", "") < SectionDesc("b", "a", ""));
  EXPECT_FALSE(SectionDesc("b", "", "") < SectionDesc("b", "", "x"));
  SectionDesc section(".idata", "page1", "gpr0");
  EXPECT_EQ(section.getName(), ".idata");
  EXPECT_EQ(section.getLoadMemory(), "page1");
  EXPECT_EQ(section.getRunMemory(), "gpr0");
}

TEST(DirectiveRecords, StackDescComparesSizesOnly) {
  // 0x80000000 would be negative as a signed 32-bit number, so this shows that sizes compare as
  // unsigned.
  EXPECT_TRUE(StackDesc(1, "") < StackDesc(0x80000000u, ""));
  EXPECT_TRUE(StackDesc(16, "a") == StackDesc(16, "b"));
  EXPECT_FALSE(StackDesc(16, "a") == StackDesc(17, "a"));
  EXPECT_EQ(StackDesc().getSize(), 0u);
  EXPECT_EQ(StackDesc(0x20, "gpr1").getRunMemory(), "gpr1");
}

TEST(DirectiveRecords, DebugLines) {
  std::ostringstream out;
  StackDesc(32, "").print(out);
  SectionDesc(".text", "", "gpr0").print(out);
  EXPECT_EQ(out.str(), "StackDesc:  cSize=0x00000020, cRunMemory=\n"
                       "SectionDesc:  cName=.text, cLoadMemory=, cRunMemory=gpr0\n");
}

} // namespace
