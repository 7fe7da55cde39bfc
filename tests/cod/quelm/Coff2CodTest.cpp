// The COD file made from small executables, byte for byte against values
// worked out by hand from the format, the conversion's refusals, and the
// line map that the line records and the listing are made from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Coff2Cod.h"
#include "CodBytes.h"
#include "Executables.h"
#include "Clock.h"
#include "FileSystem.h"
#include "WorkingDirectory.h"

using namespace fixture;

namespace {

// Runs small COFF executables through Coff2Cod and compares what comes out with values worked out
// by hand. An executable is encoded by a CoffBuilder, written to a temporary directory and read
// back as a Coff, which transform turns into tables inside the converter. Tests of the file's
// bytes go on through convert, which writes the COD file and reads it back; others stop after
// transform and look at the tables. Refusals run in a child process, so that exit status and
// printed message can be checked together. The line map test calls buildLineMap alone, without
// transform.
std::string field16(int value) { return bytes({value & 0xFF, (value >> 8) & 0xFF}); }

// Converts without a listing and writes the COD file; the file's bytes.
std::string convert(Coff& coff, Coff2Cod& converter) {
  // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value. After a failure here the code runs on, and the caller's size check is what
  // stops the test.
  EXPECT_NE(converter.transform(coff, 0, true), nullptr);
  EXPECT_TRUE(converter.preWrite(converter.codFileName()));
  EXPECT_TRUE(converter.write(converter.codFileName()));
  return readFile(converter.codFileName());
}

// Longer than both name limits: the short symbol record keeps 12 characters of it and the long
// record 127.
const std::string kLongName(200, 'L');

// Core14, two bytes a word. .text starts at word 0x7F00, byte 0xFE00, and
// its 0x400 bytes cross into page 1 at byte 0x10000. .romdat holds 3 bytes
// at word 0x10, bytes 0x20 to 0x22. Data sections and empty code stay out.
CoffBuilder core14Executable() {
  CoffBuilder coff = executable(core14, 14);
  // The returned number ties symbols to their section. The pattern repeats after 251 bytes, so the
  // second half of .text starts with 512 % 251 = 10 and not with 0; swapped code blocks would
  // show.
  int text = coff.addSection(section(".text", code, pattern(0x400), 0x7F00));
  // Three bytes leave the last 14-bit word half filled. The block holds data up to byte 0x22, but
  // the expected memory range ends at 0x23, the end of that word.
  int rom = coff.addSection(section(".romdat", romdata, "\x11\x22\x33", 0x10));
  int data = coff.addSection(section(".data", idata, "\x44\x55", 0x20));
  coff.addSection(section(".empty", code, "", 0x100));
  coff.addSymbol(fileSymbol("main.asm"));
  coff.addSymbol(CoffBuilder::Symbol("main", 0x7F00, int16_t(text), 0, cExt));
  coff.addSymbol(CoffBuilder::Symbol("averyveryverylongname", 0x7F02, int16_t(text), 0, cExt));
  // The value needs more than 16 bits. The short record keeps the low half, 0x2345, stored as 45
  // 23; the long record keeps the whole value as 00 01 23 45. Its section holds data, so its type
  // is 47 and not 46.
  coff.addSymbol(CoffBuilder::Symbol("var", 0x12345, int16_t(data), 0, cStat));
  // Section numbers -1 and 0 belong to no section. Neither this symbol nor the next one gets a
  // record in the two symbol tables.
  coff.addSymbol(CoffBuilder::Symbol("absolute", 5, -1, 0, cExt));
  coff.addSymbol(CoffBuilder::Symbol("undefined", 0, 0, 0, cExt));
  coff.addSymbol(CoffBuilder::Symbol("lbl", 0x10, int16_t(rom), 0, cLabel));
  coff.addSymbol(CoffBuilder::Symbol("auto", 3, int16_t(text), 0, 1)); // C_AUTO: no record
  coff.addSymbol(CoffBuilder::Symbol(kLongName, 0xFFFFFFFF, int16_t(text), 0, cExt));
  coff.addSymbol(fileSymbol("second.asm"));
  // A repeated name still gets a source entry of its own, so the block of source names holds three
  // records.
  coff.addSymbol(fileSymbol("main.asm"));
  return coff;
}

TEST(Conversion, Core14ExecutableGivesTheseBlocks) {
  // Date and Time in the directory come from the clock and the local zone, so both are fixed. 1970
  // has 365 days, which puts the date at the first of January 1971; Time is hours times 100 plus
  // minutes, 13 * 100 + 7 = 1307.
  useUtc();
  platform::setClockForTests(86400 * 365 + 3600 * 13 + 60 * 7); // 01Jan71 13:07
  // A path short enough for Source, whatever TMPDIR is, and not the file
  // name alone: Source keeps it whole.
  TempDir dir;
  // Declared after dir and so destroyed before it: the test leaves the directory before the
  // directory object goes.
  WorkingDirectory inside(dir.path());
  ASSERT_EQ(::mkdir("out", 0700), 0);
  std::unique_ptr<Coff> coff = readExecutable(core14Executable(), "out/prog.cof");
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  std::string file = convert(*coff, converter);
  // Cleared before the checks below, since a failing ASSERT returns at once and would leave the
  // fixed clock to later tests.
  platform::clearClockForTests();

  // Directories 0 and 1; code: page 0 slots 0 and 127, page 1 slot 0; then
  // symbols, source names, no line records, memory ranges of pages 0 and 1,
  // long symbols.
  ASSERT_EQ(file.size(), 10u * 512);
  const std::string cod = "out/prog.cod";
  const std::string notice = "Free software toolchain; provided as is, without warranty.";
  // One length byte, 127 characters, the type 46 in two bytes and a four-byte value: 134 bytes.
  // The length byte gives the shortened length, not 200.
  std::string longSymbol = bytes({127}) + std::string(127, 'L') + bytes({46, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  // A row is a label, a block number, an offset in that block and the bytes expected there. Index
  // entries are block numbers: byte 0xFE00 / 512 is slot 127, found at offset 2 * 127 = 254.
  // Tables are given as first and last block, both included, so 5, 5 is one block of symbols and
  // 0, 0 means no line records. Texts carry a length byte and are filled up with zeros.
  const std::vector<BlockBytes> rows = {
      {"directory 0: Index[0]", 0, 0, field16(2)},
      {"directory 0: Index[127]", 0, 254, field16(3)},
      {"directory 0: Source", 0, field::SourceLen, bytes({int(cod.size())}) + cod + zeros(63 - cod.size())},
      {"directory 0: Date, Time", 0, field::DateLen, bytes({7}) + "01Jan71" + field16(1307)},
      {"directory 0: Version", 0, field::VersionLen, bytes({10}) + "QUELM 3.10" + zeros(9)},
      {"directory 0: Compiler", 0, field::CompilerLen, zeros(12)},
      {"directory 0: Notice", 0, field::NoticeLen, bytes({int(notice.size())}) + notice + zeros(63 - notice.size())},
      {"directory 0: SymTab to LineEnd", 0, field::SymTab,
       field16(5) + field16(5) + field16(6) + field16(6) + field16(0) + field16(0)},
      {"directory 0: AddrSize to CodType", 0, field::AddrSize,
       bytes({0}) + field16(0) + field16(1) + field16(7) + field16(7) + field16(0) + field16(0) + field16(1)},
      {"directory 0: Processor to MessEnd", 0, field::ProcessorLen,
       bytes({7}) + "K14-001" + zeros(1) + field16(9) + field16(9) + field16(0) + field16(0) + zeros(42)},
      {"directory 1: Index", 1, 0, field16(4) + zeros(254)},
      {"directory 1: texts empty", 1, field::SourceLen, zeros(field::SymTab - field::SourceLen)},
      {"directory 1: ranges", 1, field::SymTab, zeros(12)},
      {"directory 1: HighAddr, NextDir, MemMapOfs, MemMapEnd, no locals, CodType", 1, field::AddrSize,
       bytes({0}) + field16(1) + field16(0) + field16(8) + field16(8) + zeros(4) + field16(1) + zeros(9)},
      {"page 0 slot 0: .romdat at byte 0x20", 2, 0, zeros(0x20) + "\x11\x22\x33" + zeros(512 - 0x23)},
      {"page 0 slot 127: .text bytes 0 to 0x1FF", 3, 0, pattern(0x400).substr(0, 0x200)},
      {"page 1 slot 0: .text bytes 0x200 to 0x3FF", 4, 0, pattern(0x400).substr(0x200)},
      {"short symbols", 5, 0,
       bytes({4, 'm', 'a', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 46, 0x00, 0x7F}) +
           bytes({12}) + "averyveryver" + bytes({46, 0x02, 0x7F}) +
           bytes({3, 'v', 'a', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 47, 0x45, 0x23}) +
           bytes({3, 'l', 'b', 'l', 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 0x10, 0x00}) +
           bytes({12}) + std::string(12, 'L') + bytes({46, 0xFF, 0xFF}) + zeros(512 - 5 * 16)},
      {"source names, one per .file entry", 6, 0,
       bytes({8}) + "main.asm" + zeros(55) + bytes({10}) + "second.asm" + zeros(53) + bytes({8}) + "main.asm" +
           zeros(55) + zeros(512 - 3 * 64)},
      {"memory ranges of page 0, by address", 7, 0,
       bytes({0x20, 0x00, 0x23, 0x00, 0x00, 0xFE, 0xFF, 0xFF}) + zeros(504)},
      {"memory ranges of page 1", 8, 0, bytes({0x00, 0x00, 0xFF, 0x01}) + zeros(508)},
      {"long symbols: whole names and 32-bit values, most significant byte first", 9, 0,
       bytes({4, 'm', 'a', 'i', 'n', 46, 0, 0x00, 0x00, 0x7F, 0x00}) +
           bytes({21}) + "averyveryverylongname" + bytes({46, 0, 0x00, 0x00, 0x7F, 0x02}) +
           bytes({3, 'v', 'a', 'r', 47, 0, 0x00, 0x01, 0x23, 0x45}) +
           bytes({3, 'l', 'b', 'l', 46, 0, 0x00, 0x00, 0x00, 0x10}) + longSymbol},
  };
  expectBlockBytes(file, rows);
  // The four records before the long one take 11 + 28 + 10 + 10 = 59 bytes. With its 134 bytes,
  // 193 are used, and the other 319 of the block must be zero.
  EXPECT_EQ(blockOf(file, 9).substr(11 + 28 + 10 + 10 + longSymbol.size()), zeros(512 - 59 - longSymbol.size()));
  // Keys are symbol table indexes, values are positions among the source names. A .file symbol
  // takes two entries, itself and its auxiliary one: main.asm is at 0 and 1, eight symbols follow
  // at 2 to 9, so second.asm is at 10 and the last main.asm at 12.
  EXPECT_EQ(converter.cFileIndexMap, (std::map<std::size_t, int>{{0, 0}, {10, 1}, {12, 2}}));
}

// Core16E addresses bytes: a section's address is its byte address. Its
// .code crosses from page 1 into page 2; nothing lies in page 1 below it,
// and page 0 holds only three bytes of ROM data.
TEST(Conversion, ByteAddressedCoreGivesADirectoryPerPage) {
  TempDir dir;
  CoffBuilder builder = executable(core16e, 8);
  // Page 1 ends at byte 0x1FFFF, so 16 bytes go to offset 0xFFF0 of page 1, which is slot 127 at
  // 0x1F0, and 16 to the start of page 2.
  builder.addSection(section(".code", code, pattern(0x20), 0x1FFF0));
  // Added after .code but lying in a lower page: its block still comes first, as block 3. With one
  // byte per address the range ends exactly at the last data byte, 5 + 3 - 1 = 7, with no rounding
  // to a word.
  builder.addSection(section(".rom", romdata, "\x0a\x0b\x0c", 0x5));
  std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("b.out"));
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  std::string file = convert(*coff, converter);

  // Directories 0 to 2, code blocks page 0 slot 0, page 1 slot 127, page 2
  // slot 0, then the memory ranges of pages 0, 1 and 2.
  ASSERT_EQ(file.size(), 9u * 512);
  // The directories form a chain through NextDir: 0 names 1, 1 names 2, and 2 holds 0 as the end.
  // HighAddr is the page number, the upper 16 bits of the byte address.
  const std::vector<BlockBytes> rows = {
      {"directory 0: Index[0]", 0, 0, field16(3) + zeros(254)},
      {"directory 0: no symbols or names", 0, field::SymTab, zeros(12)},
      {"directory 0: HighAddr, NextDir, MemMapOfs, MemMapEnd", 0, field::HighAddr,
       field16(0) + field16(1) + field16(6) + field16(6)},
      {"directory 0: Processor, no long symbols", 0, field::ProcessorLen,
       bytes({8}) + "K16E-149" + field16(0) + field16(0)},
      {"directory 1: Index[127]", 1, 0, zeros(254) + field16(4)},
      {"directory 1: HighAddr, NextDir, MemMapOfs, MemMapEnd", 1, field::HighAddr,
       field16(1) + field16(2) + field16(7) + field16(7)},
      {"directory 2: Index[0]", 2, 0, field16(5) + zeros(254)},
      {"directory 2: HighAddr, NextDir, MemMapOfs, MemMapEnd", 2, field::HighAddr,
       field16(2) + field16(0) + field16(8) + field16(8)},
      {"page 0 slot 0: ROM data at byte 5", 3, 0, zeros(5) + "\x0a\x0b\x0c" + zeros(504)},
      {"page 1 slot 127: the first 16 bytes at its end", 4, 0, zeros(0x1F0) + pattern(0x20).substr(0, 16)},
      {"page 2 slot 0: the other 16", 5, 0, pattern(0x20).substr(16) + zeros(496)},
      {"page 0 range: last byte is the last byte of the data", 6, 0, bytes({5, 0, 7, 0}) + zeros(508)},
      {"page 1 range", 7, 0, bytes({0xF0, 0xFF, 0xFF, 0xFF}) + zeros(508)},
      {"page 2 range", 8, 0, bytes({0x00, 0x00, 0x0F, 0x00}) + zeros(508)},
  };
  expectBlockBytes(file, rows);
}

// Directories are made for the pages from 0 up to the highest one used, because a page's number is
// also its position in the converter's tables. Pages 0 and 1 therefore exist here with neither
// ranges nor code blocks.
TEST(Conversion, ASectionInAHighPageLeavesTheLowerPagesEmpty) {
  TempDir dir;
  CoffBuilder builder = executable(core14, 14);
  builder.addSection(section(".text", code, words({0x3005}), 0x10000)); // byte 0x20000, page 2
  std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("p.cof"));
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  ASSERT_NE(converter.transform(*coff, 0, true), nullptr);
  ASSERT_EQ(converter.cDirectory.size(), 3u);
  for (int page = 0; page < 3; ++page)
    EXPECT_EQ(converter.cDirectory[page].HighAddr, page);
  EXPECT_TRUE(converter.cMemoryMapList[0].empty());
  EXPECT_TRUE(converter.cMemoryMapList[1].empty());
  EXPECT_TRUE(converter.cRawDataMap[0].empty());
  EXPECT_TRUE(converter.cRawDataMap[1].empty());
  ASSERT_EQ(converter.cMemoryMapList[2].size(), 1u);
  // Ranges count from the start of their page: bytes 0x20000 and 0x20001 become 0 and 1.
  EXPECT_EQ(converter.cMemoryMapList[2].front().Start, 0);
  EXPECT_EQ(converter.cMemoryMapList[2].front().Last, 1);
  // The line table has a list for each of the three pages even though no listing was asked for.
  EXPECT_EQ(converter.cLineInfoTable.size(), 3u);
}

// Sections that share a block keep one range each; where they overlap, the
// one at the higher address wins.
TEST(Conversion, SectionsSharingABlock) {
  TempDir dir;
  CoffBuilder builder = executable(core14, 14);
  // Word addresses doubled give .a bytes 0 to 5, .b bytes 4 and 5, and .c bytes 6 and 7. So .b
  // replaces the last word of .a, 0x3333, and .c follows without a gap.
  builder.addSection(section(".a", code, words({0x1111, 0x2222, 0x3333}), 0x0));
  builder.addSection(section(".b", code, words({0x4444}), 0x2));
  builder.addSection(section(".c", code, words({0x5555}), 0x3));
  std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("s.cof"));
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  ASSERT_NE(converter.transform(*coff, 0, true), nullptr);
  ASSERT_EQ(converter.cRawDataMap[0].size(), 1u);
  // The length is passed because the block is raw bytes that may contain zeros. The last two of
  // the ten lie behind .c and show that the rest stays zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(converter.cRawDataMap[0][0].Bytes), 10),
            words({0x1111, 0x2222, 0x4444, 0x5555}) + zeros(2));
  std::vector<std::pair<int, int>> ranges;
  for (const MemoryMap& range : converter.cMemoryMapList[0])
    ranges.emplace_back(range.Start, range.Last);
  // Overlapping and adjoining ranges are not merged: 4 to 5 stays beside 0 to 5, although it lies
  // inside it.
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 5}, {4, 5}, {6, 7}}));
}

