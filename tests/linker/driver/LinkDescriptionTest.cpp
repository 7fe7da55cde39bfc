/*
 * Checks how the linker judges its command file and repeated switches, by running whole links and
 * comparing the complete output and exit status. Tables pair the text of a command file with the
 * one message it must cause, and a shared helper runs every row. The links of those tables get no
 * object file on the command line, so even an accepted description ends in an error, about the
 * inputs. That lets accepted and rejected descriptions go through the same helper.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LinkerFixture.h"
#include "Version.h"

namespace {

std::string banner() { return std::string(Version::linker()) + "\n" + Version::notice() + "\n"; }
// The whole expected output, not a fragment: it is compared for equality, so a second error or an
// extra line fails the test too.
std::string failure(const std::string& message) { return banner() + "Error - " + message + "\nErrors    : 1\n\n"; }

struct LinkCase {
  std::string commands;
  // The text between "Error - " and the line end; a trailing space is part of it and must stay.
  std::string message;
};

// Links with the command file alone; each ends with its one message and status 1.
void expectFailures(const std::vector<LinkCase>& cases) {
  for (const LinkCase& c : cases) {
    // A directory object for each case, so that no case works in that of the one before.
    LinkDirectory dir;
    dir.write("a.lkr", c.commands);
    RunResult result = dir.link({"a.lkr"});
    // The commands are printed on failure to tell which row broke; the rows after it still run.
    EXPECT_EQ(result.output, failure(c.message)) << c.commands;
    EXPECT_EQ(result.status, 1) << c.commands;
  }
}

// Each command file is rejected at one directive, with the linker's own text.
TEST(LinkDescription, RejectedDirectivesEndTheRunWithTheirText) {
  const std::string page0 = "CODEPAGE NAME=p0 START=0 END=0x7FF\n";
  const std::string bank0 = "DATABANK NAME=b0 START=0x20 END=0x7F\n";
  // Some rows fix which of two errors wins. SHAREBANK 's' may be repeated at equal length:
  // 0x70-0x7F is 16 bytes and 0xF0-0xF7 only 8, so the length is refused, while 0x78-0x87 is 16
  // bytes and fails by sharing 0x78-0x7F. END is inclusive, so p1 starting at 0x7FF overlaps p0. A
  // STACK bank must be declared before the STACK line.
  const std::vector<LinkCase> cases = {
      {"HEAP MINSIZE=0x40\nHEAP MINSIZE=0x10\n", "multiple min heap sizes declared: '64', '16'"},
      {page0 + "CODEPAGE NAME=p0 START=0x800 END=0xFFF\n", "duplicate definition of memory 'p0' "},
      // The name check comes before the overlap check.
      {page0 + "CODEPAGE NAME=p0 START=0x100 END=0xFFF\n", "duplicate definition of memory 'p0' "},
      {page0 + "CODEPAGE NAME=p1 START=0x7FF END=0xFFF\n", "memory 'p1' overlaps memory 'p0' "},
      {page0 + "DATABANK NAME=p0 START=0x20 END=0x7F\n", "duplicate definition of memory 'p0' "},
      {bank0 + "ACCESSBANK NAME=a0 START=0x0 END=0x1F\nDATABANK NAME=b1 START=0x00 END=0xFF\n",
       "memory 'b1' overlaps memory 'b0' "},
      {bank0 + "SHAREBANK NAME=b0 START=0x80 END=0xDF\n", "duplicate definition of memory 'b0' "},
      {"SHAREBANK NAME=s START=0x70 END=0x7F\nCODEPAGE NAME=s START=0 END=0x7FF\n",
       "duplicate definition of memory 's' "},
      {"SHAREBANK NAME=s START=0x70 END=0x7F\nSHAREBANK NAME=s START=0xF0 END=0xF7\n",
       "inconsistent length definitions of SHAREBANK 's' "},
      {"SHAREBANK NAME=s START=0x70 END=0x7F\nSHAREBANK NAME=s START=0x78 END=0x87\n",
       "memory 's' overlaps memory 's' "},
      {"STACK SIZE=0x10\nSTACK SIZE=0x10\n", "multiple STACK definitions "},
      {page0 + "STACK SIZE=0x10 RAM=p0\n", "undefined DATABANK/SHAREBANK 'p0' for STACK. "},
      {"STACK SIZE=0x10 RAM=b0\n" + bank0, "undefined DATABANK/SHAREBANK 'b0' for STACK. "},
      {page0 + "SECTION NAME=.a ROM=p0\nSECTION NAME=.a ROM=nowhere\n", "duplicate definitions of SECTION '.a' "},
      {"SECTION NAME=.a ROM=x RAM=y\n", "undefined CODEPAGE 'x' for SECTION '.a' "},
      {bank0 + "SECTION NAME=.a ROM=b0\n", "undefined CODEPAGE 'b0' for SECTION '.a' "},
      {page0 + "SECTION NAME=.a RAM=p0\n", "undefined DATABANK/SHAREBANK 'p0' for SECTION '.a' "},
      {"FILES a.o\nFILES a.o\n", "mutliple inclusion of object file 'a.o' "},
      {"FILES x.lib\nFILES x.lib\n", "mutliple inclusion of library file 'x.lib' "},
  };
  expectFailures(cases);
}

// A region that overlaps several names the first of them in command-file
// order, and the data lists in the order DATABANK, SHAREBANK, ACCESSBANK,
// whatever their addresses.
TEST(LinkDescription, AnOverlapNamesTheFirstRegionDeclared) {
  // Declared out of address order on purpose: 0x0F0-0x210 touches all three pages, and a search by
  // address would name 'b' instead of 'a'.
  const std::string pages = "CODEPAGE NAME=a START=0x100 END=0x1FF\nCODEPAGE NAME=b START=0x000 END=0x0FF\n"
                            "CODEPAGE NAME=c START=0x200 END=0x2FF\n";
  // Declared in the reverse of the search order, so 0x0-0xFF, which covers all three, must name
  // 'gpr', the last one declared.
  const std::string banks = "ACCESSBANK NAME=acc START=0x0 END=0x1F\nSHAREBANK NAME=sh START=0x40 END=0x4F\n"
                            "DATABANK NAME=gpr START=0x60 END=0x6F\n";
  const std::vector<LinkCase> cases = {
      {pages + "CODEPAGE NAME=x START=0x0F0 END=0x210\n", "memory 'x' overlaps memory 'a' "},
      {pages + "CODEPAGE NAME=x START=0x1F0 END=0x2FF\n", "memory 'x' overlaps memory 'a' "},
      {pages + "CODEPAGE NAME=x START=0x0FF END=0x0FF\n", "memory 'x' overlaps memory 'b' "},
      {pages + "CODEPAGE NAME=x START=0x2FF END=0xFFFF\n", "memory 'x' overlaps memory 'c' "},
      {banks + "DATABANK NAME=x START=0x0 END=0xFF\n", "memory 'x' overlaps memory 'gpr' "},
      {banks + "ACCESSBANK NAME=x START=0x10 END=0x4F\n", "memory 'x' overlaps memory 'sh' "},
      {banks + "SHAREBANK NAME=x START=0x1F END=0x20\n", "memory 'x' overlaps memory 'acc' "},
  };
  expectFailures(cases);
}

// Accepted descriptions let the run start: it stops only at the inputs.
TEST(LinkDescription, AcceptedDescriptionsReachTheInputs) {
  // Reaching the message about inputs is the proof of acceptance. In the last row, a comparison
  // that ignored case would report a.o as included twice instead of looking for A.O.
  const std::vector<LinkCase> cases = {
      {"SHAREBANK NAME=s START=0x70 END=0x7F\nSHAREBANK NAME=s START=0xF0 END=0xFF\n",
       "no input object files specified."},
      // Program and data memory are separate address spaces; touching pages do not overlap.
      {"CODEPAGE NAME=p0 START=0 END=0x7FF\nCODEPAGE NAME=p1 START=0x800 END=0xFFF\n"
       "DATABANK NAME=b0 START=0 END=0x7FF\n",
       "no input object files specified."},
      {"ACCESSBANK NAME=a START=0 END=0x5F\nSTACK SIZE=0x10 RAM=a\n", "no input object files specified."},
      {"STACK SIZE=0x10\nHEAP MINSIZE=4\nLIBPATH x;x\n", "no input object files specified."},
      {"FILES x.lib\n", "no input object files specified."},
      // Names are compared exactly.
      {"FILES A.O a.o\n", "could not find file 'A.O'."},
  };
  expectFailures(cases);
}

TEST(LinkDescription, RepeatedSwitchesKeepTheFirstValue) {
  LinkDirectory dir;
  // An empty command file has no directive to reject, which leaves the switches as the cause of
  // the error.
  dir.write("a.lkr", "");
  // Equal values still count as a repetition, whether the value is joined to the switch or follows
  // it.
  EXPECT_EQ(dir.link({"a.lkr", "/m", "x.map", "/mx.map"}).output,
            failure("multiple map files declared: 'x.map', 'x.map'"));
  // The slash and dash forms are one switch, and the message gives the values in command-line
  // order.
  EXPECT_EQ(dir.link({"a.lkr", "/ofirst", "-o", "second"}).output,
            failure("multiple output files declared: 'first', 'second'"));
}

} // namespace
