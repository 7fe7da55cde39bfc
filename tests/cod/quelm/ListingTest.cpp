// The listing file: headers, page breaks, rows and their columns, the walk
// through included and missing sources, the line records it makes, and the
// source lines as the listing reads them.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "Coff2Cod.h"
#include "CodBytes.h"
#include "Executables.h"
#include "Clock.h"
#include "FileSystem.h"
#include "SourceFile.h"
#include "WorkingDirectory.h"

using namespace fixture;

namespace {

const std::string kFirstHeader =
    "QUELM 3.10, COFF to COD File Converter\n"
    "Free software toolchain; provided as is, without warranty.\n"
    "Listing File Generated: Thu Jan  1 00:00:00 1970\n"
    "\n"
    "\n"
    "Address  Value    Disassembly              Source                                                                "
    "           File\n"
    "-------  -------  -----------------------  ----------------------------------------------------------------------"
    "---------  -----\n";
const std::string kHeader = "\f\n" + kFirstHeader;

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// A row of a line without code: 43 blanks, the text in 80 columns, a blank, the name.
std::string textRow(const std::string& text, const std::string& name) {
  return blanks(43) + text + blanks(text.size() < 80 ? 80 - text.size() : 0) + " " + name + "\n";
}

struct Record {
  int fileNum, flags, line, address;
  bool operator==(const Record& o) const {
    return fileNum == o.fileNum && flags == o.flags && line == o.line && address == o.address;
  }
};

std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{" << r.fileNum << ", 0x" << std::hex << r.flags << std::dec << ", " << r.line << ", 0x" << std::hex
            << r.address << std::dec << "}";
}

std::vector<Record> records(const std::list<LineInfo>& list) {
  std::vector<Record> result;
  for (const LineInfo& info : list)
    result.push_back({info.FileNum, info.Flags, info.Line, static_cast<uint16_t>(info.CodeAddress)});
  return result;
}

const Record kHeaderRecord{0, 0x02, 1, 0};

std::vector<Record> headerRecords() { return std::vector<Record>(8, kHeaderRecord); }

// Runs the conversion in a directory of its own, with the clock at 0, UTC; the
// listing's text.
class Listing : public ::testing::Test {
protected:
  void SetUp() override {
    useUtc();
    platform::setClockForTests(0);
    Error::quiet(true);
  }
  void TearDown() override {
    platform::clearClockForTests();
    Error::quiet(false);
  }

  // A source's name must fit the 62 characters of its record: it is named
  // relative to the directory the test works in.
  std::string source(const std::string& name, const std::string& text) {
    writeFile(dir.file(name), text);
    return name;
  }

  std::string list(const CoffBuilder& builder, int pageLength = 0) {
    coff = readExecutable(builder, dir.file("prog.cof"));
    EXPECT_TRUE(coff);
    if (!coff)
      return "";
    EXPECT_NE(converter.transform(*coff, pageLength, false), nullptr);
    EXPECT_TRUE(converter.createListFile(*coff));
    return readFile(dir.file("prog.lst"));
  }