// A COD path longer than Source holds is still the name of the file written;
// Source keeps the file name alone.
TEST(Conversion, LongPathIsWrittenWholeAndSourceKeepsTheName) {
  TempDir dir;
  // Source has room for 63 characters behind its length byte. The separator, these 50 letters and
  // "/prog.cod" already take 60, so a temporary path of more than three characters makes the whole
  // too long.
  std::string deep = dir.path() + "/" + std::string(50, 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  CoffBuilder builder = executable(core14, 14);
  builder.addSection(section(".text", code, words({0x3005}), 0));
  std::unique_ptr<Coff> coff = readExecutable(builder, deep + "/prog.out");
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  std::string file = convert(*coff, converter);
  EXPECT_EQ(converter.codFileName(), deep + "/prog.cod");
  // Directory 0 is the first block, so a field's offset is also its offset in the file. The ten
  // bytes are the length, the eight characters of the name and the first zero of the filling.
  EXPECT_EQ(file.substr(field::SourceLen, 10), bytes({8}) + "prog.cod" + zeros(1));
  // The shortened name must not be used to open the output, which would put a file into the
  // current directory.
  EXPECT_FALSE(platform::pathExists("prog.cod"));
}

TEST(Conversion, SourceNameOfSixtyTwoCharactersIsTheLongestTaken) {
  TempDir dir;
  // Both sides of the limit: 62 must pass without a message, 63 must be refused although the
  // 64-byte record would have room for it behind the length byte.
  for (std::size_t length : {62u, 63u}) {
    CoffBuilder builder = executable(core14, 14);
    builder.addSection(section(".text", code, words({0x3005}), 0));
    std::string name(length, 'n');
    builder.addSymbol(fileSymbol(name));
    std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("n.cof"));
    ASSERT_TRUE(coff);
    // The executable is read before the child starts, so the output holds what the conversion
    // itself prints.
    RunResult run = runInChild([&] {
      Coff2Cod converter;
      std::exit(converter.transform(*coff, 0, true) != nullptr ? 0 : 1);
    });
    if (length == 62) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, "");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output,
                "Error - Source file '" + name + "' name exceeds file format maximum of 62 characters.\n");
    }
  }
}

