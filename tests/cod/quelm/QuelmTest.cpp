// The program quelm run as a user runs it: its command line, messages, exit
// statuses and the files it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

#include "CodBytes.h"
#include "Executables.h"
#include "FileSystem.h"
#include "QuelmCommandLine.h"

using namespace fixture;

namespace {

// Expected byte for byte at the head of the output of every run here without the quiet switch, and
// again at the top of the listing file, so a change of version or wording in the program must be
// repeated here.
const std::string kBanner = "QUELM 3.10, COFF to COD File Converter\n"
                            "Free software toolchain; provided as is, without warranty.\n";
const std::string kUsage = "Usage: quelm [-n, /n <listingPageLength>] [-d, /d] [-q, /q] <coffFile>\n";
// The summary when the verbose switch is absent. With it a line counting warnings comes before the
// blank line, so the verbose rows of the table spell out their own summary.
const std::string kNoErrors = "Errors    : 0\n\n";

// prog.cof: one line of Core14 code from prog.asm, in the run's directory.
// Its source has seven lines, so page lengths show in the listing.
void writeExecutable(const TempDir& dir, const std::string& name = "prog.cof") {
  // Written to the top of the directory even when name puts the executable in a subdirectory. Only
  // the first line has code; at page length 3 the seven lines make pages of 3, 3 and 1.
  writeFile(dir.file("prog.asm"), "  movlw 5\nl2\nl3\nl4\nl5\nl6\nl7\n");
  CoffBuilder builder = executable(core14, 14);
  CoffBuilder::Section text = section(".text", code, words({0x3005}), 0);
  text.lines = {{0, 1, 0}};
  builder.addSection(text);
  builder.addSymbol(fileSymbol("prog.asm"));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(CoffBuilder::Symbol("main", 0, 1, 0, cExt));
  writeFile(dir.file(name), builder.build().bytes);
}

// A form feed stands between two pages, not after the last, so a listing of n pages holds n - 1 of
// them.
int formFeeds(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\f')); }

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::string output;
  int status;
  bool cod;     // prog.cod written
  int listPages; // pages of prog.lst, 0 for none
};

// The command-line table: what is printed, the status, the files made.
TEST(QuelmProgram, CommandLine) {
  // Expected only in the row that adds /V; the same arguments without it succeed in silence about
  // the ignored page length.
  const std::string warning = "Warning - no listing file generated: /n switch ignored\n";
  // The position of an argument matters. /n takes whatever follows as its value, so in "/n /d
  // prog.cof" the /d is used up, reads as 0, and the listing is still made, on one page. As the
  // last argument /n has no value and the usage text appears. An empty argument is skipped before
  // the file name but refused after it. The quiet switch silences the usage text and errors too,
  // leaving only the status to tell of the failure.
  const Case cases[] = {
      {"no arguments", {}, kBanner + kUsage, 1, false, 0},
      {"quiet alone", {"/q"}, "", 1, false, 0},
      {"quiet, upper case", {"-Q"}, "", 1, false, 0},
      {"/n as the last argument after a file name", {"prog.cof", "/n"}, kBanner + kUsage, 1, false, 0},
      {"-N as the last argument", {"prog.cof", "-N"}, kBanner + kUsage, 1, false, 0},
      {"two file names", {"prog.cof", "other.cof"}, kBanner + kUsage, 1, false, 0},
      {"unknown switch beside a file name", {"/x", "prog.cof"}, kBanner + kUsage, 1, false, 0},
      {"empty argument after the file name", {"prog.cof", ""}, kBanner + kUsage, 1, false, 0},
      {"only an empty argument", {""}, kBanner + kUsage, 1, false, 0},
      {"unknown switch alone is a file name", {"/X"},
       kBanner + "Error - Could not open Coff file '/X' for reading.\nErrors    : 1\n\n", 1, false, 0},
      {"missing file", {"none.cof"},
       kBanner + "Error - Could not open Coff file 'none.cof' for reading.\nErrors    : 1\n\n", 1, false, 0},
      {"success", {"prog.cof"}, kBanner + kNoErrors, 0, true, 1},
      {"empty argument before the file name", {"", "prog.cof"}, kBanner + kNoErrors, 0, true, 1},
      {"quiet success", {"prog.cof", "-q"}, "", 0, true, 1},
      {"page length 3", {"/n", "3", "prog.cof"}, kBanner + kNoErrors, 0, true, 3},
      {"switch after the file name", {"prog.cof", "-n", "3"}, kBanner + kNoErrors, 0, true, 3},
      {"page length digits then letters", {"/N", "3abc", "prog.cof"}, kBanner + kNoErrors, 0, true, 3},
      {"page length without digits", {"/n", "abc", "prog.cof"}, kBanner + kNoErrors, 0, true, 1},
      {"/n takes /d as its value", {"/n", "/d", "prog.cof"}, kBanner + kNoErrors, 0, true, 1},
      {"no listing", {"/D", "prog.cof"}, kBanner + kNoErrors, 0, true, 0},
      {"no listing and page length", {"/d", "/n", "3", "prog.cof"}, kBanner + kNoErrors, 0, true, 0},
      {"no listing and page length, verbose", {"/d", "/n", "3", "/V", "prog.cof"},
       kBanner + warning + "Errors    : 0\nWarnings  : 1\n\n", 0, true, 0},
      {"verbose success", {"-v", "prog.cof"}, kBanner + "Errors    : 0\nWarnings  : 0\n\n", 0, true, 1},
      {"quiet and verbose, failing", {"/q", "/v", "none.cof"}, "", 1, false, 0},
  };
  // Each row gets a new directory, so files from an earlier row cannot satisfy its checks. The
  // executable is written even for rows that do not name it; a row that expects no files therefore
  // also shows that it was not converted by accident.
  for (const Case& c : cases) {
    TempDir dir;
    writeExecutable(dir);
    RunResult run = runProgram("quelm", c.arguments, dir.path());
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(platform::pathExists(dir.file("prog.cod")), c.cod) << c.name;
    EXPECT_EQ(platform::pathExists(dir.file("prog.lst")), c.listPages > 0) << c.name;
    if (c.listPages > 0) {
      EXPECT_EQ(formFeeds(readFile(dir.file("prog.lst"))), c.listPages - 1) << c.name;
    }
  }
}

// Failures after the command line: the message, the summary, status 1 (or
// 255 after a fatal report), and neither the COD file nor the listing.
TEST(QuelmProgram, FailedConversionsLeaveNoFiles) {
  // The builder is kept, not its bytes, and built in the loop. The output leaves out the banner,
  // which the loop puts in front.
  struct Failure {
    const char* name;
    CoffBuilder builder;
    std::string output;
    int status;
  };
  CoffBuilder gnu(CoffBuilder::Variant::gnu);
  gnu.addSection(section(".text", code, words({0x3005}), 0));
  // The only section is initialised data, so the file is well formed but has nothing for program
  // memory.
  CoffBuilder dataOnly = executable(core14, 14);
  dataOnly.addSection(section(".data", idata, "\x01", 0));
  CoffBuilder unknown = executable(0x0100, 14);
  unknown.addSection(section(".text", code, words({0x3005}), 0));
  CoffBuilder longSource = executable(core14, 14);
  longSource.addSection(section(".text", code, words({0x3005}), 0));
  // 63 characters is one more than the limit of 62, the shortest name that must fail.
  longSource.addSymbol(fileSymbol(std::string(63, 's')));
  CoffBuilder badName = executable(core14, 14);
  badName.addSection(section(".text", code, words({0x3005}), 0));
  // At 18 characters the name exceeds the eight that fit in a COFF symbol entry, so the entry
  // holds an offset into the string table instead. A short name would leave nothing for the patch
  // below to break.
  CoffBuilder::Symbol symbol("a_long_symbol_name", 0, 1, 0, cExt);
  badName.addSymbol(symbol);
  std::string badNameBytes = badName.build().bytes;
  // In a COFF symbol entry with a long name, bytes 0 to 3 are zero and bytes 4 to 7 hold the
  // string table offset, hence the + 4. The patch goes into the finished bytes because the builder
  // works out the offset itself. The second build only supplies the position of symbol 0, so both
  // builds must lay the file out alike.
  CoffBuilder::putU32(badNameBytes, badName.build().symbolOffset(0) + 4, 999); // no string there

  const Failure failures[] = {
      {"no optional header", gnu, "Error - Coff file 'prog.cof' missing optional file header.\nErrors    : 1\n\n", 1},
      {"no code", dataOnly,
       "Error - Coff file 'prog.cof' must contain at least one 'code' or 'romdata' section.\nErrors    : 1\n\n", 1},
      {"unknown processor", unknown,
       "Error - Coff file 'prog.cof' is for an unknown processor (code 0x100).\nErrors    : 1\n\n", 1},
      {"source name too long", longSource,
       "Error - Source file '" + std::string(63, 's') +
           "' name exceeds file format maximum of 62 characters.\nErrors    : 1\n\n",
       1},
  };
  for (const Failure& f : failures) {
    TempDir dir;
    writeFile(dir.file("prog.cof"), f.builder.build().bytes);
    RunResult run = runProgram("quelm", {"prog.cof"}, dir.path());
    EXPECT_EQ(run.output, kBanner + f.output) << f.name;
    EXPECT_EQ(run.status, f.status) << f.name;
    EXPECT_FALSE(platform::pathExists(dir.file("prog.cod"))) << f.name;
    EXPECT_FALSE(platform::pathExists(dir.file("prog.lst"))) << f.name;
  }

  // Run apart from the table because this input is patched bytes, which no builder can hold, and
  // because its status is 255.
  TempDir dir;
  writeFile(dir.file("prog.cof"), badNameBytes);
  RunResult run = runProgram("quelm", {"prog.cof"}, dir.path());
  EXPECT_EQ(run.output, kBanner + "Error - Unable to find symbol name in string table.\nErrors    : 1\n\n");
  EXPECT_EQ(run.status, 255);
  // The input must survive the fatal exit unchanged.
  EXPECT_EQ(readFile(dir.file("prog.cof")), badNameBytes);
  EXPECT_FALSE(platform::pathExists(dir.file("prog.cod")));
}

TEST(QuelmProgram, UnwritableOutputs) {
  {
    // A directory where the listing goes cannot be opened: no listing, no COD file.
    TempDir dir;
    writeExecutable(dir);
    // A directory of that name blocks the open even for root, whom permission bits would not stop.
    ASSERT_EQ(::mkdir(dir.file("prog.lst").c_str(), 0700), 0);
    RunResult run = runProgram("quelm", {"prog.cof"}, dir.path());
    EXPECT_EQ(run.output, kBanner + "Error - Could not open list file 'prog.lst' for writing.\nErrors    : 1\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(platform::pathExists(dir.file("prog.cod")));
  }
  {
    TempDir dir;
    writeExecutable(dir);
    ASSERT_EQ(::mkdir(dir.file("prog.cod").c_str(), 0700), 0);
    // /d drops the listing, leaving the COD file as the only output that can fail to open. Its
    // absence is not checked, since the directory itself bears the name.
    RunResult run = runProgram("quelm", {"/d", "prog.cof"}, dir.path());
    EXPECT_EQ(run.output, kBanner + "Error - Could not open Cod file 'prog.cod' for writing.\nErrors    : 1\n\n");
    EXPECT_EQ(run.status, 1);
  }
}

// The files of a run, beside the executable in its own directory, with the
// time fields masked: the COD file byte for byte and the listing's rows.
TEST(QuelmProgram, FilesBesideTheExecutable) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0700), 0);
  // The executable lies in out/ but prog.asm in the working directory; the listing row checked
  // below shows that the source text is still found.
  writeExecutable(dir, "out/prog.out");
  RunResult run = runProgram("quelm", {"out/prog.out"}, dir.path());
  EXPECT_EQ(run.output, kBanner + kNoErrors);
  ASSERT_EQ(run.status, 0);

  std::string cod = readFile(dir.file("out/prog.cod"));
  // Directory, one code block, symbols, source name, line records, memory
  // range, long symbols.
  ASSERT_EQ(cod.size(), 7u * 512);
  // Strings carry their length in front: 12 for "out/prog.cod", the path as given on the command
  // line with its extension replaced.
  EXPECT_EQ(cod.substr(field::SourceLen, 14), bytes({12}) + "out/prog.cod" + zeros(1));
  // Only the length of the date is compared, because its text changes from day to day.
  EXPECT_EQ(cod.substr(field::DateLen, 1), bytes({7}));
  // Pairs of first and last block, low byte first: symbols in block 2, source names in 3, line
  // records in 4.
  EXPECT_EQ(cod.substr(field::SymTab, 12), bytes({2, 0, 2, 0, 3, 0, 3, 0, 4, 0, 4, 0}));
  EXPECT_EQ(cod.substr(field::MemMapOfs, 4), bytes({5, 0, 5, 0}));
  EXPECT_EQ(cod.substr(field::LSymTab, 4), bytes({6, 0, 6, 0}));
  EXPECT_EQ(cod.substr(512, 512), words({0x3005}) + zeros(510));
  // Sixteen bytes: the length, a name field padded to 12, the 46, and a two-byte value with the
  // low byte first.
  EXPECT_EQ(cod.substr(2 * 512, 16), bytes({4, 'm', 'a', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 46, 0, 0}));
  EXPECT_EQ(cod.substr(3 * 512, 10), bytes({8}) + "prog.asm" + zeros(1));
  // Eight header records, the code line, six lines without code.
  std::string lineRecords = std::string();
  // A record is six bytes: file number, flags, then line and address in two bytes each. The flags
  // tell the kinds apart: 0x02 header, 0x80 line with code, 0x90 line without. Here 15 records
  // fill 90 bytes and zeros the other 422.
  for (int i = 0; i < 8; ++i)
    lineRecords += bytes({0, 0x02, 1, 0, 0, 0});
  lineRecords += bytes({0, 0x80, 1, 0, 0, 0});
  for (int line = 2; line <= 7; ++line)
    lineRecords += bytes({0, 0x90, line, 0, 0, 0});
  EXPECT_EQ(cod.substr(4 * 512, 512), lineRecords + zeros(512 - lineRecords.size()));
  // The range is in bytes and includes its end: one word at address 0 covers bytes 0 to 1.
  EXPECT_EQ(cod.substr(5 * 512, 512), bytes({0, 0, 1, 0}) + zeros(508));
  // Here the name takes just its own length, so the 46 follows it directly without padding.
  EXPECT_EQ(cod.substr(6 * 512, 12), bytes({4, 'm', 'a', 'i', 'n', 46, 0, 0, 0, 0, 0, 0}));

  std::string listing = readFile(dir.file("out/prog.lst"));
  std::string generated = "Listing File Generated: ";
  std::size_t at = listing.find(generated);
  ASSERT_NE(at, std::string::npos);
  // Exactly 24 characters are masked, so a time of another length would leave a remnant and fail
  // the comparison below.
  listing.replace(at + generated.size(), 24, "<time>");
  EXPECT_EQ(listing.substr(0, listing.find("Address")), kBanner + generated + "<time>\n\n\n");
  EXPECT_NE(listing.find("000000   3005     MOVLW     0x5              movlw 5"), std::string::npos);
  // The outputs follow the executable into out/, not the working directory.
  EXPECT_FALSE(platform::pathExists(dir.file("prog.cod")));
}

