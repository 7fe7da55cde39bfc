// Packing of records into blocks at the block limits, and the numbering of
// blocks and tables by preWrite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "BlockPacker.h"
#include "Cod.h"
#include "CodBytes.h"
#include "CodImages.h"
#include "Clock.h"
#include "RunProgram.h"

namespace {

// The tests fill lists with just enough records to reach or pass the end of a 512-byte block. The
// Packing tests turn such lists into blocks and compare the bytes as text, which blockText
// supplies. The PreWrite tests build a whole image, let preWrite number its blocks, and read the
// numbers back from the directories. Record sizes decide the block counts, and these decide the
// numbers, so a change of a record's size shows in both groups.
std::string blockText(const Block& block) {
  return std::string(reinterpret_cast<const char*>(block.Bytes), Block::Size);
}

// Fixed-size records: how many fill a block, and where the next one goes.
TEST(Packing, FixedSizeRecordsAtTheBlockLimit) {
  // One list serves all the calls, since each call replaces its contents: 33 symbols after 32 must
  // give 2 blocks, not 3.
  std::list<Block> blocks;
  makeBlockList(symbols(32), blocks);
  ASSERT_EQ(blocks.size(), 1u);
  // A symbol takes 16 bytes, so 32 fill a block and the last, s31, starts at 31 x 16 = 496.
  EXPECT_EQ(blockText(blocks.back()).substr(496, 16), storedBytes(Symbol("s31", SymbolType::address, 32), 16));

  makeBlockList(symbols(33), blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blockText(blocks.back()), storedBytes(Symbol("s32", SymbolType::address, 33), 16) + zeros(496));

  // A source name takes 64 bytes: 8 fill a block, and the ninth opens the next.
  makeBlockList(sourceNames(8), blocks);
  EXPECT_EQ(blocks.size(), 1u);
  makeBlockList(sourceNames(9), blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blockText(blocks.back()), storedBytes(SourceName("f8.c"), 64) + zeros(448));

  // A line record takes 6 bytes, so 85 take 510. The 2 bytes left stay zero, because a record is
  // not split between blocks; the 86th starts the next block.
  makeBlockList(lines(85), blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blockText(blocks.back()).substr(504), storedBytes(LineInfo(1, 0x80, 85, 84), 6) + zeros(2));
  makeBlockList(lines(86), blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blockText(blocks.back()), bytes({1, 0x80, 86, 0, 85, 0}) + zeros(506));

  // A range takes 4 bytes, low byte first. The 128th is 256 to 257, stored as 00 01 01 01, and
  // ends exactly at byte 512.
  makeBlockList(ranges(128), blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blockText(blocks.back()).substr(508), bytes({0x00, 0x01, 0x01, 0x01}));
  makeBlockList(ranges(129), blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blockText(blocks.back()), bytes({0x02, 0x01, 0x03, 0x01}) + zeros(508));

  makeBlockList(std::list<Symbol>(), blocks);
  EXPECT_TRUE(blocks.empty());
}

TEST(Packing, LongSymbolEndingExactlyAtTheBlockEnd) {
  // Four names of 121 characters take 4 x 128 = 512 bytes.
  std::list<LongSymbol> list;
  for (char c = 'a'; c < 'e'; ++c)
    list.push_back(longSymbol(std::string(121, c)));
  std::list<Block> blocks;
  Cod::makeLongSymbolBlockList(list, blocks);
  ASSERT_EQ(blocks.size(), 1u);
  // A long symbol is a length byte, the name, a type of 2 bytes and a value of 4. The type is
  // stored low byte first (46, 0), but the value 0x01020304 high byte first.
  EXPECT_EQ(blockText(blocks.front()).substr(384),
            bytes({121}) + std::string(121, 'd') + bytes({46, 0, 1, 2, 3, 4}));

  // One byte more and the last record opens a block of its own.
  list.back() = longSymbol(std::string(122, 'd'));
  Cod::makeLongSymbolBlockList(list, blocks);
  ASSERT_EQ(blocks.size(), 2u);
  // The last record now takes 129 bytes and would end at 384 + 129 = 513. It moves whole, and the
  // 128 bytes it leaves behind stay zero.
  EXPECT_EQ(blockText(blocks.front()).substr(384), zeros(128));
  EXPECT_EQ(blockText(blocks.back()).substr(0, 130), bytes({122}) + std::string(122, 'd') + bytes({46, 0, 1, 2, 3, 4}) + zeros(1));
}

TEST(Packing, DebugMessagesShareTheRule) {
  std::list<DebugMsg> list;
  // A message has 6 bytes before its text: the address in 4, low byte first, then the type and the
  // length. With 122 characters it takes 128, so four fill a block.
  for (int i = 0; i < 4; ++i)
    list.push_back(DebugMsg(i, 'T', 122, std::string(122, 'm'))); // 128 bytes each
  std::list<Block> blocks;
  Cod::makeDebugMsgBlockList(list, blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blockText(blocks.front()).substr(384, 6), bytes({3, 0, 0, 0, 'T', 122}));
  list.push_back(DebugMsg(4, 'T', 1, "z"));
  Cod::makeDebugMsgBlockList(list, blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blockText(blocks.back()), bytes({4, 0, 0, 0, 'T', 1, 'z'}) + zeros(505));
}

// A group opens with a header as long as a symbol, 16 bytes: the length 7, the name __LOCAL, and
// the start and end addresses, low byte first. With 31 symbols that makes 32 x 16 = 512 bytes, one
// full block.
TEST(Packing, LocalGroupGoesOnInTheNextBlockWithoutAHeader) {
  std::list<Symbol> groupSymbols = symbols(31);
  std::list<LocalGroup> groups{LocalGroup(0x100, 0x1FF, groupSymbols)};
  std::list<Block> blocks;
  Cod::makeLocalGroupBlockList(groups, blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blockText(blocks.front()).substr(0, 16),
            bytes({7, '_', '_', 'L', 'O', 'C', 'A', 'L', 0x00, 0x01, 0, 0, 0xFF, 0x01, 0, 0}));

  // The 32nd symbol goes to the very start of the second block; the header is not repeated there.
  groups.front().Symbols = symbols(32);
  Cod::makeLocalGroupBlockList(groups, blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blockText(blocks.back()), storedBytes(Symbol("s31", SymbolType::address, 32), 16) + zeros(496));

  // A second group, even without symbols, begins after a full block.
  groups.front().Symbols = symbols(31);
  groups.push_back(LocalGroup(1, 2, {}));
  Cod::makeLocalGroupBlockList(groups, blocks);
  EXPECT_EQ(blocks.size(), 2u);
}

// A row copies its number when the table is built, so preWrite must run before the rows are
// written down.
struct RangeRow {
  const char* name;
  int16_t actual;
  int expected;
};

TEST(PreWrite, NumbersEveryTableInFileOrder) {
  Cod cod = fullImage();
  ASSERT_TRUE(cod.preWrite());
  const Directory& d0 = cod.cDirectory[0];
  const Directory& d1 = cod.cDirectory[1];
  // The end of a range is its last block, not the one behind it: a single block of messages gives
  // 17 for both. In code, slot 0 gets block 2 and slot 5 block 3, although fullImage fills slot 5
  // first.
  const RangeRow rows[] = {
      // Directories are blocks 0 and 1; code blocks of page 0 by slot, then page 1.
      {"Index[0] of page 0", d0.Index[0], 2},
      {"Index[5] of page 0", d0.Index[5], 3},
      {"Index[2] of page 1", d1.Index[2], 4},
      {"NextDir 0", d0.NextDir, 1},
      {"NextDir 1", d1.NextDir, 0},
      {"SymTab", d0.SymTab, 5},
      {"SymEnd", d0.SymEnd, 6},
      {"NamTab", d0.NamTab, 7},
      {"NamEnd", d0.NamEnd, 8},
      {"LineTab 0", d0.LineTab, 9},
      {"LineEnd 0", d0.LineEnd, 10},
      {"LineTab 1 (empty)", d1.LineTab, 0},
      {"LineEnd 1 (empty)", d1.LineEnd, 0},
      {"LocalVars", d0.LocalVars, 11},
      {"LocalEnd", d0.LocalEnd, 12},
      {"MemMapOfs 0 (empty)", d0.MemMapOfs, 0},
      {"MemMapEnd 0 (empty)", d0.MemMapEnd, 0},
      {"MemMapOfs 1", d1.MemMapOfs, 13},
      {"MemMapEnd 1", d1.MemMapEnd, 14},
      {"LSymTab", d0.LSymTab, 15},
      {"LSymEnd", d0.LSymEnd, 16},
      {"MessTab", d0.MessTab, 17},
      {"MessEnd", d0.MessEnd, 17},
      {"file-wide ranges stay 0 in directory 1", d1.SymTab, 0},
  };
  for (const RangeRow& row : rows)
    EXPECT_EQ(row.actual, row.expected) << row.name;
  // Slots without code must hold 0. The three used ones, 0 and 5 of page 0 and 2 of page 1, are
  // left out of the count.
  int others = 0;
  for (int k = 0; k < 128; ++k)
    others += (k != 0 && k != 5 && d0.Index[k] != 0) + (k != 2 && d1.Index[k] != 0);
  EXPECT_EQ(others, 0);
}

TEST(PreWrite, EmptyTablesHaveNoBlocks) {
  Cod cod;
  cod.cDirectory.resize(1);
  cod.cDirectory[0].SymTab = 9; // left from a file read earlier
  cod.cDirectory[0].Index[4] = 9;
  cod.cRawDataMap.resize(1);
  // A block of zeros is still a block: having an entry in the map is what earns it a number, here
  // 1, right behind the directory.
  cod.cRawDataMap[0][1] = Block();
  cod.cLineInfoTable.resize(1);
  cod.cMemoryMapList.resize(1);
  ASSERT_TRUE(cod.preWrite());
  const Directory& d = cod.cDirectory[0];
  EXPECT_EQ(d.Index[1], 1);
  EXPECT_EQ(d.Index[4], 0);
  // Zero can stand for "no block" because block 0 is the first directory. The stale 9 in SymTab
  // must be gone as well.
  for (int16_t field : {d.SymTab, d.SymEnd, d.NamTab, d.NamEnd, d.LineTab, d.LineEnd, d.LocalVars, d.LocalEnd,
                        d.MemMapOfs, d.MemMapEnd, d.LSymTab, d.LSymEnd, d.MessTab, d.MessEnd, d.NextDir})
    EXPECT_EQ(field, 0);
}

// A line table of a later page follows the last line block before it, with
// no gap for an empty page between.
TEST(PreWrite, EmptyPageBetweenLineTables) {
  Cod cod;
  cod.cDirectory.resize(3);
  cod.cRawDataMap.resize(3);
  // Directories take blocks 0 to 2. The line of page 0 takes block 3 and the 86 lines of page 2
  // take 4 and 5; the memory ranges follow in 6 and 7.
  cod.cLineInfoTable = {lines(1), {}, lines(86)};
  cod.cMemoryMapList = {ranges(1), {}, ranges(1)};
  ASSERT_TRUE(cod.preWrite());
  EXPECT_EQ(cod.cDirectory[0].LineTab, 3);
  EXPECT_EQ(cod.cDirectory[0].LineEnd, 3);
  EXPECT_EQ(cod.cDirectory[1].LineTab, 0);
  EXPECT_EQ(cod.cDirectory[2].LineTab, 4);
  EXPECT_EQ(cod.cDirectory[2].LineEnd, 5);
  EXPECT_EQ(cod.cDirectory[0].MemMapOfs, 6);
  EXPECT_EQ(cod.cDirectory[1].MemMapOfs, 0);
  EXPECT_EQ(cod.cDirectory[2].MemMapOfs, 7);
  EXPECT_EQ(cod.cDirectory[2].MemMapEnd, 7);
  EXPECT_EQ(cod.cDirectory[0].NextDir, 1);
  EXPECT_EQ(cod.cDirectory[1].NextDir, 2);
  EXPECT_EQ(cod.cDirectory[2].NextDir, 0);
}

TEST(PreWrite, StampsLocalDateAndTime) {
  struct Row {
    const char* zone; // a rule, so that no zone data is needed
    std::time_t stamp;
    const char* date;
    int time;
  };
  // Time is hours times 100 plus minutes, with the seconds dropped: 14:30 gives 1430 and 00:05:59
  // gives 5. In these zone rules a plus sign means behind UTC, so ABC+10 turns 00:05 into 14:05 of
  // the day before.
  const Row rows[] = {
      {"UTC", 1772721000, "05Mar26", 1430},   // 2026-03-05 14:30:00 UTC
      {"UTC", 1262217959, "31Dec09", 5},      // 2009-12-31 00:05:59 UTC
      {"ABC+10", 1262217959, "30Dec09", 1405}, // ten hours behind: the day before
      {"XYZ-14", 1772721000, "06Mar26", 430},  // fourteen hours ahead: the day after
      {"XYZ-14", 1262217959, "31Dec09", 1405},
  };
  const char* previous = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards previous
  // is only compared with null, to tell whether TZ was set at all.
  const std::string saved = previous == nullptr ? "" : previous;
  for (const Row& row : rows) {
    ::setenv("TZ", row.zone, 1);
    ::tzset();
    platform::setClockForTests(row.stamp);
    Cod cod;
    cod.cDirectory.resize(1);
    cod.cRawDataMap.resize(1);
    cod.cLineInfoTable.resize(1);
    cod.cMemoryMapList.resize(1);
    ASSERT_TRUE(cod.preWrite());
    EXPECT_EQ(cod.cDirectory[0].DateLen, 7) << row.zone;
    // Date has no terminating zero, so the string is built with its length of 7.
    EXPECT_EQ(std::string(cod.cDirectory[0].Date, 7), row.date) << row.zone;
    EXPECT_EQ(cod.cDirectory[0].Time, row.time) << row.zone;
  }
  // The clock and the time zone belong to the whole process and would otherwise carry over into
  // later tests.
  platform::clearClockForTests();
  if (previous == nullptr)
    ::unsetenv("TZ");
  else
    ::setenv("TZ", saved.c_str(), 1);
  ::tzset();
}

// Block numbers are signed 16 bits: blocks 0 to 32767 and not one more.
TEST(PreWrite, At32768BlocksAndBeyond) {
  // Each directory is one block, so this image uses the numbers 0 to 32767 exactly, up to the
  // largest a signed 16-bit field can hold.
  Cod fits = imageOfDirectories(Cod::MaxBlocks);
  ASSERT_TRUE(fits.preWrite());
  EXPECT_EQ(fits.cDirectory[32766].NextDir, 32767);
  EXPECT_EQ(fits.cDirectory[32767].NextDir, 0);

  // 32767 directories, one symbol block and one long symbol block make 32769. The directories
  // alone would fit, so the check must count the tables too. The zeros printed show that preWrite
  // returned false and left both fields unnumbered, even NextDir, which a second directory would
  // otherwise set to 1.
  RunResult result = runInChild([] {
    Cod tooBig = imageOfDirectories(Cod::MaxBlocks - 1);
    tooBig.cSymbols = symbols(1);
    tooBig.cLongSymbols.push_back(longSymbol("x"));
    bool numbered = tooBig.preWrite();
    std::printf("%d %d %d\n", numbered, tooBig.cDirectory[0].NextDir, tooBig.cDirectory[0].SymTab);
    std::fflush(stdout);
  });
  EXPECT_EQ(result.output, "Error - Cod file 'big.cod' would need 32769 blocks; at most 32768 can be numbered.\n"
                           "0 0 0\n");
}

} // namespace
