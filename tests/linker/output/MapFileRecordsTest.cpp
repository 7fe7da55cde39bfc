/*
 * Checks the records behind the map file and the figures and texts made from them. Enumeration
 * values are turned into words, symbols and sections are ordered by name or address, and both
 * kinds of record are dumped as text. The last test adds up the program memory of a linker's code
 * pages. Apart from that one, the tests build their records directly and need no link. Addresses
 * on both sides of 0x80000000 recur, because they must be treated as unsigned.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "LinkerFixture.h"
#include "MapFile.h"

namespace {

// Values outside an enumeration, made here by casts, give an empty text rather than an error.
TEST(MapFileRecords, TextsOfTheEnumerations) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {MapFile::strType(Coff::unknown), "unknown"},
      {MapFile::strType(Coff::code), "code"},
      {MapFile::strType(Coff::idata), "idata"},
      {MapFile::strType(Coff::udata), "udata"},
      {MapFile::strType(Coff::romdata), "romdata"},
      {MapFile::strType(Coff::actrec), "actrec"},
      {MapFile::strType(static_cast<Coff::ScnType>(6)), ""},
      {MapFile::strLocation(SectionInfo::progMem), "program"},
      {MapFile::strLocation(SectionInfo::dataMem), "data"},
      {MapFile::strStorageClass(SymbolInfo::ext), "extern"},
      {MapFile::strStorageClass(SymbolInfo::stat), "static"},
      {MapFile::strStorageClass(static_cast<SymbolInfo::StorageClass>(2)), ""},
      {MapFile::strKind(SymbolInfo::function), "function"},
      {MapFile::strKind(SymbolInfo::variable), "variable"},
      {MapFile::strKind(static_cast<SymbolInfo::Kind>(2)), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.actual, c.expected);
}

// Both orders are strict: records with equal keys are not less in either direction, and no second
// field decides between them.
TEST(MapFileRecords, OrdersBreakNoTies) {
  // Only name and address vary, so no other field can explain a result.
  auto symbol = [](const std::string& name, uint32_t address) {
    return SymbolInfo(name, address, SectionInfo::progMem, SymbolInfo::ext, SymbolInfo::variable, "");
  };
  struct Case {
    SymbolInfo a;
    SymbolInfo b;
    bool nameLess;
    bool addressLess;
  };
  // 0xFFFFFFFF must count as larger than 1, though as a signed number it would be -1. Likewise the
  // byte 0xE9 is 233 and sorts after 'z', which is 122; as a signed char it would be negative and
  // sort first.
  const std::vector<Case> cases = {
      {symbol("ab", 5), symbol("abc", 5), true, false},   // a name before its extensions
      {symbol("Zeta", 1), symbol("alpha", 0), true, false}, // capitals before small letters
      {symbol("b", 0xFFFFFFFF), symbol("a", 1), false, false},
      {symbol("\xE9t\xE9", 0), symbol("z", 0), false, false}, // bytes compare unsigned
      {symbol("same", 0x80000000), symbol("same", 0x7FFFFFFF), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbolinfo_name_less(c.a, c.b), c.nameLess) << c.a.cName << " " << c.b.cName;
    EXPECT_EQ(symbolinfo_address_less(c.a, c.b), c.addressLess) << c.a.cName << " " << c.b.cName;
    // The reverse direction is worked out from the addresses themselves, so for equal addresses
    // both directions must be false.
    EXPECT_EQ(symbolinfo_address_less(c.b, c.a), c.a.cAddress > c.b.cAddress) << c.a.cName << " " << c.b.cName;
  }
  // Neighbours as unsigned numbers, but a signed comparison would put 0x80000000 first.
  SectionInfo low("low", 0x7FFFFFFF, 2, SectionInfo::progMem, Coff::code, false, false, false);
  SectionInfo high("high", 0x80000000, 2, SectionInfo::progMem, Coff::code, false, false, false);
  // Shares its address with "high" and differs in name, size, location and type, none of which may
  // break the tie.
  SectionInfo equal("equal", 0x80000000, 4, SectionInfo::dataMem, Coff::udata, false, false, false);
  EXPECT_TRUE(sectioninfo_address_less(low, high));
  EXPECT_FALSE(sectioninfo_address_less(high, low));
  EXPECT_FALSE(sectioninfo_address_less(high, equal));
  EXPECT_FALSE(sectioninfo_address_less(equal, high));
}

TEST(MapFileRecords, DebugDumps) {
  std::ostringstream os;
  SectionInfo("rec", 0x40, 3, SectionInfo::dataMem, Coff::actrec, true, true, false).print(os);
  SectionInfo("c", 0, 0x1A, SectionInfo::progMem, Coff::code, false, false, true).print(os);
  SymbolInfo("_main", 0x12, SectionInfo::progMem, SymbolInfo::stat, SymbolInfo::function, "main.asm").print(os);
  // Unlike the map file texts, which are empty for unknown values, the dump prints "error!" for
  // them.
  SymbolInfo("bad", 0, static_cast<SectionInfo::Location>(2), static_cast<SymbolInfo::StorageClass>(7),
             static_cast<SymbolInfo::Kind>(9), "")
      .print(os);
  // Numbers are padded to eight hex digits in small letters, so 0x1A appears as 0x0000001a. The
  // space after "SymbolInfo:" is part of the format.
  EXPECT_EQ(os.str(), "SectionInfo:\ncName=rec\ncAddress=0x00000040\ncSize=0x00000003\ncLocation=dataMem\n"
                      "cType=actrec\ncAbs=absolute\ncShared=shared\ncAccess=not access\n"
                      "SectionInfo:\ncName=c\ncAddress=0x00000000\ncSize=0x0000001a\ncLocation=progMem\n"
                      "cType=code\ncAbs=relocated\ncShared=not shared\ncAccess=access\n"
                      "SymbolInfo: \ncName=_main\ncAddress=0x00000012\ncLocation=progMem\ncStorageClass=stat\n"
                      "cKind=function\ncFile=main.asm\n"
                      "SymbolInfo: \ncName=bad\ncAddress=0x00000000\ncLocation=error!\ncStorageClass=error!\n"
                      "cKind=error!\ncFile=\n");
}

// The program-memory locations of all CODEPAGE regions, protected or with
// FILL alike; together they may cover all 2^32 addresses.
TEST(MapFileRecords, ProgramMemorySizeSumsEveryCodePage) {
  struct Case {
    std::vector<Memory> pages;
    uint64_t size;
  };
  // Ends are inclusive, so 0 to 0x7FF is 2048 locations. The last case adds two halves of 2^31
  // each; the sum needs 64 bits, as 32 would wrap to 0.
  const std::vector<Case> cases = {
      {{}, 0},
      {{codePage("p", 0, 0x7FF)}, 2048},
      {{codePage("a", 0, 0x1FF), Memory("b", 0x200, 0x3FF, rom, true, true, "0x3FFF")}, 1024},
      {{codePage("low", 0, 0x7FFFFFFF), codePage("high", 0x80000000, 0xFFFFFFFF)}, 0x100000000ull},
  };
  for (const Case& c : cases) {
    Linker linker;
    for (const Memory& page : c.pages)
      linker.cCodePage.push_back(page);
    // A data bank of 256 locations in every case, which must not be counted.
    linker.cDataBanks.push_back(dataBank("gpr", 0, 0xFF));
    EXPECT_EQ(linker.calcProgMemSize(), c.size);
  }
}

} // namespace
