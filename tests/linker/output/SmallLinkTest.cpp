// Two small links through _ostrel, one for Core14 and one for Core16E, from
// objects, a library and a command file to the executable and the map file.
// Every address, word and line of the map is worked out by hand below from
// the placement order, the load positions and the instruction encodings.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LinkerFixture.h"
#include "MapText.h"

namespace {

const int8_t kFile = C_FILE;
const int8_t kLabel = 6;

// The rows of the map, in the formats that the map file uses.
std::string sectionRow(const char* name, const char* type, uint32_t address, const char* location, uint32_t size) {
  char line[256];
  std::snprintf(line, sizeof line, "%25s %10s   0x%06x %10s   0x%06x\n", name, type, address, location, size);
  return line;
}

std::string usageRow(uint32_t start, uint32_t end) {
  char line[256];
  std::snprintf(line, sizeof line, "                            0x%06x    0x%06x      \n", start, end);
  return line;
}

std::string symbolRow(const char* name, uint32_t address, const char* location, const char* storage,
                      const char* file) {
  char line[256];
  std::snprintf(line, sizeof line, "%25s   0x%06x %10s %10s %-25s\n", name, address, location, storage, file);
  return line;
}

const std::string kMapTop = mapTop("Thu Jun 11 12:00:00 2026");

uint32_t valueOf(const Coff& coff, const std::string& name) {
  for (std::size_t i = 0; i < coff.cSymTbl.size(); i += 1 + coff.cSymTbl[i].n_numaux)
    if (Coff::getName(coff.cSymTbl[i], coff.cStrTbl) == name)
      return coff.cSymTbl[i].n_value;
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

struct SectionRecord {
  const char* name;
  uint32_t paddr;
  uint32_t flags;
  std::string contents; // the section's bytes; for uninitialised data, as many zeros as it has
};

// Each section of the executable: number, name, address, flags, and bytes.
void expectSections(const Coff& coff, const std::vector<SectionRecord>& sections) {
  ASSERT_EQ(coff.cScnNum.size(), sections.size());
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const SectionRecord& expected = sections[k];
    SCOPED_TRACE(expected.name);
    ASSERT_EQ(coff.cScnNum.at(static_cast<int>(k + 1)), expected.name);
    const scnhdr& hdr = coff.cScnHdr.at(expected.name);
    EXPECT_EQ(uint32_t(hdr.s_paddr), expected.paddr);
    EXPECT_EQ(uint32_t(hdr.s_vaddr), 0u);
    EXPECT_EQ(uint32_t(hdr.s_flags), expected.flags);
    EXPECT_EQ(uint32_t(hdr.s_size), expected.contents.size());
    EXPECT_EQ(uint32_t(hdr.s_nreloc), 0u);
    if ((expected.flags & STYP_BSS) == 0) {
      EXPECT_EQ(sectionBytes(coff, expected.name), expected.contents);
    }
  }
}

struct LineRecord {
  uint32_t srcndx;
  uint16_t lnno;
  uint32_t paddr;
  uint32_t fcnndx;
};

void expectLines(const Coff& coff, const std::string& section, const std::vector<LineRecord>& lines) {
  std::vector<LineRecord> actual;
  auto found = coff.cLineInfo.find(section);
  if (found != coff.cLineInfo.end())
    for (const coff_lineno& line : found->second)
      actual.push_back({line.l_srcndx, line.l_lnno, line.l_paddr, line.l_fcnndx});
  ASSERT_EQ(actual.size(), lines.size()) << section;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(actual[k].srcndx, lines[k].srcndx) << section << " line " << k;
    EXPECT_EQ(actual[k].lnno, lines[k].lnno) << section << " line " << k;
    EXPECT_EQ(actual[k].paddr, lines[k].paddr) << section << " line " << k;
    EXPECT_EQ(actual[k].fcnndx, lines[k].fcnndx) << section << " line " << k;
  }
}

