// Whole executables of two small links, their state set up as the steps
// before the output leave it, compared byte for byte with images encoded by
// the fixture builder from values worked out by hand.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

const uint32_t kCode = 0x20, kData = 0x40, kBss = 0x80, kRom = 0x100, kAccess = 0x8000;
const int8_t kFile = 103;
const std::time_t kWhen = 1700000000;

// The output steps in the order of the link run, then the layout, the check
// and the writer, as the run ends.
bool buildAndWrite(Linker& linker, std::string& err) {
  if (!linker.buildOutputScnNum(err) || !linker.buildOutputSymbolTbl(err) || !linker.buildOutputRawData(err) ||
      !linker.buildOutputLineInfo(err) || !linker.addInitScnNames(err) || !linker.buildOutputScnHdrs(err) ||
      !linker.buildOutputHdrs(err) || !linker.buildOutputHoles(err) || !linker.verifyOutputCounts(err))
    return false;
  linker.cOutput.preWrite();
  if (!linker.cOutput.verify()) {
    err = "Internal Coff output file is corrupt.";
    return false;
  }
  return linker.cOutput.write();
}

uint32_t u32At(const std::string& bytes, std::size_t offset) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 3])) << 24;
}

void expectSameBytes(const std::string& actual, const std::string& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i)
    if (actual[i] != expected[i]) {
      ADD_FAILURE() << "first difference at byte " << i;
      return;
    }
}

// The executable reads back, passes the check, and the two converters take it.
void expectConverts(const TempDir& dir, const std::string& name) {
  std::unique_ptr<Coff> coff(Coff::make(dir.file(name)));
  ASSERT_NE(coff, nullptr);
  EXPECT_TRUE(coff->verify());
  expectConverters(dir.path(), name);
}

// Core14: two inputs share ".code"; the first has initialised and
// uninitialised data, the second ROM data and a function that calls the first
// input's "_main".
void core14Link(Linker& linker, const TempDir& dir, bool strip) {
  CoffBuilder main;
  main.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 1, kCore14Code, 14, 8);
  CoffBuilder::Section code(".code", kCode, std::string("\x05\x28\x00\x34", 4));
  code.lines = {{0, 5, 0x0, LINENO_HASFCN, 2}, {0, 6, 0x1, LINENO_HASFCN, 2}};
  main.addSection(code);
  main.addSection({".idata_main", kData, "\x12\xAB"});
  main.addSection({".udata", kBss, "", 4});
  main.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("main.asm")}});
  main.addSymbol({"_main", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 0, 4, 0)}});
  main.addSymbol({"table", 0x20, 2, 0, C_EXT});
  main.addSymbol({"counter", 0x22, 3, 0, C_STAT});

  CoffBuilder lib;
  lib.optionalHeader = CoffBuilder::OptionalHeader(0x9999, 9, kCore14Code, 14, 8);
  CoffBuilder::Section more(".code", kCode, std::string("\x08\x00", 2));
  more.lines = {{0, 3, 0x2, LINENO_HASFCN, 2}};
  lib.addSection(more);
  lib.addSection({"strings", kRom, "\x41\x42"});
  lib.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("lib.asm")}});
  lib.addSymbol({"_helper", 2, 1, 0x20, C_EXT, {CoffBuilder::function(0, 2, 0, 5, 0), CoffBuilder::call(5, 0)}});
  lib.addSymbol({"_main", 0, 0, 0, C_EXT});
  lib.addSymbol({"msg", 3, 2, 0, C_LABEL});

  addInput(linker, main, "main.o");
  addInput(linker, lib, "lib.o");
  linker.cCodePage.push_back(codePage("page0", 0x000, 0x7FF));
  linker.cDataBanks.push_back(dataBank("gpr0", 0x20, 0x6F));
  linker.cStrip = strip;
  linker.cOutputFile = dir.file("main.cof");
  std::string err;
  ASSERT_TRUE(linker.verifyProcessor(err) && linker.buildSectionAttribs(err)) << err;

  // As the string-table merge leaves them: the inputs' strings in one table,
  // in ascending order, and the source names pointing into it.
  linker.cOutput.cStrTbl = {{4, ".idata_main"}, {16, "lib.asm"}, {24, "main.asm"}};
  auxAs<aux_file>(linker.cCoff[0]->cSymTbl[1]).x_offset = 24;
  auxAs<aux_file>(linker.cCoff[1]->cSymTbl[1]).x_offset = 16;

  // As the placement and the load step leave them.
  linker.cScnType[".idata_main_i"] = Coff::romdata;
  Memory& page = regionNamed(linker, "page0");
  Memory& gpr = regionNamed(linker, "gpr0");
  placeSection(linker, page, ".code", 0x000, 6);
  placeSection(linker, page, "strings", 0x003, 2);
  placeSection(linker, page, ".idata_main_i", 0x004, 4);
  placeSection(linker, page, ".cinit", 0x006, 16);
  placeSection(linker, gpr, ".idata_main", 0x20, 2);
  placeSection(linker, gpr, ".udata", 0x22, 4);
  loadParts(linker);
  // One narrow entry: the image at 0x0004, the data at 0x0020, 2 bytes.
  linker.cInitTable = Data(8, "\x01\x00\x04\x00\x20\x00\x02\x00");
}

