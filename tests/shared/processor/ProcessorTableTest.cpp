/*
 * Checks the processor table for the types 1 to 176: codes and names in both directions,
 * instruction sets, memory sizes, address limits and general-purpose registers. Expected values
 * are written out as literals or derived from a simple rule, and most tests sweep the full range,
 * so changing one table entry usually breaks several of them. The tests share no state and can run
 * in any order.
 */
#include "ProcessorTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& ch : text)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

TEST(ProcessorTable, CodesAndNamesOfAllTypes) {
  // Duplicates collapse in these sets, so a final size of 176 proves that all entries differ.
  // Names go in upper-cased, because two names differing only in case would be ambiguous to a
  // lookup that ignores case.
  std::set<std::string> names;
  std::set<PcdProcType> codes;
  // Indexed by the numeric value of InstSet, so the order must follow the enum; slot 0 belongs to
  // no set. Type 21 is in set 3 and becomes "K12-021".
  const char* const tags[] = {"", "K14-", "K16-", "K12-", "K16E-"};
  for (ProcType t = 1; t <= 176; ++t) {
    const PcdProcType code = getPcdProcType(t);
    // A code is the type number plus 0x0100: type 176 is 0xb0, giving 0x01b0.
    EXPECT_EQ(code, 0x0100 + t);
    EXPECT_TRUE(isPcdProcTypeSupported(code));
    EXPECT_EQ(convertPcdProcType(code), t);
    codes.insert(code);

    const std::string name = getPcdProcName(t);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%s%03d", tags[getInstSet(t)], t);
    EXPECT_EQ(name, expected);
    EXPECT_LE(name.size(), 8u);
    names.insert(upper(name));
    // The spelling with a small k, such as "k14-001", shows that the lookup ignores case. The
    // result is reset to -1 for each spelling, so a value left from the previous one cannot pass.
    for (const std::string& spelling : {name, upper(name), std::string(name).replace(0, 1, "k")}) {
      ProcType found = -1;
      EXPECT_TRUE(convertPcdProcName(spelling.c_str(), &found)) << spelling;
      EXPECT_EQ(found, t);
    }
  }
  EXPECT_EQ(names.size(), 176u);
  EXPECT_EQ(codes.size(), 176u);

  EXPECT_EQ(getPcdProcType(21), 0x0115);
  EXPECT_EQ(convertPcdProcType(0x0115), 21);
  EXPECT_EQ(getPcdProcType(1), 0x0101);
  EXPECT_EQ(getPcdProcType(176), 0x01b0);
  EXPECT_STREQ(getPcdProcName(1), "K14-001");
  EXPECT_STREQ(getPcdProcName(2), "K12-002");
  EXPECT_STREQ(getPcdProcName(138), "K16-138");
  EXPECT_STREQ(getPcdProcName(149), "K16E-149");
  // A proc_type read from a file is tested by its low 16 bits.
  const uint32_t procType = 0xABCD0115;
  EXPECT_TRUE(isPcdProcTypeSupported(static_cast<PcdProcType>(procType)));
  EXPECT_EQ(convertPcdProcType(static_cast<PcdProcType>(procType)), 21);
}

TEST(ProcessorTable, UnknownCodesAndNames) {
  // 0x0100 and 0x01b1 lie directly below and above the supported codes 0x0101 to 0x01b0, and
  // 0x0001 is a bare type number without the 0x0100.
  for (PcdProcType code : {0x0000, 0x0100, 0x01b1, 0xffff, 0x0001})
    EXPECT_FALSE(isPcdProcTypeSupported(code)) << code;
  // The counter is wider than 16 bits because a 16-bit one would wrap after 0xffff and the loop
  // would never end. A total of 176 leaves no room for a supported code beyond those of the types.
  int supported = 0;
  for (uint32_t code = 0; code <= 0xffff; ++code)
    supported += isPcdProcTypeSupported(static_cast<PcdProcType>(code));
  EXPECT_EQ(supported, 176);
  // Near misses: too few or too many digits, the wrong tag for the number (type 2 is "K12-002"), a
  // trailing blank, an unknown tag, no number. The preset 99 shows that a failed lookup leaves the
  // output untouched.
  for (const char* name : {"", "K14-1", "K14-0001", "K14-002", "K14-001 ", "K17-001", "K14"}) {
    ProcType type = 99;
    EXPECT_FALSE(convertPcdProcName(name, &type)) << name;
    EXPECT_EQ(type, 99);
  }
}