// The executable of a link with /s: the same sections, headers and bytes,
// without symbols and line numbers.
void expectStrippedTwin(const Coff& full, const Coff& stripped) {
  EXPECT_EQ(uint32_t(stripped.cFileHdr.f_flags), 0x0086u);
  EXPECT_EQ(uint32_t(full.cFileHdr.f_flags), 0x0002u);
  EXPECT_TRUE(stripped.cSymTbl.empty());
  EXPECT_EQ(uint32_t(stripped.cFileHdr.f_nsyms), 0u);
  EXPECT_EQ(uint32_t(stripped.cOptHdr.proc_type), uint32_t(full.cOptHdr.proc_type));
  EXPECT_EQ(stripped.cScnNum, full.cScnNum);
  for (const auto& section : full.cScnHdr) {
    SCOPED_TRACE(section.first);
    const scnhdr& hdr = stripped.cScnHdr.at(section.first);
    EXPECT_EQ(uint32_t(hdr.s_paddr), uint32_t(section.second.s_paddr));
    EXPECT_EQ(uint32_t(hdr.s_size), uint32_t(section.second.s_size));
    EXPECT_EQ(uint32_t(hdr.s_flags), uint32_t(section.second.s_flags));
    EXPECT_EQ(uint32_t(hdr.s_nlnno), 0u);
    EXPECT_EQ(sectionBytes(stripped, section.first), sectionBytes(full, section.first));
    auto lines = stripped.cLineInfo.find(section.first);
    EXPECT_TRUE(lines == stripped.cLineInfo.end() || lines->second.empty());
  }
}

// --- Core14 (K14-054): two-byte locations, images and the table of RETLWs ---
//
// main.o holds .reset (absolute code at 0), .code, .idata and .udata; the
// library util.lib holds util.o, which defines helper (called from main.o)
// and the ROM data "strings", and other.o, which nothing needs.
//
// Placement: .reset at 0 in the protected "vectors" (absolute sections may go
// there); .cinit, one narrow entry of 6 bytes + the count, 8 bytes as RETLWs,
// 16 bytes = 8 words at 0x004; then by name: .code (main's 4 words, then
// util's 2) at 0x00c, .idata at 0x20, its image (2 RETLWs) at 0x012, .udata at
// 0x22, strings (3 bytes, 2 words) at 0x014. Symbols: reset 0, _main 0x00c,
// helper 0x010, msg 0x014 + 1, table 0x20, counter 0x22 + 1.
CoffBuilder core14Main() {
  CoffBuilder object = objectFor(kCore14Code);
  CoffBuilder::Section reset(".reset", STYP_TEXT | STYP_ABSOLUTE, programWords({0x2800})); // GOTO _main
  reset.relocs = {{0, 3, 0, RELOCT_GOTO}};
  object.addSection(reset);
  // CALL helper; MOVWF counter; MOVLW low table; RETURN
  CoffBuilder::Section code(".code", STYP_TEXT, programWords({0x2000, 0x0080, 0x3000, 0x0008}));
  code.relocs = {{0, 7, 0, RELOCT_CALL}, {2, 6, 0, RELOCT_F}, {4, 5, 0, RELOCT_LOW}};
  code.lines = {{0, 10, 0, LINENO_HASFCN, 3}, {0, 11, 1, LINENO_HASFCN, 3}, {0, 12, 3, LINENO_HASFCN, 3}};
  object.addSection(code);
  object.addSection({".idata", STYP_DATA, "\x12\xAB"});
  object.addSection(sectionOfSize(".udata", STYP_BSS, 3));
  object.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("main.asm")}}); // 0, 1
  object.addSymbol({"reset", 0, 1, 0, C_STAT});                                  // 2
  object.addSymbol({"_main", 0, 2, 0x20, C_EXT, {CoffBuilder::function(0, 8, 0, 0, 0)}}); // 3, 4
  object.addSymbol({"table", 0, 3, 0, C_EXT});                                   // 5
  object.addSymbol({"counter", 1, 4, 0, C_STAT});                                // 6
  object.addSymbol({"helper", 0, 0, 0x20, C_EXT});                               // 7
  object.addSymbol({".eof", 0, -2, 0, 0});                                       // 8
  return object;
}

CoffBuilder core14Util() {
  CoffBuilder object = objectFor(kCore14Code);
  CoffBuilder::Section code(".code", STYP_TEXT, programWords({0x3000, 0x0008})); // MOVLW low msg; RETURN
  code.relocs = {{0, 4, 0, RELOCT_LOW}};
  code.lines = {{0, 5, 0, LINENO_HASFCN, 2}};
  object.addSection(code);
  object.addSection({"strings", STYP_ROMDATA, "ABC"});
  object.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("util.asm")}}); // 0, 1
  object.addSymbol({"helper", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 0, 0, 0)}}); // 2, 3
  object.addSymbol({"msg", 1, 2, 0, kLabel});                                    // 4
  object.addSymbol({".eof", 0, -2, 0, 0});                                       // 5
  return object;
}

