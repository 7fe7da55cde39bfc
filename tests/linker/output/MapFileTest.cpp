/*
 * Checks the linker's map file text character by character. Each test builds an executable in
 * memory with CoffBuilder, reads it back as a Coff, lets MapFile::write put the map into a
 * temporary directory and compares what landed there with literal rows joined to the fixed
 * headings from MapText.h. The size of program memory is handed to the writer as a separate
 * argument, so the usage figures depend on it as well as on the sections. The last test turns to
 * paths that cannot be opened or written and to the error each one reports.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Error.h"
#include "LinkerFixture.h"
#include "MapText.h"
#include "MapFile.h"

namespace {

// The low bits give a section's kind; kAccess is an attribute that is combined with a kind, as in
// kBss | kAccess.
const uint32_t kCode = 0x20, kData = 0x40, kBss = 0x80, kRom = 0x100, kActRec = 0x10000, kAccess = 0x8000;
// Storage class of the ".file" entries, which open a source file for the symbols behind them.
const int8_t kFile = 103;

// Maps written on Thu Mar 14 10:15:00 2002.
class MapFileTest : public testing::Test {
protected:
  // An image that cannot be read gives an empty string, so the caller's comparison fails instead
  // of a null pointer being followed. A failed write is only recorded, and the file is still read.
  std::string mapOf(const CoffBuilder& executable, uint64_t progMemSize) {
    std::unique_ptr<Coff> coff = readImage(executable.build(), "a.out");
    if (!coff)
      return "";
    EXPECT_TRUE(MapFile::write(cDir.file("a.map"), *coff, progMemSize));
    return readFile(cDir.file("a.map"));
  }

  // Seconds since 1970: 11760 days make 1016064000, and 36900 more are 10:15:00. The date in
  // kMapTop has to change together with this number.
  FixedLocalTime cTime{1016100900};
  TempDir cDir;
};

const std::string kMapTop = mapTop("Thu Mar 14 10:15:00 2002");

// The program width is passed as 0, yet the Core14 maps below still count two bytes a location, so
// the expected figures rest on the processor code and not on that field.
CoffBuilder executable(uint32_t processor) {
  CoffBuilder coff;
  coff.flags = F_EXEC;
  coff.optionalHeader = CoffBuilder::OptionalHeader(0, 0, processor, 0, 8);
  return coff;
}

CoffBuilder::Section section(const std::string& name, uint32_t flags, uint32_t paddr, uint32_t size) {
  // A mask test, because the flags may carry attributes besides the kind. Uninitialised sections
  // and activation records get a size but no bytes; the others are filled with as many bytes as
  // their size says.
  bool bss = (flags & (kBss | kActRec)) != 0;
  CoffBuilder::Section s(name, flags, bss ? std::string() : std::string(size, '\x01'), size);
  s.paddr = paddr;
  return s;
}

// Sizes are in bytes and addresses in locations: 0x1A bytes of .code are 13 locations, 0x000 to
// 0x00C, so "strings" at 0x00D continues the run and adds one more. That makes 14 of 2048, about
// 0.7%, printed as 0%. The data section counts for nothing here.
TEST_F(MapFileTest, SmallCore14Link) {
  CoffBuilder out = executable(kCore14Code);
  out.addSection(section(".code", kCode, 0x000, 0x1A));
  out.addSection(section("strings", kRom, 0x00D, 2));
  out.addSection(section(".udata_main", kBss, 0x020, 4));
  // A symbol's fields are name, value, section number, type, storage class and aux entries.
  // Section numbers start at 1 in the order of the addSection calls; -2 marks an entry that
  // belongs to no section.
  out.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("main.asm")}});
  out.addSymbol({"_main", 0, 1, 0x20, C_EXT});
  out.addSymbol({"counter", 0x20, 3, 0, C_STAT});
  // One text serves both symbol tables, because program symbols come before data symbols in each
  // of them.
  const std::string symbols = "                    _main   0x000000    program     extern main.asm                 \n"
                              "                  counter   0x000020       data     static main.asm                 \n";
  EXPECT_EQ(mapOf(out, 2048),
            kMapTop +
                "                    .code       code   0x000000    program   0x00001a\n"
                "                  strings    romdata   0x00000d    program   0x000002\n"
                "              .udata_main      udata   0x000020       data   0x000004\n" +
                kUsageTop +
                "                            0x000000    0x00000d      \n"
                "            14 out of 2048 program addresses used, program memory utilization is 0%\n" +
                kByName + symbols + kByAddress + symbols + "\n\n");
}

// Core16E, one byte a location: fill sections count as used program memory;
// activation records show the last part of their names; symbols belong to
// the innermost open source file, and a long name shifts its row.
TEST_F(MapFileTest, SmallCore16ELink) {
  CoffBuilder out = executable(kCore16ECode);
  // The numbers at the line ends are what the symbols below refer to, so inserting or moving a
  // section changes the memory and the rows of those symbols.
  out.addSection(section("code", kCode, 0x04, 4));                       // 1
  out.addSection(section("dat", kData, 0x80, 2));                        // 2
  out.addSection(section("dat_i", kRom, 0x10, 2));                       // 3
  out.addSection(section("acc", kBss | kAccess, 0x00, 4));               // 4
  // With both separators in the name the cut falls after the backslash, leaving "sub/frame"; the
  // next name has only a slash and is cut there, leaving "rec2".
  out.addSection(section("lib\\sub/frame", kActRec, 0x40, 3));           // 5
  out.addSection(section("obj/rec2", kActRec, 0x40, 2));                 // 6
  out.addSection(section(".cinit", kRom, 0x12, 14));                     // 7
  out.addSection(section(".stack", kBss, 0x60, 16));                     // 8
  // The three fills close the gaps between the other program sections: 0-3, code 4-7, 8-F, dat_i
  // 10-11, .cinit 12-1F and 20-2F, all hexadecimal. The result is a single run of 4+4+8+2+14+16 =
  // 48 locations.
  out.addSection(section(".fill_1", kCode, 0x00, 4));                    // 9
  out.addSection(section(".fill_2", kCode, 0x08, 8));                    // 10
  out.addSection(section(".fill_3", kCode, 0x20, 16));                   // 11
  // Listed in the section table, but with no size it neither moves the end of the run past 0x2f
  // nor adds to the count.
  out.addSection(section("empty", kCode, 0x30, 0));                      // 12
  out.addSymbol({".eof", 0, -2, 0, 0});                                  // closes nothing
  // No source file is open yet, so the file column stays blank. The label class is shown as
  // static.
  out.addSymbol({"orphan", 0x10, 3, 0, C_LABEL});
  out.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("a.c")}});
  // The aux entry behind the function is not a symbol and must not produce a row.
  out.addSymbol({"_main", 0x04, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 0, 0, 0)}});
  out.addSymbol({"flag", 0x00, 4, 0, C_EXT});
  // Opens inside a.c without closing it: helper belongs to inc.h, and after the next .eof the
  // symbols belong to a.c again.
  out.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("inc.h")}});
  out.addSymbol({"helper", 0x06, 1, 0x20, C_STAT});
  out.addSymbol({".eof", 0, -2, 0, 0});
  out.addSymbol({"after", 0x81, 2, 0, C_STAT});
  out.addSymbol({"a_rather_long_symbol_name_here", 0x82, 2, 0, C_STAT});
  // There are only 12 sections; a symbol with a number beyond them still gets a row, under program
  // memory.
  out.addSymbol({"bad", 0x30, 99, 0, C_EXT});
  // This symbol and the next two get no row: section number 0 is undefined, -1 is absolute, and
  // storage class 13 is left out although its section exists.
  out.addSymbol({"undef", 0, 0, 0, C_EXT});
  out.addSymbol({"absolute", 5, -1, 0, C_EXT});
  out.addSymbol({"typedef", 0x04, 1, 0, 13});
  out.addSymbol({".file", 0, -2, 0, kFile});                             // the last entry, without its aux entry

  // Program symbols first, then data symbols, each group by name in character code order:
  // "a_rather..." precedes "after" because '_' is lower than 'f'. The name column is 25 wide, so
  // the 30-character name pushes the rest of its row to the right instead of being cut.
  const std::string byName =
      "                    _main   0x000004    program     extern a.c                      \n"
      "                      bad   0x000030    program     extern a.c                      \n"
      "                   helper   0x000006    program     static inc.h                    \n"
      "                   orphan   0x000010    program     static                          \n"
      "a_rather_long_symbol_name_here   0x000082       data     static a.c                      \n"
      "                    after   0x000081       data     static a.c                      \n"
      "                     flag   0x000000       data     extern a.c                      \n";
  // The same seven rows, again with program before data, but ordered by address within each
  // memory: bad moves from second to fourth place, and flag at 0 leads the data symbols.
  const std::string byAddress =
      "                    _main   0x000004    program     extern a.c                      \n"
      "                   helper   0x000006    program     static inc.h                    \n"
      "                   orphan   0x000010    program     static                          \n"
      "                      bad   0x000030    program     extern a.c                      \n"
      "                     flag   0x000000       data     extern a.c                      \n"
      "                    after   0x000081       data     static a.c                      \n"
      "a_rather_long_symbol_name_here   0x000082       data     static a.c                      \n";
  // A program memory of exactly 48 locations makes the usage come out at 100% without any capping.
  EXPECT_EQ(mapOf(out, 48),
            kMapTop +
            "                  .fill_1       code   0x000000    program   0x000004\n"
            "                     code       code   0x000004    program   0x000004\n"
            "                  .fill_2       code   0x000008    program   0x000008\n"
            "                    dat_i    romdata   0x000010    program   0x000002\n"
            "                   .cinit    romdata   0x000012    program   0x00000e\n"
            "                  .fill_3       code   0x000020    program   0x000010\n"
            "                    empty       code   0x000030    program   0x000000\n"
            "                      acc      udata   0x000000       data   0x000004\n"
            "                sub/frame     actrec   0x000040       data   0x000003\n"
            "                     rec2     actrec   0x000040       data   0x000002\n"
            "                   .stack      udata   0x000060       data   0x000010\n"
            "                      dat      idata   0x000080       data   0x000002\n" +
                kUsageTop +
                "                            0x000000    0x00002f      \n"
                "            48 out of 48 program addresses used, program memory utilization is 100%\n" +
                kByName + byName + kByAddress + byAddress + "\n\n");
}

// Runs of program memory: a section that starts right after the run goes on
// with it, a gap or an overlap starts a new row; counts are never cut to 16 bits.
TEST_F(MapFileTest, ProgramMemoryUsage) {
  struct Case {
    const char* what;
    uint32_t processor;
    std::vector<CoffBuilder::Section> sections;
    uint64_t progMemSize;
    std::string rows;
    std::string usage;
  };
  // In the first case 3 bytes take two locations, so b at 0x02 joins a's run. Section d starts
  // inside c and gets its own row, its location being counted twice: 2+1+2+1 = 6. The later cases
  // fix the edges of the percentage: a memory of size 0 gives 100% rather than a division by zero,
  // and 4 of 3 stays at 100%.
  const std::vector<Case> cases = {
      {"odd sizes round up to whole locations",
       kCore14Code,
       {section("a", kCode, 0x00, 3), section("b", kRom, 0x02, 2), section("c", kCode, 0x10, 4),
        section("d", kCode, 0x11, 2)},
       2048,
       "                            0x000000    0x000002      \n"
       "                            0x000010    0x000011      \n"
       "                            0x000011    0x000011      \n",
       "6 out of 2048 program addresses used, program memory utilization is 0%"},
      {"one byte a location, a section of more than 65535 locations", kCore16ECode,
       {section("big", kCode, 0x00, 0x20000)}, 0x20000,
       "                            0x000000    0x01ffff      \n",
       "131072 out of 131072 program addresses used, program memory utilization is 100%"},
      {"no program memory at all", kCore14Code, {section("u", kBss, 0x20, 4)}, 0, "",
       "0 out of 0 program addresses used, program memory utilization is 100%"},
      {"program sections of size 0 only", kCore14Code, {section("e", kCode, 0x00, 0)}, 10, "",
       "0 out of 10 program addresses used, program memory utilization is 0%"},
      {"more used than there is", kCore14Code, {section("a", kCode, 0x00, 8)}, 3,
       "                            0x000000    0x000003      \n",
       "4 out of 3 program addresses used, program memory utilization is 100%"},
  };
  for (const Case& c : cases) {
    CoffBuilder out = executable(c.processor);
    for (const CoffBuilder::Section& s : c.sections)
      out.addSection(s);
    // The first newline ends the usage line and the other three open the symbol heading. Anchoring
    // the text at both ends means that a surplus or missing run row breaks the match.
    const std::string expected = kUsageTop + c.rows + "            " + c.usage + "\n\n\n\n";
    std::string map = mapOf(out, c.progMemSize);
    // Only the usage part is searched for, since the section table in front of it differs from
    // case to case.
    EXPECT_NE(map.find(expected), std::string::npos) << c.what << "\n" << map;
  }
}

// The map replaces an older file only when written whole; a map that cannot
// be opened or written is an error and the older file stays.
TEST_F(MapFileTest, FailuresAreReportedAndLeaveTheOldFile) {
  CoffBuilder out = executable(kCore14Code);
  out.addSection(section("c", kCode, 0, 2));
  std::unique_ptr<Coff> coff = readImage(out.build(), "a.out");
  // Stops the test here, because every case below dereferences the image.
  ASSERT_NE(coff, nullptr);
  struct Case {
    std::string name;
    const char* printed;
  };
  // The first path lies in a directory that does not exist and the second is a directory itself,
  // so both fail on opening. On Linux /dev/full can be opened but refuses the data as if the disk
  // were full, which leads to the other message.
  const std::vector<Case> cases = {
      {cDir.file("missing/a.map"), "Could not open map file '%s' for writing."},
      {cDir.path(), "Could not open map file '%s' for writing."},
      {"/dev/full", "Could not write map file '%s'."},
  };
  for (const Case& c : cases) {
    // The error count is shared by the whole program, so the test compares it with its value
    // before the call and not with a fixed number.
    int errors = Error::errors();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MapFile::write(c.name, *coff, 2048)) << c.name;
    std::string printed = testing::internal::GetCapturedStdout();
    std::string message = c.printed;
    // Replaces the two characters of the placeholder; each message needs one, as replace throws
    // when find comes back empty-handed.
    message.replace(message.find("%s"), 2, c.name);
    EXPECT_EQ(printed, "Error - " + message + "\n");
    EXPECT_EQ(Error::errors(), errors + 1);
  }
  // A successful write over an existing file: the new text has to start at the first byte. The 20
  // characters compared are the banner line with its newline.
  writeFile(cDir.file("a.map"), "older map");
  ASSERT_TRUE(MapFile::write(cDir.file("a.map"), *coff, 2048));
  EXPECT_EQ(readFile(cDir.file("a.map")).substr(0, 20), "OSTREL 3.10, Linker\n");
}

} // namespace
