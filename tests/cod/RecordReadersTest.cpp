// The record readers of each block kind: which entries they hand over and
// where they stop.
#include <gtest/gtest.h>

#include <vector>

#include "Block.h"
#include "CodBytes.h"
#include "DebugMsg.h"
#include "LineInfo.h"
#include "LocalGroup.h"
#include "LongSymbol.h"
#include "MemoryMap.h"
#include "SourceName.h"
#include "Symbol.h"

namespace {

// Content may be shorter than a block, and the tests then count on the rest being zero, which ends
// the records. It must not be longer than 512 bytes, because the copy has no limit of its own.
Block blockOf(const std::string& content) {
  Block block;
  std::copy(content.begin(), content.end(), block.Bytes);
  return block;
}

// Works for each record type whose static maker() takes a block, a callback and a context pointer.
// The lambda captures nothing so that it can convert to a plain function pointer, and the vector
// travels through the context instead.
template <class Record> std::vector<Record> readAll(const Block& block) {
  std::vector<Record> records;
  Record::maker(block, [](void* context, Record& record) { static_cast<std::vector<Record>*>(context)->push_back(record); },
                &records);
  return records;
}

TEST(SymbolMaker, SkipsEmptyEntriesAndGoesOn) {
  std::string content = bytes({1, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 1, 0});
  content += zeros(16); // empty entry in the middle
  content += bytes({2, 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 47, 0xFF, 0xFF});
  content += zeros(512 - 48 - 16);
  // The zeros before it bring this entry to offset 496, the 32nd and last place in the block, so a
  // walk that stopped one entry early would miss it.
  content += bytes({12, 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 0, 0, 0x80}); // last entry
  std::vector<Symbol> symbols = readAll<Symbol>(blockOf(content));
  ASSERT_EQ(symbols.size(), 3u);
  EXPECT_EQ(std::string(symbols[0].Name, 1), "a");
  EXPECT_EQ(symbols[1].NameLen, 2);
  EXPECT_EQ(symbols[1].SymbolType, 47);
  // Values are signed 16-bit numbers, low byte first: FF FF gives -1, and 00 80 below gives
  // -32768.
  EXPECT_EQ(symbols[1].SymbolValue, -1);
  // A name of 12 characters fills its field and leaves no zero at the end, so the string is built
  // with an explicit length.
  EXPECT_EQ(std::string(symbols[2].Name, 12), "zzzzzzzzzzzz");
  EXPECT_EQ(symbols[2].SymbolValue, -32768);
}

TEST(SourceNameMaker, SkipsEmptyEntries) {
  // Entries take 64 bytes: number 0 is empty, 1 is "x.c", 2 to 6 are empty and 7 is "y", which
  // ends the block.
  std::string content = zeros(64) + bytes({3, 'x', '.', 'c'}) + zeros(60 + 5 * 64) + bytes({1, 'y'}) + zeros(62);
  std::vector<SourceName> names = readAll<SourceName>(blockOf(content));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(std::string(names[0].FileName, 3), "x.c");
  EXPECT_EQ(std::string(names[1].FileName, 1), "y");
}

TEST(LineInfoMaker, AnEntryIsEmptyWhateverItsFlags) {
  // The three entries show what counts: flags alone leave an entry empty, while a line number or
  // an address is enough to keep it.
  std::string content = bytes({0, 0x02, 0, 0, 0, 0});          // header flag only: skipped
  content += bytes({0, 0x80, 1, 0, 0, 0});                      // line 1 of file 0
  content += bytes({0, 0x00, 0, 0, 0x10, 0});                   // address only
  // These are entries 3 to 83. Entry 84 then starts at 504 and ends at 510, since only 85 entries
  // of 6 bytes fit in 512.
  content += zeros(6 * 81);
  content += bytes({5, 0x90, 7, 0, 0, 0});                      // entry 84, the last one read
  content += bytes({9, 9});                                     // the block's last 2 bytes are not read
  ASSERT_EQ(content.size(), 512u);
  std::vector<LineInfo> lines = readAll<LineInfo>(blockOf(content));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Line, 1);
  EXPECT_EQ(lines[1].CodeAddress, 0x10);
  EXPECT_EQ(lines[2].FileNum, 5);
  EXPECT_EQ(lines[2].Flags, 0x90);
}

