// Stored bytes of every COD record, worked out by hand from the format's tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CodBytes.h"
#include "DebugMsg.h"
#include "Directory.h"
#include "LineInfo.h"
#include "LocalGroup.h"
#include "LongSymbol.h"
#include "MemoryMap.h"
#include "SourceName.h"
#include "Symbol.h"
#include "TextField.h"

namespace {

std::string storedDirectory(const Directory& directory) { return storedBytes(directory, 512); }

TEST(Directory, DefaultIsZeroButCodType) {
  std::string expected = zeros(512);
  // The low byte of CodType, whose default is 1; its high byte at 0x1C4 stays zero.
  expected[0x1C3] = 1;
  EXPECT_EQ(storedDirectory(Directory()), expected);
}

// Each row pairs the expected bytes with the assignment that should produce them, so a new field
// needs only one more row.
struct FieldRow {
  const char* name;
  int offset;
  std::string stored;
  std::function<void(Directory&)> set;
};

// One distinct value per field, each checked at its own offset; together the
// rows cover all 512 bytes.
TEST(Directory, EveryFieldAtItsOffset) {
  // Two-byte numbers are stored low byte first: Time 1430 is 0x0596 and gives 96 05. From HighAddr
  // at 0x1B7 many of them lie at odd offsets, so copying a struct with aligned members would not
  // give this layout.
  const FieldRow rows[] = {
      {"Index[0]", 0x000, bytes({0x01, 0x02}), [](Directory& d) { d.Index[0] = 0x0201; }},
      {"Index[1..126]", 0x002, zeros(252), [](Directory&) {}},
      {"Index[127]", 0x0FE, bytes({0xFF, 0x7F}), [](Directory& d) { d.Index[127] = 0x7FFF; }},
      {"SourceLen", 0x100, bytes({3}), [](Directory& d) { d.SourceLen = 3; }},
      {"Source", 0x101, "a.c" + zeros(60), [](Directory& d) { std::memcpy(d.Source, "a.c", 3); }},
      {"DateLen", 0x140, bytes({7}), [](Directory& d) { d.DateLen = 7; }},
      {"Date", 0x141, "05Mar26", [](Directory& d) { std::memcpy(d.Date, "05Mar26", 7); }},
      {"Time", 0x148, bytes({0x96, 0x05}), [](Directory& d) { d.Time = 1430; }},
      {"VersionLen", 0x14A, bytes({10}), [](Directory& d) { d.VersionLen = 10; }},
      {"Version", 0x14B, "QUELM 3.10" + zeros(9), [](Directory& d) { std::memcpy(d.Version, "QUELM 3.10", 10); }},
      {"CompilerLen", 0x15E, bytes({11}), [](Directory& d) { d.CompilerLen = 11; }},
      {"Compiler", 0x15F, "ccccccccccc", [](Directory& d) { std::memset(d.Compiler, 'c', 11); }},
      {"NoticeLen", 0x16A, bytes({63}), [](Directory& d) { d.NoticeLen = 63; }},
      {"Notice", 0x16B, std::string(63, 'n'), [](Directory& d) { std::memset(d.Notice, 'n', 63); }},
      {"SymTab", 0x1AA, bytes({0x11, 0x01}), [](Directory& d) { d.SymTab = 0x0111; }},
      {"SymEnd", 0x1AC, bytes({0x12, 0x01}), [](Directory& d) { d.SymEnd = 0x0112; }},
      {"NamTab", 0x1AE, bytes({0x13, 0x01}), [](Directory& d) { d.NamTab = 0x0113; }},
      {"NamEnd", 0x1B0, bytes({0x14, 0x01}), [](Directory& d) { d.NamEnd = 0x0114; }},
      {"LineTab", 0x1B2, bytes({0x15, 0x01}), [](Directory& d) { d.LineTab = 0x0115; }},
      {"LineEnd", 0x1B4, bytes({0x16, 0x01}), [](Directory& d) { d.LineEnd = 0x0116; }},
      {"AddrSize", 0x1B6, bytes({0xFE}), [](Directory& d) { d.AddrSize = -2; }},
      {"HighAddr", 0x1B7, bytes({0x17, 0x01}), [](Directory& d) { d.HighAddr = 0x0117; }},
      {"NextDir", 0x1B9, bytes({0x18, 0x01}), [](Directory& d) { d.NextDir = 0x0118; }},
      {"MemMapOfs", 0x1BB, bytes({0x19, 0x01}), [](Directory& d) { d.MemMapOfs = 0x0119; }},
      {"MemMapEnd", 0x1BD, bytes({0x1A, 0x01}), [](Directory& d) { d.MemMapEnd = 0x011A; }},
      {"LocalVars", 0x1BF, bytes({0x1B, 0x01}), [](Directory& d) { d.LocalVars = 0x011B; }},
      {"LocalEnd", 0x1C1, bytes({0x1C, 0x01}), [](Directory& d) { d.LocalEnd = 0x011C; }},
      {"CodType", 0x1C3, bytes({0xFF, 0xFF}), [](Directory& d) { d.CodType = -1; }},
      {"ProcessorLen", 0x1C5, bytes({8}), [](Directory& d) { d.ProcessorLen = 8; }},
      {"Processor", 0x1C6, "K16E-149", [](Directory& d) { std::memcpy(d.Processor, "K16E-149", 8); }},
      {"LSymTab", 0x1CE, bytes({0x1D, 0x01}), [](Directory& d) { d.LSymTab = 0x011D; }},
      {"LSymEnd", 0x1D0, bytes({0x1E, 0x01}), [](Directory& d) { d.LSymEnd = 0x011E; }},
      {"MessTab", 0x1D2, bytes({0x1F, 0x01}), [](Directory& d) { d.MessTab = 0x011F; }},
      {"MessEnd", 0x1D4, bytes({0x20, 0x01}), [](Directory& d) { d.MessEnd = 0x0120; }},
      {"Spare", 0x1D6, std::string(42, 's'), [](Directory& d) { std::memset(d.Spare, 's', 42); }},
  };
  // All rows set their fields in the same directory before it is stored, so a field that wrote
  // over its neighbour would spoil the neighbour's row.
  Directory directory;
  int covered = 0;
  for (const FieldRow& row : rows) {
    row.set(directory);
    covered += static_cast<int>(row.stored.size());
  }
  // The lengths must add up to the whole block; a row left out or given the wrong length stops the
  // test here.
  ASSERT_EQ(covered, 512);
  std::string stored = storedDirectory(directory);
  for (const FieldRow& row : rows)
    EXPECT_EQ(stored.substr(static_cast<std::size_t>(row.offset), row.stored.size()), row.stored) << row.name;

  // Loading must keep the sign, so FF FF comes back as -1 and the single byte FE as -2. Storing
  // the loaded directory again then has to give the same 512 bytes.
  Directory loaded;
  loaded.load(reinterpret_cast<const unsigned char*>(stored.data()));
  EXPECT_EQ(loaded.Time, 1430);
  EXPECT_EQ(loaded.CodType, -1);
  EXPECT_EQ(loaded.AddrSize, -2);
  EXPECT_EQ(storedDirectory(loaded), stored);
  // The comparison spans the whole block, so the copy constructor must carry over every field,
  // Spare included.
  EXPECT_EQ(storedDirectory(Directory(loaded)), stored);
}

struct RecordRow {
  const char* name;
  std::string stored;
  std::string expected;
};

TEST(Records, StoredBytes) {
  LongSymbol longSymbol;
  longSymbol.NameLen = 3;
  longSymbol.Name = "abc";
  longSymbol.Type = 46;
  longSymbol.Value = 1;
  LongSymbol negative;
  negative.NameLen = 1;
  // The type 0x0102 is stored as 02 01, but the value -2 as FF FF FF FE, because only the value
  // goes high byte first.
  negative.Name = "x";
  negative.Type = 0x0102;
  negative.Value = -2;
  LocalGroup group(0x12345678, -1, {});
  // The number passed to storedBytes() is the record's size in the file. It is fixed for most
  // kinds, but a long symbol takes 7 bytes plus its name and a debug message 6 bytes plus its
  // text, so 3 characters give 10 and 2 give 8.
  const RecordRow rows[] = {
      {"Symbol", storedBytes(Symbol("main", SymbolType::address, 0x1234), 16),
       bytes({4, 'm', 'a', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 46, 0x34, 0x12})},
      {"Symbol of 12 characters, negative value", storedBytes(Symbol("abcdefghijkl", SymbolType::constant, -2), 16),
       bytes({12, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 47, 0xFE, 0xFF})},
      {"SourceName", storedBytes(SourceName("a.asm"), 64), bytes({5, 'a', '.', 'a', 's', 'm'}) + zeros(58)},
      {"SourceName of 62 characters", storedBytes(SourceName(std::string(62, 'f')), 64),
       bytes({62}) + std::string(62, 'f') + zeros(1)},
      {"LineInfo", storedBytes(LineInfo(3, 0x80, 258, -1), 6), bytes({3, 0x80, 0x02, 0x01, 0xFF, 0xFF})},
      {"MemoryMap", storedBytes(MemoryMap(0x20, 0x23), 4), bytes({0x20, 0, 0x23, 0})},
      {"MemoryMap at the page's end", storedBytes(MemoryMap(static_cast<int16_t>(0xFE00), -1), 4),
       bytes({0x00, 0xFE, 0xFF, 0xFF})},
      {"LongSymbol: Type little-endian, Value big-endian", storedBytes(longSymbol, 10),
       bytes({3, 'a', 'b', 'c', 46, 0, 0, 0, 0, 1})},
      {"LongSymbol with a negative value", storedBytes(negative, 8), bytes({1, 'x', 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFE})},
      {"DebugMsg: the plain address, little-endian", storedBytes(DebugMsg(1, 'W', 2, "hi"), 8),
       bytes({1, 0, 0, 0, 'W', 2, 'h', 'i'})},
      {"DebugMsg of a wide address", storedBytes(DebugMsg(0x00012345, 'E', 1, "x"), 7),
       bytes({0x45, 0x23, 0x01, 0x00, 'E', 1, 'x'})},
  };
  for (const RecordRow& row : rows)
    EXPECT_EQ(row.stored, row.expected) << row.name;

  // A group stores only its header through storeHeader(), so it is checked apart from the rows
  // above. The addresses are 32-bit numbers, low byte first, and -1 fills all four bytes with FF.
  std::vector<unsigned char> header(16);
  group.storeHeader(header.data());
  EXPECT_EQ(std::string(header.begin(), header.end()),
            bytes({7, '_', '_', 'L', 'O', 'C', 'A', 'L', 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Records, DebugMsgHoldsItsAddressReversed) {
  DebugMsg message(1, 'W', 2, "hi");
  // Storing undoes the reversal, which is why the rows above expect the plain address in the file.
  // Code that sets Address directly must therefore give it in reversed form.
  EXPECT_EQ(static_cast<uint32_t>(message.Address), 0x01000000u);
}

// A name read from a file that ended early at a zero byte keeps its length
// byte, and the bytes after the name stay zero.
TEST(Records, ShortenedTextIsPaddedToItsLength) {
  LongSymbol symbol;
  // The name is two characters shorter than its length byte says. The record still takes 4 + 7 =
  // 11 bytes, with zeros in the gap; writing only the two characters would shift the type and
  // value away from where a reader expects them.
  symbol.NameLen = 4;
  symbol.Name = "ab";
  symbol.Type = 47;
  symbol.Value = 0x01020304;
  EXPECT_EQ(storedBytes(symbol, 11), bytes({4, 'a', 'b', 0, 0, 47, 0, 1, 2, 3, 4}));
}

TEST(Records, CopiesClearNameBytesBeyondTheLength) {
  Symbol symbol;
  std::memcpy(symbol.Name, "abcdefghijkl", 12);
  // The name field holds 12 letters but only 3 count, so the copy must keep "abc" and clear the
  // other nine.
  symbol.NameLen = 3;
  symbol.SymbolType = 46;
  symbol.SymbolValue = 7;
  Symbol copy(symbol);
  EXPECT_EQ(storedBytes(copy, 16), bytes({3, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 7, 0}));

  // Length bytes from a file may say anything; the copy never reads past the field.
  symbol.NameLen = 100;
  // A length of 100 is cut to the 12 bytes of the field.
  copy = symbol;
  EXPECT_EQ(storedBytes(copy, 16).substr(1, 12), "abcdefghijkl");
  symbol.NameLen = -5;
  // A negative length counts as no name. The target still holds twelve letters from the assignment
  // before, so the zeros also prove that old text is cleared.
  copy = symbol;
  EXPECT_EQ(storedBytes(copy, 16).substr(1, 12), zeros(12));

  SourceName name;
  std::memset(name.FileName, 'x', 63);
  name.FileNameLen = 2;
  SourceName nameCopy;
  // This goes through the assignment operator, as the target exists already.
  nameCopy = name;
  EXPECT_EQ(storedBytes(nameCopy, 64), bytes({2, 'x', 'x'}) + zeros(61));
  // 127 is the largest signed length and goes past the 63 bytes of this field, so all 63 are
  // copied and no more.
  name.FileNameLen = 127;
  nameCopy = name;
  EXPECT_EQ(storedBytes(nameCopy, 64).substr(1), std::string(63, 'x'));
}

TEST(Records, SelfAssignmentKeepsTheRecord) {
  Symbol symbol("keep", SymbolType::address, 5);
  Symbol& same = symbol;
  // An assignment that cleared its target before copying would wipe out its own source here.
  symbol = same;
  EXPECT_EQ(storedBytes(symbol, 16), storedBytes(Symbol("keep", SymbolType::address, 5), 16));
  LocalGroup group(1, 2, {Symbol("a", SymbolType::local, 1)});
  LocalGroup& sameGroup = group;
  // The symbols are the part at risk: emptying the list before copying it would leave none.
  group = sameGroup;
  EXPECT_EQ(group.Symbols.size(), 1u);
}

TEST(TextField, StopsAtTheLengthTheZeroOrTheField) {
  // The zero at index 2 ends the text even when the length reaches further, so 'd' and 'e' never
  // appear. A negative length gives an empty string.
  const char field[5] = {'a', 'b', 0, 'd', 'e'};
  EXPECT_EQ(fieldText(1, field, 5), "a");
  EXPECT_EQ(fieldText(5, field, 5), "ab");
  EXPECT_EQ(fieldText(-1, field, 5), "");
  // With no zero in the array, only the field size of 3 can stop a length of 100.
  const char full[3] = {'x', 'y', 'z'};
  EXPECT_EQ(fieldText(100, full, 3), "xyz");
}

} // namespace