  TempDir dir;
  WorkingDirectory inside{dir.path()};
  std::unique_ptr<Coff> coff;
  Coff2Cod converter;
};

// One source of Core14 code with an include, listing switches, a line of
// two words, an illegal word and a line too long to show whole; then a
// source that cannot be opened, with one of its own nested in it, and a
// second top-level source.
TEST_F(Listing, RowsOfSourcesAndIncludes) {
  std::string main = source("main.asm", "; main\n  movlw 5\n  nop\nhidden\nhidden too\nshown\r\n" +
                                            std::string(1500, 'x') + "\nafter long");
  std::string inc = source("inc.inc", "inc line\n");
  std::string second = source("second.asm", "second 1\n");
  CoffBuilder builder = executable(core14, 14);
  CoffBuilder::Section text = section(".text", code, words({0x3005, 0x2800, 0x0001, 0x0000}), 0);
  text.lines = {{0, 2, 0}, {0, 2, 1}, {2, 1, 2}, {0, 3, 3}};
  builder.addSection(text);
  builder.addSymbol(fileSymbol(main));          // 0, aux 1
  builder.addSymbol(fileSymbol(inc, 2));        // 2, aux 3: after line 2 of main
  builder.addSymbol(marker(".eof"));            // 4
  builder.addSymbol(marker(".nolist", 4));      // 5
  builder.addSymbol(marker(".list", 6));        // 6
  builder.addSymbol(marker(".eof"));            // 7
  builder.addSymbol(fileSymbol("missing.asm")); // 8
  builder.addSymbol(fileSymbol(inc, 1));        // 10, nested in the missing one
  builder.addSymbol(marker(".eof"));            // 12
  builder.addSymbol(marker(".eof"));            // 13
  builder.addSymbol(fileSymbol(second));        // 14
  builder.addSymbol(marker(".eof"));            // 16
  builder.addSymbol(CoffBuilder::Symbol("main", 0, 1, 0, cExt)); // 17: the scans never see the last entry

  int warnings = Error::warnings();
  std::string listing = list(builder);
  std::string expected = kFirstHeader + textRow("; main", main) +
                         "000000   3005     MOVLW     0x5            " + "  movlw 5" + blanks(71) + " " + main + "\n" +
                         "000001   2800     GOTO      0x0            " + blanks(80) + " \n" +
                         "000002   0001     ??? Illegal Opcode       " + "inc line" + blanks(72) + " " + inc + "\n" +
                         "000003   0000     NOP                      " + "  nop" + blanks(75) + " " + main + "\n" +
                         textRow("shown", main) + textRow(std::string(1023, 'x'), main) +
                         textRow("after long", main) + textRow("second 1", second);
  EXPECT_EQ(listing, expected);

  std::vector<Record> expectedRecords = headerRecords();
  std::vector<Record> rows = {{0, 0x90, 1, 0}, {0, 0x80, 2, 0}, {0, 0x00, 2, 1}, {1, 0x80, 1, 2},
                              {0, 0x80, 3, 3}, {0, 0x90, 6, 0}, {0, 0x90, 7, 0}, {0, 0x90, 8, 0},
                              {4, 0x90, 1, 0}};
  expectedRecords.insert(expectedRecords.end(), rows.begin(), rows.end());
  EXPECT_EQ(records(converter.cLineInfoTable[0]), expectedRecords);
  EXPECT_EQ(Error::warnings() - warnings, 1);
}

TEST_F(Listing, MissingSourceIsReportedInVerboseMode) {
  CoffBuilder builder = executable(core14, 14);
  builder.addSection(section(".text", code, words({0}), 0));
  builder.addSymbol(fileSymbol("nowhere.asm"));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker("end"));
  writeFile(dir.file("prog.cof"), builder.build().bytes);
  RunResult run = runInChild([&] {
    Error::quiet(false);
    Error::verbose(true);
    std::unique_ptr<Coff> read(Coff::make(dir.file("prog.cof")));
    Coff2Cod listing;
    std::exit(read && listing.transform(*read, 0, false) != nullptr && listing.createListFile(*read) ? 0 : 1);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "Warning - Could not open source file 'nowhere.asm'.\nThis file will not be present in the list file.\n");
  EXPECT_EQ(readFile(dir.file("prog.lst")), kFirstHeader);
}

// Core16E: a two-word instruction shows its disassembly once; an illegal
// word shows the illegal text, and the word after it is disassembled again.
TEST_F(Listing, TwoWordInstructionAndIllegalOpcode) {
  std::string prog = source("prog.asm", "  movff a,b\n  dw 2\n  movlw 5\n");
  CoffBuilder builder = executable(core16e, 8);
  CoffBuilder::Section text = section(".code", code, words({0xC012, 0xF034, 0x0002, 0x0E05}), 0x100);
  text.lines = {{0, 1, 0x100}, {0, 1, 0x102}, {0, 2, 0x104}, {0, 3, 0x106}};
  builder.addSection(text);
  builder.addSymbol(fileSymbol(prog));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker("end"));
  std::string listing = list(builder);
  std::string expected = kFirstHeader +
                         "000100   c012     MOVFF     0x12,0x34      " + "  movff a,b" + blanks(69) + " " + prog + "\n" +
                         "000102   f034                              " + blanks(80) + " \n" +
                         "000104   0002     ??? Illegal Opcode       " + "  dw 2" + blanks(74) + " " + prog + "\n" +
                         "000106   0e05     MOVLW     0x5            " + "  movlw 5" + blanks(71) + " " + prog + "\n";
  EXPECT_EQ(listing, expected);
}