void writeCore14Link(const LinkDirectory& dir) {
  dir.writeObject("main.o", core14Main());
  dir.writeObject("util.o", core14Util());
  CoffBuilder other = objectFor(kCore14Code);
  other.addSection({".code", STYP_TEXT, programWords({0x0008})});
  other.addSymbol({"unused", 0, 1, 0x20, C_EXT});
  dir.writeObject("other.o", other);
  dir.makeLibrary("util.lib", {"util.o", "other.o"});
  dir.write("link.lkr", "LIBPATH .\n"
                        "CODEPAGE NAME=vectors START=0x0 END=0x3 PROTECTED\n"
                        "CODEPAGE NAME=page0 START=0x4 END=0x7FF\n"
                        "DATABANK NAME=gpr0 START=0x20 END=0x6F\n");
}

// The map of a link that must succeed; empty, with a test failure, when it fails.
std::string mapOfLink(const LinkDirectory& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), {"/q", "/m", "link.map"});
  RunResult result = dir.linkAtFixedTime(arguments);
  EXPECT_EQ(result.status, 0) << result.output;
  return result.status == 0 ? dir.read("link.map") : std::string();
}

// The two symbol tables and the end of the map.
std::string symbolTables(const std::string& byName, const std::string& byAddress) {
  return kByName + byName + kByAddress + byAddress + "\n\n";
}

TEST(SmallLink, Core14MapFile) {
  LinkDirectory dir;
  writeCore14Link(dir);
  const std::string map = mapOfLink(dir, {"main.o", "util.lib", "link.lkr"});

  const std::string byName = symbolRow("_main", 0x00c, "program", "extern", "main.asm") +
                             symbolRow("helper", 0x010, "program", "extern", "util.asm") +
                             symbolRow("msg", 0x015, "program", "static", "util.asm") +
                             symbolRow("reset", 0x000, "program", "static", "main.asm") +
                             symbolRow("counter", 0x023, "data", "static", "main.asm") +
                             symbolRow("table", 0x020, "data", "extern", "main.asm");
  const std::string byAddress = symbolRow("reset", 0x000, "program", "static", "main.asm") +
                                symbolRow("_main", 0x00c, "program", "extern", "main.asm") +
                                symbolRow("helper", 0x010, "program", "extern", "util.asm") +
                                symbolRow("msg", 0x015, "program", "static", "util.asm") +
                                symbolRow("table", 0x020, "data", "extern", "main.asm") +
                                symbolRow("counter", 0x023, "data", "static", "main.asm");
  // Runs: .reset alone (0x000); .cinit, .code, .idata_i and strings back to
  // back from 0x004 to 0x015. Used 1 + 8 + 6 + 2 + 2 = 19 of 4 + 0x7fc.
  EXPECT_EQ(map, kMapTop + sectionRow(".reset", "code", 0x000, "program", 2) +
                sectionRow(".cinit", "romdata", 0x004, "program", 16) +
                sectionRow(".code", "code", 0x00c, "program", 12) +
                sectionRow(".idata_i", "romdata", 0x012, "program", 4) +
                sectionRow("strings", "romdata", 0x014, "program", 3) +
                sectionRow(".idata", "idata", 0x020, "data", 2) + sectionRow(".udata", "udata", 0x022, "data", 3) +
                kUsageTop + usageRow(0x000, 0x000) + usageRow(0x004, 0x015) +
                "            19 out of 2048 program addresses used, program memory utilization is 0%\n" +
                symbolTables(byName, byAddress));
}

