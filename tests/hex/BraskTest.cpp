#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "CoffBuilder.h"
#include "Platform.h"
#include "RunProgram.h"
#include "Version.h"

namespace {

const uint32_t kCode = 0x20;     // section flags of code
const uint32_t kRomData = 0x100; // of ROM data
const uint32_t kData = 0x40;     // of initialised data
const uint32_t kCore14 = 0x0101; // processor codes of the table
const uint32_t kCore16E = 0x0195;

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
const std::string kClean = "Errors    : 0\n\n";

struct SectionContents {
  std::string name;
  uint32_t flags;
  uint32_t paddr;
  std::string bytes;
};

std::string sequence(int n, int first = 0) {
  std::string bytes;
  for (int i = 0; i < n; ++i)
    bytes += static_cast<char>(first + i);
  return bytes;
}

std::string executable(const std::vector<SectionContents>& sections, uint32_t code = kCore14, uint32_t romWidth = 14) {
  CoffBuilder coff;
  coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, code, romWidth, 8);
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
  std::map<std::string, std::string> files;
};

Conversion convert(const std::string& image, std::vector<std::string> arguments) {
  TempDir dir;
  writeFile(dir.file("prog.cof"), image);
  arguments.push_back("prog.cof");
  arguments.insert(arguments.begin(), "/q");
  Conversion conversion;
  conversion.run = runProgram("brask", arguments, dir.path());
  for (const char* ext : {".hex", ".hxl", ".hxh"})
    if (platform::pathExists(dir.file(std::string("prog") + ext)))
      conversion.files[ext] = readFile(dir.file(std::string("prog") + ext));
  return conversion;
}

TEST(Brask, SectionSelection) {
  const std::string b0to7 = "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7";
  const struct {
    const char* name;
    std::string image;
    std::vector<std::string> arguments;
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
      // On 8-bit words a section may start at any byte: the byte that makes an
      // odd section whole words is the next section's, so no address gets two values.
      {"8-bit words, a section right after an odd one: the padding is its first byte",
       executable({{"a", kRomData, 0x100, "\x01\x02\x03"}, {"b", kCode, 0x103, "\x09\x08"}}, kCore16E, 8), {},
       ":020000040000FA\n:0401000001020309EC\n:020103000908E9\n:00000001FF\n"},
      {"8-bit words, the same with /r: the selected last step is padded alike",
       executable({{"a", kRomData, 0x100, "\x01\x02\x03"}, {"b", kCode, 0x103, "\x09\x08"}}, kCore16E, 8),
       {"/r", "0x102-0x102"}, ":020000040000FA\n:020102000309EF\n:00000001FF\n"},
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
    EXPECT_EQ(conversion.run.status, 0) << c.name;
    if (c.arguments.size() == 2 && c.arguments[1] == "INHX8S") {
      EXPECT_EQ(conversion.files[".hxl"], ":020000001133BA\n:00000001FF\n") << c.name;
      EXPECT_EQ(conversion.files[".hxh"], ":02000000224498\n:00000001FF\n") << c.name;
    } else {
      EXPECT_EQ(conversion.files[".hex"], c.hex) << c.name;
    }
  }
}

TEST(Brask, UnusableInputsWriteNothing) {
  CoffBuilder noHeader(CoffBuilder::Variant::gnu);
  noHeader.addSection(CoffBuilder::Section(".code", kCode, "\x01\x02"));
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
      {"INHX8S from an odd byte address", executable({{".code", kCode, 0x101, "\x01\x02"}}, kCore16E, 8),
       {"/a", "INHX8S"},
       "Error - Selected hex format cannot hold data at the odd byte address 0x00000101; use INHX32 format!\n", 1},
      {"beyond 4 GB of byte addresses", executable({{".code", kCode, 0x80000000u, "\x01\x02"}}), {},
       "Error - Section '.code' lies beyond the byte addresses of a hex file.\n", 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    TempDir dir;
    writeFile(dir.file("prog.cof"), c.image);
    arguments.push_back("prog.cof");
    RunResult result = runProgram("brask", arguments, dir.path());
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
  ASSERT_EQ(std::system(("mkdir -p '" + dir.file("my.dir") + "'").c_str()), 0);
  const std::string image = executable({{".code", kCode, 0, "\x01\x02"}});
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
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "srec_cat is not installed";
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
    const std::string image = executable({{"low", kCode, 0x0005, sequence(37, 1)},
                                          {"high", kRomData, c.high, sequence(64, 0x40)},
                                          {"idata", kData, 0x0100, "\xEE\xEE"}});
    std::string memory(2 * c.high + 64, '\0');
    memory.replace(2 * 0x0005, 37, sequence(37, 1));
    memory.replace(2 * c.high, 64, sequence(64, 0x40));
    TempDir dir;
    writeFile(dir.file("prog.cof"), image);
    RunResult result = runProgram("brask", {"/q", "/a", c.format, "prog.cof"}, dir.path());
    ASSERT_EQ(result.status, 0) << c.format;
    std::string command = "cd '" + dir.path() + "' && srec_cat " + c.reader + " -o memory.bin -binary";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.format;
    std::string readBack = readFile(dir.file("memory.bin"));
    // The padded byte of the odd-length section is part of the output.
    EXPECT_EQ(readBack, memory) << c.format;
  }
}

} // namespace