TEST(ProcessorTable, TypesPerInstructionSet) {
  // Indexed by InstSet value. The four expected counts add up to 176, so slot 0 must stay empty.
  int count[5] = {};
  for (ProcType t = 1; t <= 176; ++t)
    ++count[getInstSet(t)];
  EXPECT_EQ(count[Core14], 103);
  EXPECT_EQ(count[Core16], 11);
  EXPECT_EQ(count[Core12], 36);
  EXPECT_EQ(count[Core16E], 26);
  // These 36 types are scattered over the numbering and have to be listed. Core16 and Core16E are
  // the unbroken ranges 138-148 and 149-174, and Core14 is whatever remains.
  const std::set<ProcType> core12 = {2,  3,  4,  5,  6,  7,  10, 11, 14, 20, 21, 22, 23, 24, 25, 26, 29, 30,
                                     31, 32, 33, 34, 35, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 137, 175, 176};
  for (ProcType t = 1; t <= 176; ++t) {
    InstSet expected = Core14;
    if (core12.count(t) != 0)
      expected = Core12;
    else if (t >= 138 && t <= 148)
      expected = Core16;
    else if (t >= 149 && t <= 174)
      expected = Core16E;
    EXPECT_EQ(getInstSet(t), expected) << t;
  }
}

// Expected sizes for one type. The location counts are what the type really has, which can be less
// than its pages or banks could hold: type 21 has 0x180 program locations on a page of 0x200.
struct Geometry {
  ProcType type;
  uint16_t pages;
  uint32_t programLocations;
  uint16_t banks;
  uint32_t dataLocations;
};

TEST(ProcessorTable, MemoryOfSingleTypes) {
  // Includes the irregular types: 20 has a partly filled last bank, and 153 and 155 have no
  // program memory and therefore zero pages.
  const Geometry cases[] = {
      {1, 1, 0x800, 1, 0x80},       {2, 2, 0x400, 4, 0x80},      {20, 2, 0x400, 3, 0x50},
      {21, 1, 0x180, 1, 0x20},      {82, 1, 0x400, 2, 0x100},    {54, 4, 0x2000, 4, 0x200},
      {70, 3, 0x1800, 4, 0x200},    {142, 1, 0x2000, 8, 0x800},  {143, 2, 0x4000, 8, 0x800},
      {153, 0, 0, 6, 0x600},        {155, 0, 0, 6, 0x600},       {157, 1, 0x1000, 1, 0x100},
      {161, 1, 0x4000, 3, 0x300},   {171, 1, 0x10000, 15, 0xf00}, {172, 1, 0x20000, 15, 0xf00},
      {173, 1, 0x10000, 15, 0xf00}, {174, 1, 0x20000, 15, 0xf00}, {176, 2, 0x400, 2, 0x40},
  };
  for (const Geometry& g : cases) {
    EXPECT_EQ(getNumberOfPages(g.type), g.pages) << g.type;
    EXPECT_EQ(getProgramLocations(g.type), g.programLocations) << g.type;
    EXPECT_EQ(getNumberOfBanks(g.type), g.banks) << g.type;
    EXPECT_EQ(getDataLocations(g.type), g.dataLocations) << g.type;
  }
  EXPECT_EQ(getInstSet(1), Core14);
}