// Core12: twelve-bit words in two bytes each, its own instruction set in the
// listing, its processor's name in the directory.
TEST(QuelmProgram, Core12Executable) {
  TempDir dir;
  writeFile(dir.file("c12.asm"), "  movlw 5\n  goto 0x1f\n  dw 8\n  nop\n  tris 5\n  addwf 3,f\n");
  CoffBuilder builder = executable(0x0102, 12); // K12-002
  // MOVLW 5; GOTO 0x1F; no instruction; NOP with bits above the twelve set; TRIS 5; ADDWF 3,1
  CoffBuilder::Section text = section(".text", code, words({0x0C05, 0x0A1F, 0x0008, 0xF000, 0x0005, 0x01E3}), 0x10);
  // Line n belongs to word address 0x0F + n, the relation that the expected line records below
  // use.
  text.lines = {{0, 1, 0x10}, {0, 2, 0x11}, {0, 3, 0x12}, {0, 4, 0x13}, {0, 5, 0x14}, {0, 6, 0x15}};
  builder.addSection(text);
  builder.addSymbol(fileSymbol("c12.asm"));
  builder.addSymbol(marker(".eof"));
  builder.addSymbol(CoffBuilder::Symbol("start", 0x10, 1, 0, cExt));
  writeFile(dir.file("c12.cof"), builder.build().bytes);
  RunResult run = runProgram("quelm", {"c12.cof"}, dir.path());
  EXPECT_EQ(run.output, kBanner + kNoErrors);
  ASSERT_EQ(run.status, 0);

  std::string listing = readFile(dir.file("c12.lst"));
  // Cuts the listing after the rule under the column headings. All that remains is compared, so an
  // extra row or page would fail too.
  std::string rows = listing.substr(listing.find("-------  ") );
  rows = rows.substr(rows.find('\n') + 1);
  // The source column is padded to 80 characters. A text longer than that would make the unsigned
  // subtraction wrap, so keep the samples shorter.
  auto row = [](const std::string& front, const std::string& text) {
    return front + text + std::string(80 - text.size(), ' ') + " c12.asm\n";
  };
  EXPECT_EQ(rows, row("000010   0c05     MOVLW     0x5            ", "  movlw 5") +
                      row("000011   0a1f     GOTO      0x1f           ", "  goto 0x1f") +
                      row("000012   0008     ??? Illegal Opcode       ", "  dw 8") +
                      row("000013   f000     NOP                      ", "  nop") +
                      row("000014   0005     TRIS      0x5            ", "  tris 5") +
                      row("000015   01e3     ADDWF     0x3,0x1        ", "  addwf 3,f"));

  // Directory, one code block, symbols, source name, line records, memory
  // range, long symbols.
  std::string cod = readFile(dir.file("c12.cod"));
  ASSERT_EQ(cod.size(), 7u * 512);
  EXPECT_EQ(cod.substr(field::ProcessorLen, 8), bytes({7}) + "K12-002");
  EXPECT_EQ(cod.substr(field::Index, 4), bytes({1, 0, 0, 0}));
  // Word address 0x10 is byte 0x20, and six words end before 0x2C. The word 0xF000 is stored with
  // its upper bits, though the listing reads it as NOP.
  EXPECT_EQ(cod.substr(512, 512),
            zeros(0x20) + bytes({0x05, 0x0C, 0x1F, 0x0A, 0x08, 0x00, 0x00, 0xF0, 0x05, 0x00, 0xE3, 0x01}) +
                zeros(512 - 0x2C));
  // The symbol's value stays a word address, 0x10, while the code block and the memory range count
  // bytes.
  EXPECT_EQ(cod.substr(2 * 512, 16), bytes({5, 's', 't', 'a', 'r', 't', 0, 0, 0, 0, 0, 0, 0, 46, 0x10, 0}));
  std::string lineRecords;
  for (int i = 0; i < 8; ++i)
    lineRecords += bytes({0, 0x02, 1, 0, 0, 0});
  for (int line = 1; line <= 6; ++line)
    lineRecords += bytes({0, 0x80, line, 0, 0x0F + line, 0});
  EXPECT_EQ(cod.substr(4 * 512, 512), lineRecords + zeros(512 - lineRecords.size()));
  // Bytes 0x20 to 0x2B: the start 0x10 doubled, plus twelve bytes, less one for the inclusive end.
  EXPECT_EQ(cod.substr(5 * 512, 512), bytes({0x20, 0, 0x2B, 0}) + zeros(508));
}

TEST(QuelmCommandLine, PageLengthValues) {
  // Leading blanks and a sign are accepted, and reading stops at the first character that is not a
  // digit. Without digits the value is 0, and a number too large for int is held at the nearest
  // limit instead of wrapping.
  const std::pair<const char*, int> cases[] = {
      {"3", 3},   {"  +12", 12}, {"-3", -3},     {"3abc", 3},
      {"abc", 0}, {"", 0},       {"/d", 0},      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN}, {" \t7", 7}};
  for (const auto& c : cases)
    EXPECT_EQ(QuelmCommandLine::pageLengthValue(c.first), c.second) << c.first;
}

} // namespace
