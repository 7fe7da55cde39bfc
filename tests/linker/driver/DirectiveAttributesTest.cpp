#include <gtest/gtest.h>
#include <sstream>

#include "Error.h"
#include "RecordingClient.h"

namespace {

struct DirectiveCase {
  std::string line;
  std::string output;
  int status;
};

std::string invalid(const std::string& keyword) {
  return errorText("Invalid attributes for " + keyword + " in './a.lkr:1'");
}

void expectDirectives(const std::vector<DirectiveCase>& cases) {
  for (const DirectiveCase& c : cases) {
    TempDir dir;
    writeFile(dir.file("a.lkr"), c.line + "\n");
    RunResult result = parseIn(dir.path(), {"a.lkr"});
    EXPECT_EQ(result.output, c.output) << c.line;
    EXPECT_EQ(result.status, c.status) << c.line;
  }
}

// Attributes may stand in any order. A word is split at its first '=', so NAME=a=b gives the name
// 'a=b', and quotes are kept as part of a name. An 'x' in second place makes a number hexadecimal
// even after a 1: 1x10 and decimal 16 are both 0x10. START and END both belong to the region, so
// 0x10..0x10 is one location.
TEST(DirectiveAttributes, Regions) {
  const std::string p0 = "AddCodePage p0 0x0..0x7ff rom";
  expectDirectives({
      {"CODEPAGE NAME=p0 START=0 END=0x7FF PROTECTED", p0 + " PROTECTED\nparsed\n", 0},
      {"CODEPAGE PROTECTED END=0x7FF NAME=p0 START=0", p0 + " PROTECTED\nparsed\n", 0},
      {"CODEPAGE NAME=p0 START=0 END=0x7FF", p0 + "\nparsed\n", 0},
      {"DATABANK NAME=gpr0 START=0x20 END=0x6F", "AddDataBank gpr0 0x20..0x6f ram\nparsed\n", 0},
      {"SHAREBANK NAME=gprnobnk START=0x70 END=0x7F PROTECTED",
       "AddShareBank gprnobnk 0x70..0x7f ram PROTECTED\nparsed\n", 0},
      {"ACCESSBANK NAME=acc START=0x0 END=0x5F", "AddAccessBank acc 0x0..0x5f ram\nparsed\n", 0},
      {"CODEPAGE\tNAME=one START=0x10 END=16", "AddCodePage one 0x10..0x10 rom\nparsed\n", 0},
      {"CODEPAGE NAME=a=b START=1x10 END=0X20", "AddCodePage a=b 0x10..0x20 rom\nparsed\n", 0},
      {"CODEPAGE NAME=\"q\" START=0 END=1", "AddCodePage \"q\" 0x0..0x1 rom\nparsed\n", 0},
      {"CODEPAGE NAME=top START=1 END=0xFFFFFFFF", "AddCodePage top 0x1..0xffffffff rom\nparsed\n", 0},
      {"CODEPAGE NAME=p0 START=0 END=0x7FF // PROTECTED", p0 + "\nparsed\n", 0},
      // A start after the end is fatal and names neither the file nor the line.
      {"CODEPAGE NAME=p0 START=0x800 END=0x7FF", errorText("region 'p0' starting location > ending location"),
       255},
      {"DATABANK NAME=b START=0x80 END=0x7F",
       "Error - region 'b' starting location > ending location\nErrors    : 1\n\n", 255},
  });
}

// The digits after the 'x' are filled up with zeros to a multiple of four: 0xFF becomes 0x00FF,
// and the five digits of 0x12345 become eight. Padding also rewrites the prefix as 0x, whereas
// 0X1234, already whole, keeps its own. A decimal value passes unchanged, and the digits are not
// checked, as 0xG shows.
TEST(DirectiveAttributes, FillIsPaddedToWholeWords) {
  const struct {
    std::string written;
    std::string stored;
  } cases[] = {{"0xFF", "0x00FF"}, {"0X1", "0x0001"}, {"0x123", "0x0123"}, {"0x1234", "0x1234"},
               {"0X1234", "0X1234"}, {"255", "255"}, {"0x12345", "0x00012345"}, {"0xG", "0x000G"},
               {"1x1", "0x0001"}, {"0x", "0x"}};
  std::vector<DirectiveCase> directives;
  for (const auto& c : cases)
    directives.push_back({"CODEPAGE NAME=p0 START=0 END=0x7FF FILL=" + c.written,
                          "AddCodePage p0 0x0..0x7ff rom FILL=" + c.stored + "\nparsed\n", 0});
  expectDirectives(directives);
}

// The faults covered are a missing or empty value, an unknown or lower-case attribute, one given
// twice, one required but absent, and one that belongs to another directive. SECTION needs ROM or
// RAM besides its NAME. Unlike a path directive, these take the rest of the line, so STACK behind
// a SECTION is a bad attribute.
TEST(DirectiveAttributes, EachFaultOfADirectiveIsItsOneMessage) {
  const std::string codepage = invalid("CODEPAGE");
  expectDirectives({
      {"CODEPAGE NAME= START=0 END=1", codepage, 1},
      {"CODEPAGE NAME START=0 END=1", codepage, 1},
      {"CODEPAGE name=p0 START=0 END=1", codepage, 1},
      {"CODEPAGE NAME = p0 START=0 END=1", codepage, 1},
      {"CODEPAGE =p0 START=0 END=1", codepage, 1},
      {"CODEPAGE NAME=p0 START=0 END=1 PROTECTED=1", codepage, 1},
      {"CODEPAGE NAME=p0 START=0 END=1 PROTECTED PROTECTED", codepage, 1},
      {"CODEPAGE NAME=p0 NAME=p1 START=0 END=1", codepage, 1},
      {"CODEPAGE NAME=p0 START=0 END=1 FILL=1 FILL=2", codepage, 1},
      {"CODEPAGE NAME=p0 START=0", codepage, 1},
      {"CODEPAGE START=0 END=1", codepage, 1},
      {"CODEPAGE NAME=p0 END=1", codepage, 1},
      {"CODEPAGE", codepage, 1},
      {"DATABANK NAME=b0 START=0x20 END=0x7F FILL=0", invalid("DATABANK"), 1},
      {"SHAREBANK NAME=b0 START=0x20 END=0x7F FILL=0", invalid("SHAREBANK"), 1},
      {"ACCESSBANK NAME=b0 START=0x20 END=0x7F FILL=0", invalid("ACCESSBANK"), 1},
      {"SECTION NAME=.text", invalid("SECTION"), 1},
      {"SECTION ROM=p0", invalid("SECTION"), 1},
      {"SECTION NAME=.a ROM=p0 PROTECTED", invalid("SECTION"), 1},
      {"SECTION NAME=.a ROM=p0 STACK SIZE=4", invalid("SECTION"), 1},
      {"STACK RAM=b0", invalid("STACK"), 1},
      {"STACK SIZE=0x20 SIZE=0x30", invalid("STACK"), 1},
      {"HEAP", invalid("HEAP"), 1},
      {"HEAP SIZE=4", invalid("HEAP"), 1},
  });
}

// Numbers read only in part, or too large for 32 bits, used to give a region
// or a stack that the file did not describe.
TEST(DirectiveAttributes, NumbersMustBeWhole) {
  // Without 0x, 7FF is decimal and reading stops at the F. 4294967296 and 0x100000000 are 2^32,
  // one more than 32 bits hold. In the last row leading zeros do no harm, and 0x10..0xffffffff has
  // 0xfffffff0 locations, which still fits.
  const std::string codepage = invalid("CODEPAGE");
  expectDirectives({
      {"CODEPAGE NAME=p0 START=0 END=7FF", codepage, 1},
      {"CODEPAGE NAME=p0 START=0x1G END=0x7FF", codepage, 1},
      {"CODEPAGE NAME=p0 START=0 END=abc", codepage, 1},
      {"CODEPAGE NAME=p0 START=0x END=0x7FF", codepage, 1},
      {"CODEPAGE NAME=p0 START=-1 END=0x7FF", codepage, 1},
      {"CODEPAGE NAME=p0 START=+1 END=0x7FF", codepage, 1},
      {"CODEPAGE NAME=p0 START=0x-1 END=0x7FF", codepage, 1},
      {"CODEPAGE NAME=p0 START=0 END=4294967296", codepage, 1},
      {"CODEPAGE NAME=p0 START=0 END=0x100000000", codepage, 1},
      // 2^32 locations have no 32-bit size.
      {"CODEPAGE NAME=p0 START=0 END=0xFFFFFFFF", codepage, 1},
      {"STACK SIZE=abc", invalid("STACK"), 1},
      {"HEAP MINSIZE=16k", invalid("HEAP"), 1},
      {"CODEPAGE NAME=p0 START=0x0000000000000010 END=4294967295",
       "AddCodePage p0 0x10..0xffffffff rom\nparsed\n", 0},
  });
}

TEST(DirectiveAttributes, SectionStackAndHeap) {
  // A SECTION may name ROM, RAM or both, and the one left out reaches the client empty. Sizes are
  // printed in decimal, 0x20 as 32, and 0 is accepted.
  expectDirectives({
      {"SECTION NAME=.text ROM=p0", "AddSectionDesc .text ROM=p0 RAM=\nparsed\n", 0},
      {"SECTION RAM=b0 NAME=.udata", "AddSectionDesc .udata ROM= RAM=b0\nparsed\n", 0},
      {"SECTION NAME=.text ROM=p0 RAM=b0", "AddSectionDesc .text ROM=p0 RAM=b0\nparsed\n", 0},
      {"STACK SIZE=0x20", "AddStackDesc 32 RAM=\nparsed\n", 0},
      {"STACK SIZE=0 RAM=gpr1", "AddStackDesc 0 RAM=gpr1\nparsed\n", 0},
      {"HEAP MINSIZE=0x10", "AddMinHeapSize 16\nparsed\n", 0},
      {"HEAP MINSIZE=0", "AddMinHeapSize 0\nparsed\n", 0},
  });
}

// The operations themselves end the program for the directive they read.
TEST(DirectiveAttributes, ParseOperationsEndTheProgram) {
  RunResult heap = runInChild([] {
    Parser parser;
    // The stream holds only the words after the keyword; the file name and line number passed with
    // it are for the error message.
    std::istringstream words(" MINSIZE=7 ");
    std::cout << parser.parseHeap(words, "./m.lkr", 3) << '\n';
    std::istringstream bad(" SIZE=7 ");
    parser.parseHeap(bad, "./m.lkr", 4);
  });
  EXPECT_EQ(heap.output, "7\n" + errorText("Invalid attributes for HEAP in './m.lkr:4'"));
  EXPECT_EQ(heap.status, 1);
  RunResult region = runInChild([] {
    Parser parser;
    std::istringstream words("NAME=x START=2 END=1 ");
    parser.parseMemory(words, "ACCESSBANK", "m.lkr", 1, ram);
  });
  EXPECT_EQ(region.output, errorText("region 'x' starting location > ending location"));
  EXPECT_EQ(region.status, 255);
  RunResult quiet = runInChild([] {
    Error::quiet(true);
    Parser parser;
    // NAME without ROM or RAM is an error; quiet drops its message but not the status.
    std::istringstream words("NAME=.x ");
    parser.parseSection(words, "m.lkr", 1);
  });
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.status, 1);
}

} // namespace