TEST(SmallLink, Core14Executable) {
  LinkDirectory dir;
  writeCore14Link(dir);
  RunResult full = dir.link({"/q", "main.o", "util.lib", "link.lkr", "/o", "main.cof"});
  ASSERT_EQ(full.status, 0) << full.output;
  std::unique_ptr<Coff> coff = dir.readExecutable("main.cof");
  ASSERT_NE(coff, nullptr);

  EXPECT_EQ(uint32_t(coff->cOptHdr.proc_type), kCore14Code);
  EXPECT_EQ(uint32_t(coff->cOptHdr.rom_width_bits), 14u);
  EXPECT_EQ(uint32_t(coff->cOptHdr.ram_width_bits), 8u);
  // Numbered in input order, each image after its section, then .cinit.
  // GOTO 0x00c; CALL 0x010, MOVWF 0x23, MOVLW 0x20, RETURN; MOVLW 0x15, RETURN.
  // .cinit: count 1, image 0x0012, data 0x0020, 2 bytes, each byte a RETLW.
  expectSections(*coff, {
                            {".reset", 0x000, STYP_TEXT | STYP_ABSOLUTE, programWords({0x280C})},
                            {".code", 0x00c, STYP_TEXT,
                             programWords({0x2010, 0x00A3, 0x3020, 0x0008, 0x3015, 0x0008})},
                            {".idata", 0x020, STYP_DATA, "\x12\xAB"},
                            {".idata_i", 0x012, STYP_ROMDATA, programWords({0x3412, 0x34AB})},
                            {".udata", 0x022, STYP_BSS, std::string(3, '\0')},
                            {"strings", 0x014, STYP_ROMDATA, "ABC"},
                            {".cinit", 0x004, STYP_ROMDATA,
                             programWords({0x3401, 0x3400, 0x3412, 0x3400, 0x3420, 0x3400, 0x3402, 0x3400})},
                        });
  // util.o's entries follow main.o's nine.
  EXPECT_EQ(coff->cSymTbl.size(), 15u);
  EXPECT_EQ(valueOf(*coff, "_main"), 0x00cu);
  EXPECT_EQ(valueOf(*coff, "counter"), 0x023u);
  EXPECT_EQ(valueOf(*coff, "msg"), 0x015u);
  EXPECT_EQ(int(coff->cSymTbl[11].n_scnum), 2) << "helper lies in .code, section 2 of the executable";
  EXPECT_EQ(int(coff->cSymTbl[13].n_scnum), 6) << "msg lies in strings, section 6 of the executable";
  EXPECT_EQ(uint32_t(coff->cSymTbl[7].n_value), 0x010u) << "main.o's reference to helper carries its value";
  expectLines(*coff, ".code", {{0, 10, 0x00c, 3}, {0, 11, 0x00d, 3}, {0, 12, 0x00f, 3}, {9, 5, 0x010, 11}});
  // The line entries follow 36 header bytes, 7 section headers and 39 bytes
  // of contents (.udata has none in the file): .code's four from 355. Each
  // function points at its last one; util.o's function indexes move by 9.
  EXPECT_EQ(uint32_t(auxAs<aux_fcn>(coff->cSymTbl[4]).x_lnnoptr), 355u + 2 * 16);
  EXPECT_EQ(uint32_t(auxAs<aux_fcn>(coff->cSymTbl[12]).x_lnnoptr), 355u + 3 * 16);
  EXPECT_EQ(uint32_t(auxAs<aux_fcn>(coff->cSymTbl[12]).x_endndx), 9u);

  RunResult stripped = dir.link({"/q", "/s", "main.o", "util.lib", "link.lkr", "/o", "stripped.cof"});
  ASSERT_EQ(stripped.status, 0) << stripped.output;
  std::unique_ptr<Coff> twin = dir.readExecutable("stripped.cof");
  ASSERT_NE(twin, nullptr);
  expectStrippedTwin(*coff, *twin);
  expectConverters(dir.path(), "main.cof");
  expectConverters(dir.path(), "stripped.cof");
}