CoffBuilder core14Expected(bool strip) {
  CoffBuilder out;
  out.timdat = static_cast<uint32_t>(kWhen);
  out.flags = strip ? 0x0086 : 0x0002;
  out.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 1, kCore14Code, 14, 8);
  out.addString(".idata_main");
  out.addString("lib.asm");
  out.addString("main.asm");
  out.addString(".idata_main_i");

  CoffBuilder::Section code(".code", kCode, std::string("\x05\x28\x00\x34\x08\x00", 6));
  if (!strip)
    code.lines = {{0, 5, 0x0, LINENO_HASFCN, 2}, {0, 6, 0x1, LINENO_HASFCN, 2}, {6, 3, 0x2, LINENO_HASFCN, 8}};
  out.addSection(code);
  CoffBuilder::Section data(".idata_main", kData, "\x12\xAB");
  data.paddr = 0x20;
  out.addSection(data);
  CoffBuilder::Section image(".idata_main_i", kRom, "\x12\x34\xAB\x34");
  image.paddr = 0x004;
  out.addSection(image);
  CoffBuilder::Section udata(".udata", kBss, "", 4);
  udata.paddr = 0x22;
  out.addSection(udata);
  CoffBuilder::Section strings("strings", kRom, "\x41\x42");
  strings.paddr = 0x003;
  out.addSection(strings);
  CoffBuilder::Section cinit(".cinit", kRom,
                             std::string("\x01\x34\x00\x34\x04\x34\x00\x34\x20\x34\x00\x34\x02\x34\x00\x34", 16));
  cinit.paddr = 0x006;
  out.addSection(cinit);
  if (strip)
    return out;

  // Line entries start at 36 + 6 * 40 + 30 bytes of contents = 306; each
  // function points at its last entry.
  out.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("main.asm")}});
  out.addSymbol({"_main", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 306 + 16, 4, 0)}});
  out.addSymbol({"table", 0x20, 2, 0, C_EXT});
  out.addSymbol({"counter", 0x22, 4, 0, C_STAT});
  out.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("lib.asm")}});
  out.addSymbol(
      {"_helper", 2, 1, 0x20, C_EXT, {CoffBuilder::function(6, 2, 306 + 32, 11, 0), CoffBuilder::call(11, 0)}});
  out.addSymbol({"_main", 0, 0, 0, C_EXT});
  out.addSymbol({"msg", 3, 5, 0, C_LABEL});
  return out;
}

TEST(Executable, Core14LinkByteForByte) {
  FixedLocalTime clock(kWhen);
  for (bool strip : {false, true}) {
    TempDir dir;
    Linker linker;
    core14Link(linker, dir, strip);
    std::string err;
    ASSERT_TRUE(buildAndWrite(linker, err)) << err;
    std::string written = readFile(dir.file("main.cof"));
    expectSameBytes(written, core14Expected(strip).build().bytes);
    // A few of the builder's numbers, worked out by hand.
    EXPECT_EQ(u32At(written, 36 + 20), 276u) << ".code's contents follow the six headers";
    EXPECT_EQ(u32At(written, 8), strip ? 0u : 354u) << "f_symptr";
    EXPECT_EQ(u32At(written, 12), strip ? 0u : 13u) << "f_nsyms";
    expectConverts(dir, "main.cof");
  }
}