// The bytes per word come from the processor table, whatever width the
// optional header claims: a word-addressed core places a section at twice its
// address, the byte-addressed one at its address.
TEST(Conversion, WidthsComeFromTheProcessorTable) {
  const struct {
    const char* name;
    uint32_t procType;
    uint32_t headerWidth;
    // Expected first byte of the section at address 0x10: 0x10 * 2 = 0x20 for the word-addressed
    // core, 0x10 for the other. A header width of 8 on Core14 must not turn this into one byte per
    // word.
    int16_t start;
  } cases[] = {
      {"Core14, header says 14", core14, 14, 0x20},
      {"Core14, header says 10", core14, 10, 0x20},
      {"Core14, header says 0", core14, 0, 0x20},
      {"Core14, header says 8", core14, 8, 0x20},
      {"Core16E, header says 8", core16e, 8, 0x10},
      {"Core16E, header says 16", core16e, 16, 0x10},
  };
  TempDir dir;
  for (const auto& c : cases) {
    CoffBuilder builder = executable(c.procType, c.headerWidth);
    // Two words are four bytes on either core, hence the range's end at start + 3.
    builder.addSection(section(".text", code, words({0x0000, 0x0000}), 0x10));
    std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("w.cof"));
    ASSERT_TRUE(coff) << c.name;
    Coff2Cod converter;
    ASSERT_NE(converter.transform(*coff, 0, true), nullptr) << c.name;
    ASSERT_EQ(converter.cMemoryMapList[0].size(), 1u) << c.name;
    EXPECT_EQ(converter.cMemoryMapList[0].front().Start, c.start) << c.name;
    EXPECT_EQ(converter.cMemoryMapList[0].front().Last, c.start + 3) << c.name;
  }
}