TEST(MemoryMapMaker, ZeroToZeroIsEmpty) {
  // The last range stands in bytes 508 to 511, after a long run of empty ones that must be skipped
  // and not taken as the end.
  std::string content = bytes({0, 0, 0, 0, 0x20, 0, 0x23, 0}) + zeros(512 - 12) + bytes({0, 0xFE, 0xFF, 0xFF});
  std::vector<MemoryMap> ranges = readAll<MemoryMap>(blockOf(content));
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].Start, 0x20);
  EXPECT_EQ(ranges[0].Last, 0x23);
  // Addresses from 0x8000 up are negative in the signed field, so the start is cast before it is
  // compared; the last address 0xFFFF reads as -1.
  EXPECT_EQ(static_cast<uint16_t>(ranges[1].Start), 0xFE00);
  EXPECT_EQ(ranges[1].Last, -1);
}

TEST(LongSymbolMaker, ReadsUntilALengthOfZeroOrBelow) {
  struct Row {
    const char* name;
    std::string content;
    std::vector<std::string> names;
  };
  // A record takes its name plus 7 bytes: the length, a two-byte type and a four-byte value. The
  // length is a signed byte, so 0x80 is -128 and ends the walk just as zero does.
  const Row rows[] = {
      {"first length byte 0", zeros(512), {}},
      {"two records then zero", bytes({2, 'a', 'b', 46, 0, 0, 0, 0, 1, 1, 'c', 47, 0, 0, 0, 0, 2}), {"ab", "c"}},
      {"length 128 stops the walk", bytes({1, 'a', 46, 0, 0, 0, 0, 1, 0x80, 'b'}), {"a"}},
      {"a zero byte ends the name early", bytes({4, 'a', 0, 'c', 'd', 46, 0, 0, 0, 0, 1}), {"a"}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> names;
    for (const LongSymbol& symbol : readAll<LongSymbol>(blockOf(row.content)))
      names.push_back(symbol.Name);
    EXPECT_EQ(names, row.names) << row.name;
  }
}

TEST(LongSymbolMaker, ARecordThatWouldOverrunTheBlockIsNotRead) {
  std::string content;
  // 127 is the largest length a signed byte can hold. Three records of 134 bytes make 402, and the
  // one of 107 after them brings the total to 509.
  for (int i = 0; i < 3; ++i)
    content += bytes({127}) + std::string(127, 'q') + zeros(6);
  content += bytes({100}) + std::string(100, 'r') + zeros(6);
  ASSERT_EQ(content.size(), 509u);
  content += bytes({1, 'x', 0}); // would need 8 bytes, 3 are left
  std::vector<LongSymbol> symbols = readAll<LongSymbol>(blockOf(content));
  // The record that doesn't fit is left out without affecting the four before it.
  ASSERT_EQ(symbols.size(), 4u);
  EXPECT_EQ(symbols[3].Name, std::string(100, 'r'));
}

TEST(LongSymbolMaker, FieldsAndARecordEndingAtTheBlockEnd) {
  // Four records of 7 + 121 bytes end exactly at byte 512.
  std::string content;
  for (int i = 0; i < 4; ++i)
    content += bytes({121}) + std::string(121, static_cast<char>('a' + i)) + bytes({46, 0, 0, 0, 0, 1});
  // Replaces the type and value of the first record, which start right after its length byte and
  // 121 name characters. Every byte order mistake would show, as the type is stored low byte first
  // and the value high byte first.
  content.replace(1 + 121, 6, bytes({0x02, 0x01, 0x80, 0x00, 0x00, 0x01}));
  std::vector<LongSymbol> symbols = readAll<LongSymbol>(blockOf(content));
  ASSERT_EQ(symbols.size(), 4u);
  EXPECT_EQ(symbols[0].NameLen, 121);
  EXPECT_EQ(symbols[0].Type, 0x0102);
  EXPECT_EQ(static_cast<uint32_t>(symbols[0].Value), 0x80000001u);
  EXPECT_EQ(symbols[3].Name, std::string(121, 'd'));
  // The low byte of this value is byte 511 of the block, so a limit check that was one byte too
  // strict would drop the record.
  EXPECT_EQ(symbols[3].Value, 1);
}

TEST(DebugMsgMaker, AddressIsHeldReversed) {
  std::string content = bytes({1, 0, 0, 0, 'W', 2, 'h', 'i', 0x45, 0x23, 0x01, 0x00, 'E', 1, 'x'});
  std::vector<DebugMsg> messages = readAll<DebugMsg>(blockOf(content));
  ASSERT_EQ(messages.size(), 2u);
  // The file holds the address 1 as 01 00 00 00, and the first byte becomes the highest one in
  // memory. Likewise 45 23 01 00 below, the address 0x12345, is held as 0x45230100.
  EXPECT_EQ(static_cast<uint32_t>(messages[0].Address), 0x01000000u);
  // The constructor takes the plain address and reverses it, so read and constructed messages can
  // be compared directly.
  EXPECT_EQ(messages[0].Address, DebugMsg(1, 'W', 2, "hi").Address);
  EXPECT_EQ(messages[0].Type, 'W');
  EXPECT_EQ(messages[0].MsgLen, 2);
  EXPECT_EQ(messages[0].Msg, "hi");
  EXPECT_EQ(static_cast<uint32_t>(messages[1].Address), 0x45230100u);
  EXPECT_EQ(messages[1].Msg, "x");
}

TEST(DebugMsgMaker, StopsAtLengthZeroNegativeOrOverrun) {
  EXPECT_TRUE(readAll<DebugMsg>(blockOf(zeros(512))).empty());
  // 0x80 is -128 as a signed length, which ends the walk like a zero does.
  EXPECT_TRUE(readAll<DebugMsg>(blockOf(bytes({1, 0, 0, 0, 'W', 0x80, 'h'}))).empty());
  // After 504 bytes of messages 8 are left; a message of length 3 needs 9.
  std::string content;
  // A message takes 6 bytes plus its text: three of 133 make 399, and the next one of 105 brings
  // the total to 504.
  for (int i = 0; i < 3; ++i)
    content += bytes({0, 0, 0, 0, 'a', 127}) + std::string(127, 'm');
  content += bytes({0, 0, 0, 0, 'd', 99}) + std::string(99, 'm');
  ASSERT_EQ(content.size(), 504u);
  // The length says 3, but the two characters given here already fill the block, so the third
  // would lie beyond it.
  content += bytes({0, 0, 0, 0, 'e', 3}) + bytes({'x', 'y'});
  EXPECT_EQ(readAll<DebugMsg>(blockOf(content)).size(), 4u);
}

// A header has the size of a symbol entry, and its name "__LOCAL" sets it apart. The two addresses
// take four bytes each, low byte first; only their low 16 bits are filled in here, so arguments
// must stay within 0xFFFF.
std::string localHeader(int start, int end) {
  return bytes({7, '_', '_', 'L', 'O', 'C', 'A', 'L', start & 0xFF, (start >> 8) & 0xFF, 0, 0, end & 0xFF,
                (end >> 8) & 0xFF, 0, 0});
}

std::string localSymbol(char name) { return bytes({1, name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 137, 1, 0}); }

TEST(LocalGroupMaker, HandsOverEveryGroupTheLastOneToo) {
  // One header and 31 symbols fill all 32 entries, so neither an empty entry nor another header
  // closes the group; the end of the block must do it.
  std::string full = localHeader(0x10, 0x20);
  for (int i = 0; i < 31; ++i)
    full += localSymbol('a');
  std::vector<LocalGroup> groups = readAll<LocalGroup>(blockOf(full));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].StartAddr, 0x10);
  EXPECT_EQ(groups[0].EndAddr, 0x20);
  EXPECT_EQ(groups[0].Symbols.size(), 31u);

  // The second header closes the first group, and the symbols after it must go to the new group
  // only.
  std::string two = localHeader(1, 2) + localSymbol('a') + localSymbol('b') + localHeader(3, 4) + localSymbol('c') +
                    localSymbol('d') + localSymbol('e');
  groups = readAll<LocalGroup>(blockOf(two));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].Symbols.size(), 2u);
  EXPECT_EQ(groups[1].StartAddr, 3);
  EXPECT_EQ(groups[1].Symbols.size(), 3u);
  EXPECT_EQ(groups[1].Symbols.back().Name[0], 'e');

  // Symbols before any header come as a group with start address 0, which is how a block that
  // continues an earlier group looks. A header with no symbols after it still gives a group.
  groups = readAll<LocalGroup>(blockOf(localSymbol('x') + localSymbol('y') + localHeader(5, 6)));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].StartAddr, 0);
  EXPECT_EQ(groups[0].Symbols.size(), 2u);
  EXPECT_TRUE(groups[1].Symbols.empty());

  // Without a header or a symbol no group is opened, so there must be no empty one at the end of
  // the block.
  EXPECT_TRUE(readAll<LocalGroup>(blockOf(zeros(512))).empty());
}

} // namespace