// Every type in exactly one group of types that share their memory sizes.
TEST(ProcessorTable, EveryTypeInItsGroup) {
  const struct {
    InstSet set;
    const char* types;  // numbers and ranges a-b, separated by ", "
    uint16_t pages;
    uint32_t programLocations;
    uint16_t banks;
    uint32_t dataLocations;
  } groups[] = {
      {Core14, "1", 1, 0x800, 1, 0x80},
      {Core14, "8, 12, 15, 16, 36, 40, 41, 57, 59, 60, 88", 1, 0x400, 2, 0x100},
      {Core14, "9, 13, 18, 19, 28, 37, 42-45, 48, 50, 61, 62, 64, 65, 89, 100, 103, 105", 1, 0x800, 2, 0x100},
      {Core14, "17, 46, 47, 49, 51-53, 55, 66-69, 71, 72, 102, 104", 2, 0x1000, 2, 0x100},
      {Core14, "27, 38, 39, 58, 87, 101", 1, 0x200, 2, 0x100},
      {Core14, "54, 56, 73, 75, 86, 117, 118, 132-135", 4, 0x2000, 4, 0x200},
      {Core14, "63, 76, 81, 110, 111, 114, 120, 125-127", 1, 0x800, 4, 0x200},
      {Core14, "70, 74", 3, 0x1800, 4, 0x200},
      {Core14, "77-79, 83-85, 115, 116, 124, 128-131, 136", 2, 0x1000, 4, 0x200},
      {Core14, "80, 108, 109, 112, 113, 119", 1, 0x400, 4, 0x200},
      {Core14, "82, 107, 122, 123", 1, 0x400, 2, 0x100},
      {Core14, "106, 121", 1, 0x200, 2, 0x100},
      {Core16, "138, 139, 147", 1, 0x800, 4, 0x400},
      {Core16, "140, 148", 1, 0x1000, 4, 0x400},
      {Core16, "141", 1, 0x2000, 4, 0x400},
      {Core16, "142", 1, 0x2000, 8, 0x800},
      {Core16, "143-146", 2, 0x4000, 8, 0x800},
      {Core12, "2, 3", 2, 0x400, 4, 0x80},
      {Core12, "4, 5, 10", 1, 0x200, 1, 0x20},
      {Core12, "6, 7, 11, 14, 175, 176", 2, 0x400, 2, 0x40},
      {Core12, "20", 2, 0x400, 3, 0x50},
      {Core12, "21", 1, 0x180, 1, 0x20},
      {Core12, "22-26, 29, 90-93, 137", 1, 0x200, 1, 0x20},
      {Core12, "30, 31, 94", 2, 0x400, 1, 0x20},
      {Core12, "32, 33, 95-97", 4, 0x800, 4, 0x80},
      {Core12, "34, 35, 98, 99", 4, 0x800, 4, 0x80},
      {Core16E, "149, 151, 162, 168", 1, 0x4000, 2, 0x200},
      {Core16E, "150, 152, 154, 156, 163, 164, 169, 170", 1, 0x8000, 6, 0x600},
      {Core16E, "153, 155", 0, 0, 6, 0x600},
      {Core16E, "157", 1, 0x1000, 1, 0x100},
      {Core16E, "158", 1, 0x2000, 1, 0x100},
      {Core16E, "159, 165", 1, 0x1000, 2, 0x200},
      {Core16E, "160, 166", 1, 0x2000, 2, 0x200},
      {Core16E, "161, 167", 1, 0x4000, 3, 0x300},
      {Core16E, "171, 173", 1, 0x10000, 15, 0xf00},
      {Core16E, "172, 174", 1, 0x20000, 15, 0xf00},
  };
  std::set<ProcType> seen;
  for (const auto& g : groups) {
    std::istringstream list(g.types);
    std::string item;
    while (std::getline(list, item, ',')) {
      // Splitting at commas leaves a leading blank, which stoi skips. " 42-45" gives first 42 and
      // last 45; without a dash, substr takes the whole item and last equals first.
      const size_t dash = item.find('-');
      const ProcType first = std::stoi(item.substr(0, dash));
      const ProcType last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
      for (ProcType t = first; t <= last; ++t) {
        // The insert fails for a type listed twice. Together with the size, smallest and largest
        // value checked at the end, this proves that the groups cover 1 to 176 without a gap.
        EXPECT_TRUE(seen.insert(t).second) << t;
        EXPECT_EQ(getInstSet(t), g.set) << t;
        EXPECT_EQ(getNumberOfPages(t), g.pages) << t;
        EXPECT_EQ(getProgramLocations(t), g.programLocations) << t;
        EXPECT_EQ(getNumberOfBanks(t), g.banks) << t;
        EXPECT_EQ(getDataLocations(t), g.dataLocations) << t;
      }
    }
  }
  EXPECT_EQ(seen.size(), 176u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 176);
}