// A two-word instruction at the end of its section has no second word, even
// when the next section follows on with one that would qualify: the first
// row shows the missing operand, and the next section's word is disassembled
// on its own.
TEST_F(Listing, SecondWordPastItsSection) {
  std::string prog = source("prog.asm", "  movff a,b\n  dw 0xf034\n");
  CoffBuilder builder = executable(core16e, 8);
  CoffBuilder::Section first = section(".a", code, words({0xC012}), 0x100);
  first.lines = {{0, 1, 0x100}};
  CoffBuilder::Section second = section(".b", code, words({0xF034}), 0x102);
  second.lines = {{0, 2, 0x102}};
  builder.addSection(first);
  builder.addSection(second);
  builder.addSymbol(fileSymbol(prog));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker("end"));
  std::string listing = list(builder);
  std::string expected = kFirstHeader +
                         "000100   c012     MOVFF     0x12,???       " + "  movff a,b" + blanks(69) + " " + prog + "\n" +
                         "000102   f034     WORD2     0x34           " + "  dw 0xf034" + blanks(69) + " " + prog + "\n";
  EXPECT_EQ(listing, expected);
}

// Line records go to the directory of the page that holds the code, with the
// location's own low 16 bits: on Core16 location 0x9000 is byte 0x12000.
TEST_F(Listing, LineRecordsOfAHigherPage) {
  std::string prog = source("prog.asm", "  nop\n");
  CoffBuilder builder = executable(core16, 16);
  CoffBuilder::Section text = section(".text", code, words({0x0000}), 0x9000);
  text.lines = {{0, 1, 0x9000}};
  builder.addSection(text);
  builder.addSymbol(fileSymbol(prog));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker("end"));
  list(builder);
  ASSERT_EQ(converter.cLineInfoTable.size(), 2u);
  EXPECT_EQ(records(converter.cLineInfoTable[0]), headerRecords());
  EXPECT_EQ(records(converter.cLineInfoTable[1]), (std::vector<Record>{{0, 0x80, 1, 0x9000}}));
}

TEST_F(Listing, PageBreaks) {
  struct Case {
    int pageLength;
    int rows;
    std::vector<int> rowsPerPage; // a header before each page
  };
  const Case cases[] = {
      {0, 7, {7}},
      {3, 7, {3, 3, 1}},
      {3, 6, {3, 3, 0}},
      {-3, 7, {3, 3, 1}},
      {1, 2, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int i = 1; i <= c.rows; ++i)
      text += "r" + std::to_string(i) + "\n";
    std::string prog = source("rows.asm", text);
    CoffBuilder builder = executable(core14, 14);
    builder.addSection(section(".text", code, words({0}), 0));
    builder.addSymbol(fileSymbol(prog));
    builder.addSymbol(marker(".eof"));
    builder.addSymbol(marker("end"));
    Coff2Cod fresh;
    std::unique_ptr<Coff> read = readExecutable(builder, dir.file("rows.cof"));
    ASSERT_TRUE(read);
    ASSERT_NE(fresh.transform(*read, c.pageLength, false), nullptr);
    ASSERT_TRUE(fresh.createListFile(*read));

    std::string expected;
    int row = 0;
    for (std::size_t page = 0; page < c.rowsPerPage.size(); ++page) {
      expected += page == 0 ? kFirstHeader : kHeader;
      for (int k = 0; k < c.rowsPerPage[page]; ++k)
        expected += textRow("r" + std::to_string(++row), prog);
    }
    EXPECT_EQ(readFile(dir.file("rows.lst")), expected) << "page length " << c.pageLength << ", rows " << c.rows;
    EXPECT_EQ(fresh.cLineInfoTable[0].size(), 8 * c.rowsPerPage.size() + c.rows);
  }
}

// An include that starts on a line while the listing is off is walked all
// the same; its own ".list" shows its lines, and that state stays for the
// including source. The next top-level source starts with the listing on.
TEST_F(Listing, ListingSwitchesAcrossIncludes) {
  std::string main = source("main.asm", "m1\nm2\nm3\nm4\n");
  std::string inc = source("inc.inc", "i1\ni2\n");
  std::string second = source("second.asm", "s1\ns2\n");
  CoffBuilder builder = executable(core14, 14);
  builder.addSection(section(".text", code, words({0}), 0));
  builder.addSymbol(marker(".nolist", 2));      // 0
  builder.addSymbol(fileSymbol(main));          // 1: the first .file: the walk skips entry 0
  builder.addSymbol(marker(".nolist", 1));      // 3
  builder.addSymbol(fileSymbol(inc, 2));        // 4
  builder.addSymbol(marker(".list", 2));        // 6
  builder.addSymbol(marker(".eof"));            // 7
  builder.addSymbol(marker(".eof"));            // 8
  builder.addSymbol(fileSymbol(second));        // 9
  builder.addSymbol(marker(".nolist", 2));      // 11
  builder.addSymbol(marker(".eof"));            // 12
  builder.addSymbol(marker("end"));
  EXPECT_EQ(list(builder),
            kFirstHeader + textRow("i2", inc) + textRow("m3", main) + textRow("m4", main) + textRow("s1", second));
}