// Executables the conversion refuses, each with its message; the conversion
// then gives no image.
TEST(Conversion, RefusedExecutables) {
  struct Case {
    const char* name;
    CoffBuilder builder;
    std::string message;
  };
  // Takes the builder by value and gives it back with a valid code section, so that a case is
  // refused for its own defect and not for having no code.
  auto withCode = [](CoffBuilder coff) {
    coff.addSection(section(".text", code, words({0x3005}), 0));
    return coff;
  };
  // None of these three sections counts as program memory: initialized data, code without bytes,
  // and uninitialized data.
  CoffBuilder onlyData = executable(core14, 14);
  onlyData.addSection(section(".data", idata, "\x01\x02", 0));
  onlyData.addSection(section(".empty", code, "", 0));
  onlyData.addSection(section(".bss", udata, "", 0));
  // Built from Symbol directly, since fileSymbol would add the auxiliary entry. Two cases are
  // needed: here the table ends behind .file, while in the next one an ordinary symbol stands
  // where the auxiliary entry belongs.
  CoffBuilder fileLast = withCode(executable(core14, 14));
  fileLast.addSymbol(CoffBuilder::Symbol(".file", 0, -2, 0, cFile)); // no aux entry
  CoffBuilder fileNoAux = withCode(executable(core14, 14));
  fileNoAux.addSymbol(CoffBuilder::Symbol(".file", 0, -2, 0, cFile));
  fileNoAux.addSymbol(CoffBuilder::Symbol("main", 0, 1, 0, cExt));
  CoffBuilder beyond = executable(core14, 14);
  // The address itself fits in 32 bits, but doubling it does not: in 32-bit arithmetic the product
  // would wrap to 0 and pass for an ordinary address.
  beyond.addSection(section(".far", code, words({0x3005}), 0x80000000)); // byte 0x100000000
  const Case cases[] = {
      {"only data and empty code", onlyData,
       "Error - Coff file 'x.cof' must contain at least one 'code' or 'romdata' section.\n"},
      {"unknown processor", withCode(executable(0x0777, 14)),
       "Error - Coff file 'x.cof' is for an unknown processor (code 0x777).\n"},
      {".file as the last symbol", fileLast,
       "Error - Coff file 'x.cof' has a .file symbol without its auxiliary entry.\n"},
      {".file followed by a symbol", fileNoAux,
       "Error - Coff file 'x.cof' has a .file symbol without its auxiliary entry.\n"},
      {"code beyond 32-bit byte addresses", beyond,
       "Error - Coff file 'x.cof' has section '.far' beyond the program memory that a Cod file can address.\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("x.cof"), c.builder.build().bytes);
    RunResult run = runInChild([&] {
      // The messages quote the path as it was given, so the child opens plain 'x.cof' from inside
      // the directory. Status 2 keeps a failed chdir apart from a refusal.
      if (::chdir(dir.path().c_str()) != 0)
        std::exit(2);
      std::unique_ptr<Coff> coff(Coff::make("x.cof"));
      Coff2Cod converter;
      // Status 1 stands for a refusal. A file that could not be read gives 0, as does one that was
      // converted, so neither passes for the expected result.
      std::exit(coff && converter.transform(*coff, 0, false) == nullptr ? 1 : 0);
    });
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.output, c.message) << c.name;
  }
}