TEST(ProcessorTable, InstructionSetValues) {
  // The maximum addresses belong to the instruction set, not to the single type: type 21 ends at
  // 0x180 locations but still reports 0x7ff, which is four Core12 pages of 0x200 less one.
  const struct {
    InstSet set;
    uint16_t romWidth;
    uint32_t perPage, perBank, maxRom, maxRam;
  } sets[] = {
      {Core14, 14, 0x800, 0x80, 0x1fff, 0x1ff},
      {Core16, 16, 0x2000, 0x100, 0xffff, 0xfff},
      {Core12, 12, 0x200, 0x20, 0x7ff, 0x7f},
      {Core16E, 8, 0x200000, 0x100, 0x1fffff, 0xfff},
  };
  for (ProcType t = 1; t <= 176; ++t) {
    for (const auto& s : sets) {
      // A type whose set matched no row would pass unchecked here; TypesPerInstructionSet is what
      // ties every type to one of these four sets.
      if (getInstSet(t) != s.set)
        continue;
      EXPECT_EQ(getRomWidth(t), s.romWidth) << t;
      EXPECT_EQ(getRamWidth(t), 8) << t;
      EXPECT_EQ(getLocationsPerPage(t), s.perPage) << t;
      EXPECT_EQ(getLocationsPerBank(t), s.perBank) << t;
      EXPECT_EQ(getMaxROMAddr(t), s.maxRom) << t;
      EXPECT_EQ(getMaxRAMAddr(t), s.maxRam) << t;
    }
  }
}

// The relations that hold over the whole table.
TEST(ProcessorTable, Relations) {
  for (ProcType t = 1; t <= 176; ++t) {
    const uint32_t perPage = getLocationsPerPage(t);
    const uint32_t pages = getNumberOfPages(t);
    // Both checks together say that the page count is the program size divided by the page size,
    // rounded up. Type 70: 3 * 0x800 reaches 0x1800, while 2 * 0x800 = 0x1000 does not.
    EXPECT_GE(pages * perPage, getProgramLocations(t)) << t;
    // With zero pages the unsigned pages - 1 would wrap to a huge number and the comparison would
    // fail.
    if (pages > 0) {
      EXPECT_LT((pages - 1) * perPage, getProgramLocations(t)) << t;
    }
    EXPECT_LE(pages, 4u);
    EXPECT_GE(getNumberOfBanks(t), 1);
    EXPECT_LE(getNumberOfBanks(t), 15);
    // Type 20 is the one exception: its three banks of 0x20 would make 0x60, but it has 0x50 data
    // locations.
    if (t != 20) {
      EXPECT_EQ(getDataLocations(t), getNumberOfBanks(t) * getLocationsPerBank(t)) << t;
    }
  }
}

// The first general-purpose offset, found through isGpr in bank 0.
uint32_t firstGprOffset(ProcType t) {
  // In bank 0 the address equals the offset. If no register is found the result is the bank size,
  // which matches none of the expected values, so the test still fails.
  uint32_t offset = 0;
  while (offset < getLocationsPerBank(t) && !isGpr(t, offset))
    ++offset;
  return offset;
}