// --- Core16E (K16E-172): one byte a location, a wide table, FILL, the stack,
// an access section and overlaid activation records ---
//
// a.o: "code" (main: MOVLW low table; MOVWF flag + 2; BRA helper; RETURN),
// "dat" (initialised), "acc" (access), "frame_a" (main's record) and "vec"
// (absolute code at 0x30: GOTO main as two words). b.o: "code" (helper:
// MOVLW low _stksize; RETURN; spare shares its RETURN), "frame_b" (helper's
// record) and "frame_c" (spare's record). main calls helper.
//
// Placement, 0x00-0x3F of "page" (FILL 0x1234):
//   vec      absolute, 0x30-0x33: leaves holes 0x00-0x2F and 0x34-0x3F
//   .stack   phase 2 (RAM=gpr0): 0x60-0x6F
//   .cinit   2 + 12 = 14 bytes: the hole 0x34-0x3F is too small, 0x00-0x0D
//   acc      ACCESSBANK 0x00-0x03
//   code     12 bytes, even: the smallest hole that holds it is 0x34-0x3F
//   dat      gpr0 0x70-0x71
//   dat_i    2 bytes: 0x0E-0x0F; the hole 0x10-0x2F is left for .fill_1
//   records  one bundle in gpr0 from 0x72, taken frame_c, frame_b, frame_a:
//            frame_c at 0, frame_b at 0 (spare and helper never meet),
//            frame_a at 3 (main calls helper): 0x72, 0x72 and 0x75
// a.o's part of "code" at 0x34, b.o's at 0x3C: main 0x34, helper 0x3C,
// spare 0x3E. BRA at 0x38 to 0x3C: (0x3C - 0x3A) / 2 = 1 word.
CoffBuilder core16EA() {
  CoffBuilder object = objectFor(kCore16ECode);
  CoffBuilder::Section code("code", STYP_TEXT, programWords({0x0E00, 0x6E00, 0xD000, 0x0012}));
  code.relocs = {{0, 5, 0, RELOCT_LOW}, {2, 6, 2, RELOCT_F}, {4, 8, 0, RELOCT_BRA}};
  code.lines = {{0, 20, 0, LINENO_HASFCN, 2}, {0, 21, 4, LINENO_HASFCN, 2}};
  object.addSection(code);                                                        // 1
  object.addSection({"dat", STYP_DATA, "\x12\xAB"});                              // 2
  object.addSection(sectionOfSize("acc", STYP_BSS | STYP_ACCESS, 4));             // 3
  object.addSection(sectionOfSize("frame_a", STYP_ACTREC, 2));                    // 4
  CoffBuilder::Section vec("vec", STYP_TEXT | STYP_ABSOLUTE, programWords({0xEF00, 0xF000}));
  vec.paddr = 0x30;
  vec.relocs = {{0, 2, 0, RELOCT_GOTO}, {2, 2, 0, RELOCT_CALL2}};
  object.addSection(vec);                                                         // 5
  object.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("a.c")}});       // 0, 1
  object.addSymbol({"main", 0, 1, 0x20, C_EXT,
                    {CoffBuilder::function(0, 8, 0, 0, 4), CoffBuilder::call(8, 0)}}); // 2, 3, 4
  object.addSymbol({"table", 0, 2, 0, C_STAT});                                   // 5
  object.addSymbol({"flag", 0, 3, 0, C_EXT});                                     // 6
  object.addSymbol({"tmp", 1, 4, 0, C_STAT});                                     // 7
  object.addSymbol({"helper", 0, 0, 0x20, C_EXT});                                // 8
  object.addSymbol({".eof", 0, -2, 0, 0});                                        // 9
  return object;
}

CoffBuilder core16EB() {
  CoffBuilder object = objectFor(kCore16ECode);
  CoffBuilder::Section code("code", STYP_TEXT, programWords({0x0E00, 0x0012}));
  code.relocs = {{0, 6, 0, RELOCT_LOW}};
  object.addSection(code);                                                        // 1
  object.addSection(sectionOfSize("frame_b", STYP_ACTREC, 3));                    // 2
  object.addSection(sectionOfSize("frame_c", STYP_ACTREC, 1));                    // 3
  object.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("b.c")}});       // 0, 1
  object.addSymbol({"helper", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 0, 0, 2)}}); // 2, 3
  object.addSymbol({"spare", 2, 1, 0x20, C_STAT, {CoffBuilder::function(0, 2, 0, 0, 3)}}); // 4, 5
  object.addSymbol({"_stksize", 0, 0, 0, C_EXT});                                 // 6
  object.addSymbol({".eof", 0, -2, 0, 0});                                        // 7
  return object;
}

void writeCore16ELink(const LinkDirectory& dir) {
  dir.writeObject("a.o", core16EA());
  dir.writeObject("b.o", core16EB());
  dir.write("link.lkr", "CODEPAGE NAME=page START=0x0 END=0x3F FILL=0x1234\n"
                        "ACCESSBANK NAME=accessram START=0x0 END=0x5F\n"
                        "DATABANK NAME=gpr0 START=0x60 END=0xFF\n"
                        "STACK SIZE=0x10 RAM=gpr0\n");
}