// The section decides the type, not the storage class: code and ROM data give 46, other sections
// 47. External, static and label symbols are mixed to show this.
TEST(Conversion, SymbolsOfSectionsAreAddressesOtherwiseConstants) {
  TempDir dir;
  CoffBuilder builder = executable(core14, 14);
  int text = builder.addSection(section(".text", code, words({0x3005}), 0));
  int rom = builder.addSection(section(".rom", romdata, words({1}), 0x10));
  int data = builder.addSection(section(".data", idata, "\x01", 0));
  int bss = builder.addSection(section(".bss", udata, "", 0));
  builder.addSymbol(CoffBuilder::Symbol("t", 0, int16_t(text), 0, cExt));
  builder.addSymbol(CoffBuilder::Symbol("r", 0, int16_t(rom), 0, cStat));
  builder.addSymbol(CoffBuilder::Symbol("d", 0, int16_t(data), 0, cLabel));
  builder.addSymbol(CoffBuilder::Symbol("b", 0, int16_t(bss), 0, cExt));
  // Unlike section numbers 0 and -1, which give no record, a number without a section still gives
  // one, as a constant.
  builder.addSymbol(CoffBuilder::Symbol("n", 0, 9, 0, cExt)); // no such section
  std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("t.cof"));
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  ASSERT_NE(converter.transform(*coff, 0, true), nullptr);
  std::string types;
  for (const Symbol& symbol : converter.cSymbols)
    types += std::string(symbol.Name, 1) + std::to_string(symbol.SymbolType) + " ";
  EXPECT_EQ(types, "t46 r46 d47 b47 n47 ");
  ASSERT_EQ(converter.cLongSymbols.size(), 5u);
  // The last record is the one for "n"; the long table must give it the same type as the short
  // one.
  EXPECT_EQ(converter.cLongSymbols.back().Type, 47);
}