// A source whose ".file" has no include line and stands right behind the
// source's own entries is listed after the first line.
TEST_F(Listing, IncludeWithoutLineRightBehindTheSource) {
  std::string main = source("main.asm", "m1\nm2\n");
  std::string inc = source("inc.inc", "i1\n");
  CoffBuilder builder = executable(core14, 14);
  builder.addSection(section(".text", code, words({0}), 0));
  builder.addSymbol(fileSymbol(main));
  builder.addSymbol(fileSymbol(inc));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker("end"));
  EXPECT_EQ(list(builder), kFirstHeader + textRow("m1", main) + textRow("i1", inc) + textRow("m2", main));
}

// A source that includes itself at its first line, more deeply than the
// limit: the walk stops there, warns once, and still ends.
TEST_F(Listing, IncludesNestPastTheLimit) {
  std::string self = source("self.asm", "s\n");
  CoffBuilder builder = executable(core14, 14);
  builder.addSection(section(".text", code, words({0}), 0));
  const int levels = Coff2Cod::MaxIncludeDepth + 20;
  builder.addSymbol(fileSymbol(self));
  for (int i = 1; i < levels; ++i)
    builder.addSymbol(fileSymbol(self, 1));
  for (int i = 0; i < levels; ++i)
    builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker("end"));
  std::string expected = kFirstHeader;
  for (int i = 0; i < Coff2Cod::MaxIncludeDepth; ++i)
    expected += textRow("s", self);
  int warnings = Error::warnings();
  EXPECT_EQ(list(builder), expected);
  EXPECT_EQ(Error::warnings() - warnings, 1);
}

TEST_F(Listing, ExecutableWithFewerThanTwoSymbols) {
  CoffBuilder builder = executable(core14, 14);
  builder.addSection(section(".text", code, words({0}), 0));
  builder.addSymbol(fileSymbol("x.asm")); // one entry and its aux: the scans see only the .file
  EXPECT_EQ(list(builder), kFirstHeader);
}

TEST_F(Listing, NoListingMeansNoFileAndNoLineRecords) {
  std::string prog = source("prog.asm", "  nop\n");
  CoffBuilder builder = executable(core14, 14);
  CoffBuilder::Section text = section(".text", code, words({0}), 0);
  text.lines = {{0, 1, 0}};
  builder.addSection(text);
  builder.addSymbol(fileSymbol(prog));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(marker("end"));
  coff = readExecutable(builder, dir.file("prog.cof"));
  ASSERT_TRUE(coff);
  ASSERT_NE(converter.transform(*coff, 0, true), nullptr);
  EXPECT_FALSE(platform::pathExists(dir.file("prog.lst")));
  EXPECT_TRUE(converter.cLineInfoTable[0].empty());
}

TEST(SourceFile, Lines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"line ends", "a\nb\r\n\nlast", {"a", "b", "", "last"}},
      {"only one return dropped", "a\r\r\n", {"a\r"}},
      {"1023 characters and a return", std::string(1023, 'x') + "\r\nnext", {std::string(1023, 'x'), "next"}},
      {"1024 characters", std::string(1024, 'x') + "\nnext", {std::string(1023, 'x'), "next"}},
      {"a long line counts once", std::string(5000, 'y') + "\r\n", {std::string(1023, 'y')}},
      {"NUL ends the text", std::string("a\0b\nc", 5), {"a", "c"}},
      {"empty file", "", {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("s.asm"), c.text);
    SourceFile file;
    ASSERT_TRUE(file.open(dir.file("s.asm")));
    std::vector<std::string> lines;
    std::string line;
    while (file.readLine(line))
      lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
  SourceFile file;
  EXPECT_FALSE(file.open(dir.path())) << "a directory";
  EXPECT_FALSE(file.open("/dev/zero")) << "a device";
  EXPECT_FALSE(file.open(dir.file("none.asm")));
}

} // namespace