TEST(ProcessorTable, FirstGeneralPurposeRegister) {
  // The types that depart from the usual start of their set: 0x07 instead of 0x08 for Core12, and
  // 0x0c instead of 0x20 for Core14.
  const std::set<ProcType> core12At7 = {4, 5, 6, 7, 10, 11, 14, 34, 35, 98, 99, 175, 176};
  const std::set<ProcType> core14At0c = {82, 106, 107, 121, 122, 123};
  for (ProcType t = 1; t <= 176; ++t) {
    uint32_t expected = 0;
    switch (getInstSet(t)) {
    case Core12:
      expected = core12At7.count(t) ? 0x07 : 0x08;
      break;
    case Core14:
      expected = core14At0c.count(t) ? 0x0c : 0x20;
      break;
    case Core16:
      expected = 0x20;
      break;
    case Core16E:
      expected = 0;
      break;
    }
    EXPECT_EQ(firstGprOffset(t), expected) << t;
    // The same offsets count in every bank, beyond the last one too.
    const uint32_t bank = getLocationsPerBank(t) * 17;
    // When registers start at offset 0 there is nothing below them in the bank; subtracting 1
    // would land in the bank before. For type 22 the bank starts at 0x220, so 0x227 must be
    // refused and 0x228 accepted.
    if (expected > 0) {
      EXPECT_FALSE(isGpr(t, bank + expected - 1)) << t;
    }
    EXPECT_TRUE(isGpr(t, bank + expected)) << t;
  }
}

TEST(ProcessorTable, BanksAndGeneralPurposeRegisters) {
  // The bank is the address divided by the bank size, cut to 16 bits, and the offset is the
  // remainder. Type 32: 0x5f / 0x20 is bank 2, offset 0x1f; 0x200000 / 0x20 is 0x10000, which is
  // cut to bank 0.
  const struct {
    ProcType type;
    uint32_t address;
    uint16_t bank, offset;
  } banks[] = {
      {32, 0x5f, 2, 0x1f}, {54, 0x1a5, 3, 0x25}, {143, 0x3a0, 3, 0xa0}, {150, 0x5ff, 5, 0xff},
      {32, 0x200000, 0, 0}, {150, 0xffffffff, 0xffff, 0xff}, {54, 0xffffffff, 0xffff, 0x7f},
  };
  for (const auto& b : banks) {
    EXPECT_EQ(getDataBankNumber(b.type, b.address), b.bank) << b.type << " " << b.address;
    EXPECT_EQ(getDataBankOffset(b.type, b.address), b.offset) << b.type << " " << b.address;
  }
  // Pairs on either side of the first register, in bank 0 and in a higher bank: for type 82, 0x8b
  // is offset 0x0b and refused, 0x8c is offset 0x0c and accepted.
  const struct {
    ProcType type;
    uint32_t address;
    bool gpr;
  } gprs[] = {
      {22, 0x07, false}, {22, 0x27, false}, {22, 0x08, true},  {22, 0x28, true},  {4, 0x06, false},
      {4, 0x07, true},   {82, 0x0b, false}, {82, 0x8b, false}, {82, 0x0c, true},  {82, 0x8c, true},
      {37, 0x9f, false}, {37, 0xa0, true},  {143, 0x11f, false}, {143, 0x120, true}, {150, 0, true},
  };
  for (const auto& g : gprs)
    EXPECT_EQ(isGpr(g.type, g.address), g.gpr) << g.type << " " << g.address;
}

TEST(ProcessorTable, AddressLimits) {
  for (ProcType t = 1; t <= 176; ++t) {
    // Only Core16E addresses need more than 16 bits for program memory.
    EXPECT_EQ(getMaxROMAddr(t) > 0xffff, getInstSet(t) == Core16E) << t;
    EXPECT_LE(getMaxRAMAddr(t), 0xfffu) << t;
  }
}

}  // namespace