// Entries go under source and line; code sections in name order, not in
// section order; entries of other sections stay out.
TEST(LineMap, SectionsInNameOrderEntriesInFileOrder) {
  TempDir dir;
  CoffBuilder builder = executable(core14, 14);
  CoffBuilder::Section zz = section(".zz", code, words({0, 0}), 0x10);
  zz.lines = {{0, 1, 0x11}, {0, 1, 0x10}, {0, 0, 0x10}};
  CoffBuilder::Section aa = section(".aa", code, words({0}), 0x20);
  aa.lines = {{0, 1, 0x20}, {4, 1, 0x20}};
  // ROM data goes into the COD image like code, but its line entries must not reach the line map.
  CoffBuilder::Section rom = section(".rom", romdata, words({0}), 0x30);
  rom.lines = {{0, 1, 0x30}};
  builder.addSection(zz);
  builder.addSection(aa);
  builder.addSection(rom);
  std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("m.cof"));
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  // Needs no transform before it. The executable has no symbols, so the source numbers 0 and 4 are
  // taken from the line entries as they are.
  converter.buildLineMap(*coff);

  std::vector<std::string> entries;
  for (const auto& source : converter.cLine)
    for (const auto& line : source.second)
      for (const LstLine& entry : line.second)
        entries.push_back(std::to_string(source.first) + ":" + std::to_string(line.first) + " " + entry.secName +
                          " " + std::to_string(entry.lineno.l_paddr));
  EXPECT_EQ(entries, (std::vector<std::string>{"0:0 .zz 16", "0:1 .aa 32", "0:1 .zz 17", "0:1 .zz 16",
                                               "4:1 .aa 32"}));
}

} // namespace