TEST(SmallLink, Core16EMapFile) {
  LinkDirectory dir;
  writeCore16ELink(dir);
  const std::string map = mapOfLink(dir, {"a.o", "b.o", "link.lkr"});

  const std::string byName = symbolRow("helper", 0x3c, "program", "extern", "b.c") +
                             symbolRow("main", 0x34, "program", "extern", "a.c") +
                             symbolRow("spare", 0x3e, "program", "static", "b.c") +
                             symbolRow("flag", 0x00, "data", "extern", "a.c") +
                             symbolRow("table", 0x70, "data", "static", "a.c") +
                             symbolRow("tmp", 0x76, "data", "static", "a.c");
  const std::string byAddress = symbolRow("main", 0x34, "program", "extern", "a.c") +
                                symbolRow("helper", 0x3c, "program", "extern", "b.c") +
                                symbolRow("spare", 0x3e, "program", "static", "b.c") +
                                symbolRow("flag", 0x00, "data", "extern", "a.c") +
                                symbolRow("table", 0x70, "data", "static", "a.c") +
                                symbolRow("tmp", 0x76, "data", "static", "a.c");
  // The fill section takes the last free locations: the whole page is used.
  EXPECT_EQ(map, kMapTop + sectionRow(".cinit", "romdata", 0x00, "program", 14) +
                sectionRow("dat_i", "romdata", 0x0e, "program", 2) +
                sectionRow(".fill_1", "code", 0x10, "program", 32) + sectionRow("vec", "code", 0x30, "program", 4) +
                sectionRow("code", "code", 0x34, "program", 12) + sectionRow("acc", "udata", 0x00, "data", 4) +
                sectionRow(".stack", "udata", 0x60, "data", 16) + sectionRow("dat", "idata", 0x70, "data", 2) +
                sectionRow("frame_b", "actrec", 0x72, "data", 3) + sectionRow("frame_c", "actrec", 0x72, "data", 1) +
                sectionRow("frame_a", "actrec", 0x75, "data", 2) + kUsageTop + usageRow(0x00, 0x3f) +
                "            64 out of 64 program addresses used, program memory utilization is 100%\n" +
                symbolTables(byName, byAddress));
}

TEST(SmallLink, Core16EExecutable) {
  LinkDirectory dir;
  writeCore16ELink(dir);
  RunResult result = dir.link({"/q", "a.o", "b.o", "link.lkr", "/o", "a.cof"});
  ASSERT_EQ(result.status, 0) << result.output;
  std::unique_ptr<Coff> coff = dir.readExecutable("a.cof");
  ASSERT_NE(coff, nullptr);

  std::string fill;
  for (int k = 0; k < 16; ++k)
    fill += "\x34\x12";
  // MOVLW 0x70; MOVWF 0x02; BRA +1; RETURN, then MOVLW 0x10; RETURN.
  // GOTO 0x34: the word address 0x1A in the first word, 0 in the second.
  // .cinit: count 1, image 0x0000000E, data 0x00000070, 2 bytes.
  expectSections(*coff,
                 {
                     {"code", 0x34, STYP_TEXT, programWords({0x0E70, 0x6E02, 0xD001, 0x0012, 0x0E10, 0x0012})},
                     {"dat", 0x70, STYP_DATA, "\x12\xAB"},
                     {"dat_i", 0x0e, STYP_ROMDATA, "\x12\xAB"},
                     {"acc", 0x00, STYP_BSS | STYP_ACCESS, std::string(4, '\0')},
                     {"frame_a", 0x75, STYP_ACTREC, std::string(2, '\0')},
                     {"vec", 0x30, STYP_TEXT | STYP_ABSOLUTE, programWords({0xEF1A, 0xF000})},
                     {"frame_b", 0x72, STYP_ACTREC, std::string(3, '\0')},
                     {"frame_c", 0x72, STYP_ACTREC, std::string(1, '\0')},
                     {".cinit", 0x00, STYP_ROMDATA,
                      std::string("\x01\x00\x0E\x00\x00\x00\x70\x00\x00\x00\x02\x00\x00\x00", 14)},
                     {".stack", 0x60, STYP_BSS, std::string(16, '\0')},
                     {".fill_1", 0x10, STYP_TEXT, fill},
                 });
  EXPECT_EQ(valueOf(*coff, "tmp"), 0x76u) << "a symbol of an overlaid record lies at the record's place";
  EXPECT_EQ(uint32_t(coff->cSymTbl[16].n_value), 0x10u) << "b.o's reference to _stksize carries the stack's size";
  expectLines(*coff, "code", {{0, 20, 0x34, 2}, {0, 21, 0x38, 2}});
  expectConverters(dir.path(), "a.cof");

  // Another run, another process and other addresses of every record in
  // memory: the same bytes.
  LinkDirectory again;
  writeCore16ELink(again);
  ASSERT_EQ(dir.linkAtFixedTime({"/q", "a.o", "b.o", "link.lkr", "/o", "a.cof"}).status, 0);
  ASSERT_EQ(again.linkAtFixedTime({"/q", "a.o", "b.o", "link.lkr", "/o", "a.cof"}).status, 0);
  EXPECT_TRUE(again.read("a.cof") == dir.read("a.cof"));
}

} // namespace