// Core16E: one location is one byte, so images and the table are copied; a
// STACK directive, an access section, and a CODEPAGE with FILL whose free
// holes lie before, between and after the sections.
void core16ELink(Linker& linker, const TempDir& dir) {
  CoffBuilder a;
  a.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 2, kCore16ECode, 8, 8);
  CoffBuilder::Section code("code", kCode, std::string("\x02\xEF\x00\xF0", 4));
  code.lines = {{0, 10, 0x4, LINENO_HASFCN, 2}, {0, 11, 0x6, LINENO_HASFCN, 2}};
  a.addSection(code);
  a.addSection({"dat", kData, "\x12\xAB"});
  a.addSection({"acc", kBss | kAccess, "", 4});
  a.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("a.c")}});
  a.addSymbol({"_main", 4, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 0, 4, 0)}});
  a.addSymbol({"flag", 0, 3, 0, C_EXT});
  addInput(linker, a, "a.o");

  linker.cCodePage.push_back(codePage("page", 0x00, 0x2F, "0x1234"));
  linker.cAccessBanks.push_back(Memory("accessram", 0x00, 0x5F, ram, false, false, ""));
  linker.cDataBanks.push_back(dataBank("gpr0", 0x60, 0xFF));
  linker.cStackDescSet = true;
  linker.cStackDesc = StackDesc(0x10, "gpr0");
  linker.cOutputFile = dir.file("a.cof");
  std::string err;
  ASSERT_TRUE(linker.verifyProcessor(err) && linker.buildSectionAttribs(err)) << err;
  linker.cOutput.cStrTbl = {{4, "a.c"}};
  auxAs<aux_file>(linker.cCoff[0]->cSymTbl[1]).x_offset = 4;

  linker.cScnType["dat_i"] = Coff::romdata;
  Memory& page = regionNamed(linker, "page");
  placeSection(linker, page, "code", 0x04, 4);
  placeSection(linker, page, "dat_i", 0x10, 2);
  placeSection(linker, page, ".cinit", 0x12, 14);
  placeSection(linker, regionNamed(linker, "accessram"), "acc", 0x00, 4);
  placeSection(linker, regionNamed(linker, "gpr0"), "dat", 0x80, 2);
  placeSection(linker, regionNamed(linker, "gpr0"), ".stack", 0x60, 0x10);
  loadParts(linker);
  // One wide entry: the image at 0x10, the data at 0x80, 2 bytes.
  linker.cInitTable = Data(14, "\x01\x00\x10\x00\x00\x00\x80\x00\x00\x00\x02\x00\x00\x00");
}

CoffBuilder core16EExpected() {
  CoffBuilder out;
  out.timdat = static_cast<uint32_t>(kWhen);
  out.flags = 0x0002;
  out.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 2, kCore16ECode, 8, 8);
  out.addString("a.c");
  auto section = [&out](const char* name, uint32_t flags, const std::string& data, uint32_t paddr,
                        std::optional<uint32_t> size = std::nullopt) {
    CoffBuilder::Section s(name, flags, data, size);
    s.paddr = paddr;
    if (std::string(name) == "code")
      s.lines = {{0, 10, 0x4, LINENO_HASFCN, 2}, {0, 11, 0x6, LINENO_HASFCN, 2}};
    out.addSection(s);
  };
  section("code", kCode, std::string("\x02\xEF\x00\xF0", 4), 0x04);
  section("dat", kData, "\x12\xAB", 0x80);
  section("dat_i", kRom, "\x12\xAB", 0x10);
  section("acc", kBss | kAccess, "", 0x00, 4);
  section(".cinit", kRom, std::string("\x01\x00\x10\x00\x00\x00\x80\x00\x00\x00\x02\x00\x00\x00", 14), 0x12);
  section(".stack", kBss, "", 0x60, 0x10);
  // The page's holes in list order: before "code", between "code" and
  // "dat_i", after ".cinit".
  section(".fill_1", kCode, "\x34\x12\x34\x12", 0x00);
  section(".fill_2", kCode, "\x34\x12\x34\x12\x34\x12\x34\x12", 0x08);
  section(".fill_3", kCode, "\x34\x12\x34\x12\x34\x12\x34\x12\x34\x12\x34\x12\x34\x12\x34\x12", 0x20);
  // Contents 4 + 2 + 2 + 14 + 4 + 8 + 16 = 50 bytes after 36 + 9 * 40: the
  // line entries start at 446.
  out.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("a.c")}});
  out.addSymbol({"_main", 4, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 446 + 16, 4, 0)}});
  out.addSymbol({"flag", 0, 4, 0, C_EXT});
  return out;
}

TEST(Executable, Core16ELinkWithStackAndFillByteForByte) {
  FixedLocalTime clock(kWhen);
  TempDir dir;
  Linker linker;
  core16ELink(linker, dir);
  std::string err;
  ASSERT_TRUE(buildAndWrite(linker, err)) << err;
  std::string written = readFile(dir.file("a.cof"));
  expectSameBytes(written, core16EExpected().build().bytes);
  EXPECT_EQ(u32At(written, 36 + 6 * 40 + 20), 396u + 4 + 2 + 2 + 14) << ".fill_1's contents";
  expectConverts(dir, "a.cof");
}

// A link that fails in an output step leaves the older executable as it was.
TEST(Executable, FailedLinkLeavesTheOldExecutable) {
  TempDir dir;
  writeFile(dir.file("a.cof"), "the executable of an earlier link");
  Linker linker;
  core16ELink(linker, dir);
  linker.cScnSize["code"] = 2;
  std::string err;
  EXPECT_FALSE(buildAndWrite(linker, err));
  EXPECT_EQ(err, "the part of section 'code' from file 'a.o' lies beyond the section's size.");
  EXPECT_EQ(readFile(dir.file("a.cof")), "the executable of an earlier link");
}

} // namespace
