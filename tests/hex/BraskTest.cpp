/*
 * Runs the brask program on COFF images built in memory and compares its messages, exit status and
 * hex files with exact expected texts. Most tests are tables of cases: executable() turns a list
 * of sections into an image, convert() runs brask on it and collects the files written, and
 * readBack() turns those files into a map from address to byte. Tests that look at messages call
 * runProgram themselves, because convert() passes /q. One test reaches the hex file through the
 * linker, and the last one has srec_cat read the files independently. Record texts are compared
 * where their shape matters, addresses and bytes where only the content does.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "CoffBuilder.h"
#include "IntelHexReader.h"
#include "FileSystem.h"
#include "RunProgram.h"
#include "Version.h"

namespace {

const uint32_t kCode = 0x20;     // section flags of code
const uint32_t kRomData = 0x100; // of ROM data
const uint32_t kData = 0x40;     // of initialised data
const uint32_t kCore14 = 0x0101; // processor codes of the table
const uint32_t kCore16E = 0x0195;

// Taken from Version rather than spelled out, so a new version text does not break the expected
// outputs. With /q the cases expect no banner at all.
std::string banner() {
  return std::string(Version::coff2hex()) + "\n" + Version::notice() + "\n";
}

const std::string kUsage =
    "Usage: brask [/a <hexformat>] [/r 0xBBBB-0xEEEE]... [/q] <coffFile>\n"
    "   where, <hexformat> is {INHX32, INHX8S, INHX8M} \n"
    "          0xBBBB is the beginning program memory address of a range to include\n"
    "          0xEEEE is the ending program memory address of a range to include\n"
    "   If no /r option is present, all rom sections will be included.\n\n";
const std::string kRangeMessage = "/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB\n";
const std::string kFormatMessage = "-a switch requires {INHX32, INHX8S, INHX8M}\n";
// The error count closes a run even when nothing was converted. A warning count follows only in
// the /V case.
const std::string kClean = "Errors    : 0\n\n";

// paddr counts program memory locations, not bytes. With 14-bit words a location takes two byte
// addresses, so paddr 0x10 lands at 0x20 in the hex file; with 8-bit words it lands at 0x10.
struct SectionContents {
  std::string name;
  uint32_t flags;
  uint32_t paddr;
  std::string bytes;
};

// Consecutive values make a lost, doubled or swapped byte visible: sequence(6, 1) is 01 02 03 04
// 05 06.
std::string sequence(int n, int first = 0) {
  std::string bytes;
  for (int i = 0; i < n; ++i)
    bytes += static_cast<char>(first + i);
  return bytes;
}

// The defaults give a 14-bit part; tests of byte-addressed memory pass kCore16E and 8. The code
// and the width are separate arguments so that a case can make them disagree.
std::string executable(const std::vector<SectionContents>& sections, uint32_t code = kCore14, uint32_t romWidth = 14) {
  CoffBuilder coff;
  coff.flags = 0x0002; // an executable
  coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, code, romWidth, 8);
  // Sections go in as listed, without sorting or merging, so a case controls their order in the
  // image and may leave gaps between them.
  for (const SectionContents& wanted : sections) {
    CoffBuilder::Section section(wanted.name, wanted.flags, wanted.bytes);
    section.paddr = wanted.paddr;
    section.vaddr = wanted.paddr;
    coff.addSection(section);
  }
  return coff.build().bytes;
}

TEST(Brask, CommandLine) {
  TempDir dir;
  writeFile(dir.file("prog.cof"), executable({{".code", kCode, 0, "\x01\x02"}}));
  // The table also fixes some finer rules. Options are accepted with / or - and in either case,
  // but the format name must be upper case. /q silences the run even right after a /r without a
  // value. A well-formed range that selects nothing reports 0 errors and still exits with 1.
  const struct {
    std::vector<std::string> arguments;
    std::string output;
    int status;
  } cases[] = {
      {{}, banner() + kUsage, 1},
      {{"/q"}, "", 1},
      {{"/r", "/q"}, "", 1},
      {{"/r"}, banner() + kUsage, 1},
      {{"prog.cof", "/r", "0x10-"}, banner() + kRangeMessage, 1},
      {{"prog.cof", "/r", "0x10-0x20-0x30"}, banner() + kRangeMessage, 1},
      {{"prog.cof", "/r", "0x20-0x10"}, banner() + kRangeMessage, 1},
      {{"prog.cof", "/a", "inhx32"}, banner() + kFormatMessage, 1},
      {{"prog.cof", "/a"}, banner() + kFormatMessage, 1},
      {{"/x", "prog.cof"}, banner() + kUsage, 1},
      {{"prog.cof", "other.cof"}, banner() + kUsage, 1},
      {{"missing.cof"}, banner() + "Error - Could not open Coff file 'missing.cof' for reading.\nErrors    : 1\n\n", 1},
      {{"prog.cof"}, banner() + kClean, 0},
      {{"/Q", "prog.cof"}, "", 0},
      {{"-A", "INHX8M", "/V", "prog.cof"}, banner() + "Errors    : 0\nWarnings  : 0\n\n", 0},
      {{"prog.cof", "/r", "0x100-0x200"}, banner() + kClean, 1},
  };
  for (const auto& c : cases) {
    RunResult result = runProgram("brask", c.arguments, dir.path());
    // The joined arguments name the failing case, as these cases have no name of their own.
    std::string line;
    for (const std::string& a : c.arguments)
      line += a + " ";
    EXPECT_EQ(result.output, c.output) << line;
    EXPECT_EQ(result.status, c.status) << line;
  }
}

// Runs brask on an executable in a fresh directory; returns the output files' texts by extension.
struct Conversion {
  RunResult run;
  // The key is the extension with its dot, such as ".hex". A file that brask did not write has no
  // entry, and looking it up with [] yields an empty string, so a missing file fails the
  // comparison with a non-empty expected text.
  std::map<std::string, std::string> files;
};

// Takes the arguments by value because it adds to them: /q in front and the input name at the end,
// so a case lists only the options it is about.
Conversion convert(const std::string& image, std::vector<std::string> arguments) {
  TempDir dir;
  writeFile(dir.file("prog.cof"), image);
  arguments.push_back("prog.cof");
  arguments.insert(arguments.begin(), "/q");
  Conversion conversion;
  conversion.run = runProgram("brask", arguments, dir.path());
  // All three extensions are tried whatever the format. The texts are copied into the result,
  // which therefore does not depend on dir after the return.
  for (const char* ext : {".hex", ".hxl", ".hxh"})
    if (platform::pathExists(dir.file(std::string("prog") + ext)))
      conversion.files[ext] = readFile(dir.file(std::string("prog") + ext));
  return conversion;
}

TEST(Brask, SectionSelection) {
  const std::string b0to7 = "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7";
  // The expected records can be worked out by hand. In the first case zcode starts at word 0x10,
  // byte 0x20, and its five bytes get a zero to fill the last word: count 06, address 0020. In the
  // /r 0x1-0x2 case words 1 and 2 are bytes 2 to 5, which hold B2 to B5.
  const struct {
    const char* name;
    std::string image;
    std::vector<std::string> arguments;
    // A record does not run on from one section into the next, even where they touch: sections at
    // words 0 and 1 give one record at 0000 and another at 0002. The INHX8S case leaves this empty
    // because its two files are checked in the loop.
    std::string hex;
  } cases[] = {
      {"at twice s_paddr, odd length padded, data left out, sorted by address",
       executable({{"zcode", kCode, 0x10, "\x01\x02\x03\x04\x05"},
                   {"arom", kRomData, 0x40, "\xAA\xBB"},
                   {"idata", kData, 0x08, "\xEE\xEE"},
                   {"empty", kCode, 0x00, ""}}),
       {},
       ":020000040000FA\n:06002000010203040500CB\n:02008000AABB19\n:00000001FF\n"},
      {"no code or ROM data", executable({{"idata", kData, 0x08, "\xEE\xEE"}}), {}, ":00000001FF\n"},
      {"/r 0x1-0x2 on 14-bit words", executable({{".code", kCode, 0, b0to7}}), {"/r", "0x1-0x2"},
       ":020000040000FA\n:04000200B2B3B4B52C\n:00000001FF\n"},
      {"two ranges give two runs", executable({{".code", kCode, 0, b0to7}}),
       {"/r", "0x0-0x0", "/R", "0x2-0x2"},
       ":020000040000FA\n:02000000B0B19D\n:02000400B4B591\n:00000001FF\n"},
      {"decimal range, dash form", executable({{".code", kCode, 0, b0to7}}), {"-r", "1-1"},
       ":020000040000FA\n:02000200B2B397\n:00000001FF\n"},
      {"/r -0x20 starts at 0", executable({{".code", kCode, 0, "\x01\x02"}}), {"/r", "-0x20"},
       ":020000040000FA\n:020000000102FB\n:00000001FF\n"},
      {"8-bit words: steps of two byte addresses", executable({{".code", kCode, 0x100, b0to7}}, kCore16E, 8),
       {"/r", "0x102-0x105"}, ":020000040000FA\n:04010200B2B3B4B52B\n:00000001FF\n"},
      {"a range over two following sections gives two ranges",
       executable({{"a", kCode, 0, "\x01\x02"}, {"b", kCode, 1, "\x03\x04"}}), {"/r", "0-1"},
       ":020000040000FA\n:020000000102FB\n:020002000304F5\n:00000001FF\n"},
      // On 8-bit words every byte is a location: a section of odd length is
      // written as it is, and the next section's first byte only once.
      {"8-bit words, a section right after an odd one",
       executable({{"a", kRomData, 0x100, "\x01\x02\x03"}, {"b", kCode, 0x103, "\x09\x08"}}, kCore16E, 8), {},
       ":020000040000FA\n:03010000010203F6\n:020103000908E9\n:00000001FF\n"},
      {"8-bit words, the same with /r: the one byte selected",
       executable({{"a", kRomData, 0x100, "\x01\x02\x03"}, {"b", kCode, 0x103, "\x09\x08"}}, kCore16E, 8),
       {"/r", "0x102-0x102"}, ":020000040000FA\n:0101020003F9\n:00000001FF\n"},
      {"8-bit words, a section ending at the last byte of a code page: nothing at 0x8000",
       executable({{"table", kRomData, 0x7FFD, "\xA1\xA2\xA3"}}, kCore16E, 8), {},
       ":020000040000FA\n:037FFD00A1A2A39B\n:00000001FF\n"},
      // Only the width counts: the processor code is not looked up.
      {"unknown processor, 14-bit words", executable({{".code", kCode, 0x10, "\x01\x02"}}, 0x1234, 14), {},
       ":020000040000FA\n:020020000102DB\n:00000001FF\n"},
      {"unknown processor, 8-bit words", executable({{".code", kCode, 0x10, "\x01\x02"}}, 0x1234, 8), {},
       ":020000040000FA\n:020010000102EB\n:00000001FF\n"},
      {"known processor, header width decides", executable({{".code", kCode, 0x10, "\x01\x02"}}, kCore14, 8), {},
       ":020000040000FA\n:020010000102EB\n:00000001FF\n"},
      {"INHX8S pair", executable({{".code", kCode, 0, "\x11\x22\x33\x44"}}), {"/a", "INHX8S"}, ""},
  };
  for (const auto& c : cases) {
    Conversion conversion = convert(c.image, c.arguments);
    // An executable without code or ROM data still succeeds and gives a file with just the end
    // record. That differs from a /r that misses every section, which exits with 1.
    EXPECT_EQ(conversion.run.status, 0) << c.name;
    // INHX8S splits each word over two files: 11 22 33 44 puts the low bytes 11 33 in .hxl and the
    // high bytes 22 44 in .hxh, both from word address 0.
    if (c.arguments.size() == 2 && c.arguments[1] == "INHX8S") {
      EXPECT_EQ(conversion.files[".hxl"], ":020000001133BA\n:00000001FF\n") << c.name;
      EXPECT_EQ(conversion.files[".hxh"], ":02000000224498\n:00000001FF\n") << c.name;
    } else {
      EXPECT_EQ(conversion.files[".hex"], c.hex) << c.name;
    }
  }
}

// The files of a conversion read back by address: the .hex file, or both
// files of the INHX8S pair with each byte at its byte address.
HexMemory readBack(Conversion& conversion, const std::string& format) {
  HexMemory memory;
  // The last two arguments are the step and the offset that undo the split: the byte at address n
  // of .hxl belongs at 2n and that of .hxh at 2n + 1. So 0x80 in the two files stands for 0x100
  // and 0x101.
  bool read = format == "INHX8S" ? readIntelHex(conversion.files[".hxl"], memory, 2, 0) &&
                                       readIntelHex(conversion.files[".hxh"], memory, 2, 1)
                                 : readIntelHex(conversion.files[".hex"], memory);
  // This has to be an EXPECT: the ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(read) << format << ": not well-formed Intel HEX";
  return memory;
}

// On 8-bit program memory (Core16E) each byte that a code or ROM-data section
// holds lies at its own byte address, and /r selects bytes by that address. In
// every format the files, read back by address, hold the selected bytes of the
// sections, each address once, and nothing else.
TEST(Brask, ByteAddressedSectionsReadBackByAddress) {
  struct Bytes {
    uint64_t address;
    std::string bytes;
  };
  const std::string b0to7 = "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7";
  // These fill 0x100 to 0x105 without a gap, with both joints next to odd lengths. A padding byte
  // after the first section would land on 0x103, which belongs to the second.
  const std::vector<SectionContents> adjacent = {
      {"image", kRomData, 0x100, "\x01\x02\x03"}, {"text", kRomData, 0x103, "\x04"}, {"code", kCode, 0x104, "\x05\x06"}};
  // The first section fills 0x7FFD to 0x7FFF and the next starts at 0x8002, so a byte at 0x8000 or
  // 0x8001 can only be one that no section holds.
  const std::vector<SectionContents> pageEnd = {{"table", kRomData, 0x7FFD, "\xA1\xA2\xA3"},
                                                {"next", kCode, 0x8002, "\xC0\xC1"}};
  // Both ends of a range are included: with b0 at 0x30, the range 0x35-0x36 selects b5 and b6. Odd
  // and even bounds are mixed because INHX8S sends even addresses to one file and odd ones to the
  // other, so the two files may differ in start and length.
  const struct {
    const char* name;
    std::vector<SectionContents> sections;
    std::vector<std::string> ranges; // the /r values
    std::vector<Bytes> expected;
  } cases[] = {
      {"odd start, odd length", {{"a", kRomData, 0x101, "\x01\x02\x03"}, {"d", kData, 0x104, "\xEE\xEE"}}, {},
       {{0x101, "\x01\x02\x03"}}},
      {"odd start, even length, across a 16-byte block", {{"a", kCode, 0x10D, sequence(6, 1)}}, {},
       {{0x10D, sequence(6, 1)}}},
      {"adjacent sections of odd, odd and even length", adjacent, {}, {{0x100, "\x01\x02\x03\x04\x05\x06"}}},
      {"a section ending at 0xFFFF", {{"top", kRomData, 0xFFFD, "\xA1\xA2\xA3"}}, {}, {{0xFFFD, "\xA1\xA2\xA3"}}},
      {"a section ending at a code page's end, the next page's section at 0x8002", pageEnd, {},
       {{0x7FFD, "\xA1\xA2\xA3"}, {0x8002, "\xC0\xC1"}}},
      {"/r on the even byte inside an odd-start section", pageEnd, {"0x7ffe-0x7ffe"}, {{0x7FFE, "\xA2"}}},
      {"/r to the page's end", pageEnd, {"0x7ffe-0x7fff"}, {{0x7FFE, "\xA2\xA3"}}},
      {"/r past the page's end", pageEnd, {"0x7fff-0x8002"}, {{0x7FFF, "\xA3"}, {0x8002, "\xC0"}}},
      {"/r odd to even", {{"a", kCode, 0x30, b0to7}}, {"0x35-0x36"}, {{0x35, "\xb5\xb6"}}},
      {"/r odd to odd", {{"a", kCode, 0x100, b0to7}}, {"0x101-0x103"}, {{0x101, "\xb1\xb2\xb3"}}},
      {"/r even to even", {{"a", kCode, 0x100, b0to7}}, {"0x102-0x104"}, {{0x102, "\xb2\xb3\xb4"}}},
      {"/r across adjacent sections", adjacent, {"0x102-0x104"}, {{0x102, "\x03\x04\x05"}}},
      {"/r twice: a section's first and last byte", {{"a", kCode, 0x100, b0to7}}, {"0x100-0x100", "0x107-0x107"},
       {{0x100, "\xb0"}, {0x107, "\xb7"}}},
      {"/r over everything", adjacent, {"0-0xFFFF"}, {{0x100, "\x01\x02\x03\x04\x05\x06"}}},
  };
  for (const auto& c : cases) {
    // Spans are spread out to one entry per address. Comparing whole maps then catches a missing
    // byte, a wrong byte and an extra byte in a single check.
    std::map<uint64_t, uint8_t> expected;
    for (const Bytes& span : c.expected)
      for (std::size_t i = 0; i < span.bytes.size(); ++i)
        expected[span.address + i] = static_cast<uint8_t>(span.bytes[i]);
    for (const char* format : {"INHX32", "INHX8M", "INHX8S"}) {
      std::vector<std::string> arguments = {"/a", format};
      for (const std::string& range : c.ranges)
        arguments.insert(arguments.end(), {"/r", range});
      Conversion conversion = convert(executable(c.sections, kCore16E, 8), arguments);
      EXPECT_EQ(conversion.run.status, 0) << c.name << ", " << format;
      HexMemory memory = readBack(conversion, format);
      EXPECT_EQ(memory.bytes, expected) << c.name << ", " << format;
      // A map keeps one value per address, so a byte written twice with the same value would pass
      // the comparison above; the list of repeated addresses shows it.
      EXPECT_TRUE(memory.repeated.empty()) << c.name << ", " << format << ": an address written twice";
    }
  }
}

// Where every section starts and ends on even byte addresses (as every
// section of a 16-bit-word core does), 8-bit program memory gives the records
// that it always gave: the same counts, addresses and order in every format,
// and an INHX8S pair whose two files have records of the same shape.
TEST(Brask, EvenSectionsKeepTheirRecords) {
  const std::string b0to7 = "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7";
  // Here the exact records count, not just their content. A record ends at a 16-byte boundary of
  // its own file's addresses: 18 bytes from 0x10E split into 2 up to 0x10F and 16 from 0x110. In
  // the INHX8S files the same bytes are nine per file from 0x10E / 2 = 0x87 to 0x8F, which fits
  // one record.
  const struct {
    const char* name;
    std::vector<SectionContents> sections;
    std::vector<std::string> ranges; // the /r values
    std::string hex;                 // INHX32; INHX8M is the same without the first record
    std::string hxl, hxh;
  } cases[] = {
      {"one section", {{"a", kCode, 0x100, "\x11\x22\x33\x44"}}, {},
       ":020000040000FA\n:040100001122334451\n:00000001FF\n", ":0200800011333A\n:00000001FF\n",
       ":02008000224418\n:00000001FF\n"},
      {"adjacent sections, the first across a 16-byte block",
       {{"a", kCode, 0x10E, sequence(18, 1)}, {"b", kRomData, 0x120, "\xAA\xBB"}}, {},
       ":020000040000FA\n:02010E000102EC\n:10011000030405060708090A0B0C0D0E0F10111237\n:02012000AABB78\n"
       ":00000001FF\n",
       ":0900870001030507090B0D0F111F\n:01009000AAC5\n:00000001FF\n",
       ":09008700020406080A0C0E101216\n:01009000BBB4\n:00000001FF\n"},
      {"/r on even bounds", {{"a", kCode, 0x100, b0to7}}, {"0x102-0x105"},
       ":020000040000FA\n:04010200B2B3B4B52B\n:00000001FF\n", ":02008100B2B417\n:00000001FF\n",
       ":02008100B3B515\n:00000001FF\n"},
  };
  for (const auto& c : cases) {
    const std::string image = executable(c.sections, kCore16E, 8);
    std::vector<std::string> ranges;
    for (const std::string& range : c.ranges)
      ranges.insert(ranges.end(), {"/r", range});
    std::vector<std::string> arguments = ranges;
    Conversion inhx32 = convert(image, arguments);
    EXPECT_EQ(inhx32.files[".hex"], c.hex) << c.name;
    arguments.insert(arguments.end(), {"/a", "INHX8M"});
    Conversion inhx8m = convert(image, arguments);
    // Putting the extended address record in front of the INHX8M text lets one expected string
    // serve both formats.
    EXPECT_EQ(":020000040000FA\n" + inhx8m.files[".hex"], c.hex) << c.name;
    // Starts again from the ranges alone, so that the INHX8M option does not stay in the list next
    // to INHX8S.
    arguments = ranges;
    arguments.insert(arguments.end(), {"/a", "INHX8S"});
    Conversion inhx8s = convert(image, arguments);
    EXPECT_EQ(inhx8s.files[".hxl"], c.hxl) << c.name;
    EXPECT_EQ(inhx8s.files[".hxh"], c.hxh) << c.name;
  }
}

// A new user's Core16E part whose last ROM-data section ends at the last byte
// of its code page, linked through the link shell: the HEX file holds that
// section's three bytes and no byte outside the page (.cinit, the empty
// initialisation table, lies at 0 before the code).
TEST(Brask, LinkedSectionEndingAtItsCodePage) {
  TempDir dir;
  CoffBuilder object;
  object.optionalHeader.procType = 0x01ac; // K16E-172
  // The length is given because the second byte is zero: made from the literal alone, the string
  // would end after 0x12.
  object.addSection(CoffBuilder::Section("code", kCode, std::string("\x12\x00", 2)));
  object.addSection(CoffBuilder::Section("table", kRomData, "\xA1\xA2\xA3"));
  writeFile(dir.file("main.o"), object.build().bytes);
  // The page named last is exactly as long as the table section, three bytes, so a padding byte
  // would fall outside it at 0x8000.
  writeFile(dir.file("part.lkr"), "CODEPAGE NAME=low START=0x0 END=0x7FF\n"
                                  "CODEPAGE NAME=last START=0x7FFD END=0x7FFF\n"
                                  "SECTION NAME=table ROM=last\n");
  RunResult run = runProgram("ostrel", {"/q", "main.o", "part.lkr", "/o", "part.cof"}, dir.path());
  // Stops here if the link fails, with the linker's output as the message, since the hex file is
  // only worth reading after a successful link.
  ASSERT_EQ(run.status, 0) << run.output;
  // The two zero bytes at 0 are .cinit, which pushes the code 12 00 to address 2. The last record
  // holds three bytes from 7FFD and no fourth. Nothing here calls brask directly: the ostrel run
  // itself has to leave part.hex beside part.cof.
  EXPECT_EQ(readFile(dir.file("part.hex")),
            ":020000040000FA\n:020000000000FE\n:020002001200EA\n:037FFD00A1A2A39B\n:00000001FF\n");
}

TEST(Brask, UnusableInputsWriteNothing) {
  // An object without an optional header, which executable() cannot make because it always sets
  // one. The case expects two errors, one for the header and one for the unknown width.
  CoffBuilder noHeader(CoffBuilder::Variant::gnu);
  noHeader.addSection(CoffBuilder::Section(".code", kCode, "\x01\x02"));
  // The address limits follow from the units. Word 0x7FFC is byte 0xFFF8, so 16 bytes run to
  // 0x10007, past what INHX8M can address. INHX8S halves addresses and reaches byte 0x1FFFF, so
  // two bytes from there put the second at word 0x10000. Word 0x80000000 is byte 0x100000000,
  // which no longer fits in 32 bits. The two format limits exit with 255, the other cases with 1.
  const struct {
    const char* name;
    std::string image;
    std::vector<std::string> arguments;
    std::string output;
    int status;
  } cases[] = {
      {"width 10, for a processor the table does not know", executable({{".code", kCode, 0, "\x01\x02"}}, 0x1234, 10),
       {}, "Error - Coff file 'prog.cof' has the unsupported program memory width 10.\n", 1},
      {"program memory width 0", executable({{".code", kCode, 0, "\x01\x02"}}, kCore14, 0), {},
       "Error - Coff file 'prog.cof' has the unsupported program memory width 0.\n", 1},
      {"no optional header", noHeader.build().bytes, {},
       "Error - Coff file 'prog.cof' missing optional file header.\n"
       "Error - Coff file 'prog.cof' has no optional file header; its program memory width is unknown.\n",
       1},
      {"ranges miss every section", executable({{".code", kCode, 0, "\x01\x02"}}), {"/r", "0x10-0x20"}, "", 1},
      {"INHX8M above 64 KiB", executable({{".code", kCode, 0x7FFC, sequence(16)}}), {"/a", "INHX8M"},
       "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n", 255},
      {"8-bit words, /r on the byte after a section's end",
       executable({{"table", kRomData, 0x7FFD, "\xA1\xA2\xA3"}}, kCore16E, 8), {"/r", "0x8000-0x8000"}, "", 1},
      {"8-bit words, INHX8S with a byte at word address 0x10000",
       executable({{".code", kCode, 0x1FFFF, "\x01\x02"}}, kCore16E, 8), {"/a", "INHX8S"},
       "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n", 255},
      {"beyond 4 GB of byte addresses", executable({{".code", kCode, 0x80000000u, "\x01\x02"}}), {},
       "Error - Section '.code' lies beyond the byte addresses of a hex file.\n", 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // A fresh directory for each case: the check that no hex file exists would otherwise also see
    // files left by an earlier case.
    TempDir dir;
    writeFile(dir.file("prog.cof"), c.image);
    arguments.push_back("prog.cof");
    RunResult result = runProgram("brask", arguments, dir.path());
    // An empty expected message means that nothing was selected, which counts as 0 errors although
    // the status is 1. Otherwise one message is one error, except in the case handled next.
    std::string expected = banner() + c.output + "Errors    : " + (c.output.empty() ? "0" : "1") + "\n\n";
    if (std::string(c.name) == "no optional header")
      expected = banner() + c.output + "Errors    : 2\n\n";
    EXPECT_EQ(result.output, expected) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
    for (const char* ext : {"hex", "hxl", "hxh"})
      EXPECT_FALSE(platform::pathExists(dir.file(std::string("prog.") + ext))) << c.name << " " << ext;
  }
}

TEST(Brask, OutputNamesBesideTheExecutable) {
  TempDir dir;
  // The quotes keep a directory path with spaces in one piece for the shell.
  ASSERT_EQ(std::system(("mkdir -p '" + dir.file("my.dir") + "'").c_str()), 0);
  const std::string image = executable({{".code", kCode, 0, "\x01\x02"}});
  // Only the last extension is replaced, so prog.rel.cof gives prog.rel.hex, and a name without
  // one gets .hex added. The dot in my.dir must not be taken for an extension: my.dir/prog becomes
  // my.dir/prog.hex, not my.hex.
  const struct {
    std::string input, output;
  } cases[] = {
      {"prog.cof", "prog.hex"},        {"prog", "prog.hex"},   {"prog.rel.cof", "prog.rel.hex"},
      {"a.out", "a.hex"},              {"my.dir/prog", "my.dir/prog.hex"},
      {"my.dir/prog.cof", "my.dir/prog.hex"},
  };
  for (const auto& c : cases) {
    writeFile(dir.file(c.input), image);
    RunResult result = runProgram("brask", {"/q", c.input}, dir.path());
    EXPECT_EQ(result.status, 0) << c.input;
    EXPECT_EQ(readFile(dir.file(c.output)), ":020000040000FA\n:020000000102FB\n:00000001FF\n") << c.input;
  }
}

} // namespace

namespace {

// A second reader that we did not write: srec_cat turns each format back into
// a memory image, which must equal the sections' bytes at their byte addresses.
TEST(Brask, ReadBackBySrecCat) {
  // The shell returns a non-zero status when it cannot find the program; the test is then skipped
  // rather than failed.
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "srec_cat is not installed";
  // Word 0x7FF0 is byte 0xFFE0, so 64 bytes end at 0x1001F and INHX32 needs a second extended
  // address record. Word 0x7FD0 is byte 0xFFA0 and ends at 0xFFDF. For INHX8S, -unsplit 2 0 and 2
  // 1 spread the two files over even and odd addresses before they are joined.
  const struct {
    const char* format;
    const char* reader;
    uint32_t high; // INHX32 crosses a 64 KiB boundary, the others stay below
  } cases[] = {
      {"INHX32", "prog.hex -intel", 0x7FF0},
      {"INHX8M", "prog.hex -intel", 0x7FD0},
      {"INHX8S", "prog.hxl -intel -unsplit 2 0 prog.hxh -intel -unsplit 2 1", 0x7FD0},
  };
  for (const auto& c : cases) {
    // The low section has an odd length, 37 bytes from byte 0x0A, so padding is covered too. The
    // idata section would show up at byte 0x200 if it were written by mistake.
    const std::string image = executable({{"low", kCode, 0x0005, sequence(37, 1)},
                                          {"high", kRomData, c.high, sequence(64, 0x40)},
                                          {"idata", kData, 0x0100, "\xEE\xEE"}});
    // The image starts at address 0 and ends with the high section. It is filled with zeros
    // because the gaps between sections read back as zeros in the binary file, and the padding
    // byte is zero as well.
    std::string memory(2 * c.high + 64, '\0');
    memory.replace(2 * 0x0005, 37, sequence(37, 1));
    memory.replace(2 * c.high, 64, sequence(64, 0x40));
    TempDir dir;
    writeFile(dir.file("prog.cof"), image);
    RunResult result = runProgram("brask", {"/q", "/a", c.format, "prog.cof"}, dir.path());
    ASSERT_EQ(result.status, 0) << c.format;
    std::string command = "cd '" + dir.path() + "' && srec_cat " + c.reader + " -o memory.bin -binary";
    // Checked with ASSERT because memory.bin cannot be relied on when srec_cat reports a failure,
    // for instance on a bad checksum.
    ASSERT_EQ(std::system(command.c_str()), 0) << c.format;
    std::string readBack = readFile(dir.file("memory.bin"));
    // The padded byte of the odd-length section is part of the output.
    EXPECT_EQ(readBack, memory) << c.format;
  }
}

} // namespace
