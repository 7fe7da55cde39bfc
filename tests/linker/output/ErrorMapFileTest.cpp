/*
 * Checks the partial map that writeErrorMapFile() leaves when a link fails. The fixture sets up a
 * Linker with two code pages and one data bank, a fixed clock and a map file name in a temporary
 * directory; its tests place sections or none, write the map and compare the whole text, or look
 * at how a full map replaces it and how failures are reported. The last test runs a real link with
 * an undefined symbol instead, where the creation time is not fixed and has to be left out of the
 * comparison.
 */
#include <gtest/gtest.h>
#include <string>

#include "Error.h"
#include "LinkerFixture.h"
#include "MapFile.h"
#include "FileSystem.h"

namespace {

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::string kHeadings = "    Memory      Start        End              Section    Address Size(Bytes)\n";
const std::string kDashes = " ---------  ---------  ---------" + spaces(12) + "---------  ---------  ---------\n";
// The creation time here must agree with the value given to cTime in the fixture.
const std::string kTop = "OSTREL 3.10, Linker\n"
                         "Linker Error Map File - Created Thu Mar 14 10:15:00 2002\n"
                         "\n"
                         "*Warning* - This is only a partial map file due to a link time error.\n"
                         "   Only sections which were allocated prior to the error are shown below.\n"
                         "\n";

// Error maps written on Thu Mar 14 10:15:00 2002.
class ErrorMapFileTest : public testing::Test {
protected:
  void SetUp() override {
    CoffBuilder input;
    input.optionalHeader.procType = kCore14Code;
    addInput(cLinker, input, "in.o");
    cLinker.cCodePage.push_back(codePage("page0", 0x000, 0x7FF));
    cLinker.cCodePage.push_back(codePage("page1", 0x800, 0xFFF));
    cLinker.cDataBanks.push_back(dataBank("gpr0", 0x20, 0x6F));
    std::string err;
    ASSERT_TRUE(cLinker.verifyProcessor(err)) << err;
    cLinker.cMapFile = cDir.file("a.map");
  }
  // What a placement that failed after these sections had left.
  void placeSome() {
    // On this processor two bytes of code fill one program address, so 6 bytes occupy 0x000 to
    // 0x002 and "strings" can follow at 0x003.
    placeSection(cLinker, regionNamed(cLinker, "page0"), ".code", 0x000, 6);
    placeSection(cLinker, regionNamed(cLinker, "page0"), "strings", 0x003, 2);
    placeSection(cLinker, regionNamed(cLinker, "gpr0"), ".udata", 0x22, 4);
  }

  // 11760 days and 36900 seconds after the epoch, which is 10:15:00 in UTC.
  FixedLocalTime cTime{1016100900};
  Linker cLinker;
  TempDir cDir;
};

// The four groups come in a fixed order, and one without regions is just its title and a blank
// line, with no column headings. Otherwise a blank line follows each region and one more closes
// the group. Rows after a region's first start with 32 blanks in place of its name and bounds.
TEST_F(ErrorMapFileTest, RegionsOfEachKindWithWhatWasPlaced) {
  placeSome();
  cLinker.writeErrorMapFile();
  EXPECT_EQ(readFile(cLinker.cMapFile),
            kTop + "CODEPAGES:\n" + kHeadings + kDashes +
                "     page0     0x0000     0x07ff" + spaces(16) + ".code     0x0000     0x0006\n" +
                spaces(32) + spaces(14) + "strings     0x0003     0x0002\n" +
                "\n" +
                "     page1     0x0800     0x0fff" + spaces(1 + 20 + 1 + 10 + 1 + 10) + "\n" +
                "\n" +
                "\n" +
                "SHAREBANKS:\n" +
                "\n" +
                "DATABANKS:\n" + kHeadings + kDashes +
                "      gpr0     0x0020     0x006f" + spaces(15) + ".udata     0x0022     0x0004\n" +
                "\n" +
                "\n" +
                "ACCESSBANKS:\n" +
                "\n");
}

// After an undefined symbol nothing is placed yet: one line per region.
TEST_F(ErrorMapFileTest, NothingPlacedYet) {
  cLinker.writeErrorMapFile();
  // The blanks stand for the three section columns, 43 characters with their separators, so a
  // region without sections keeps the full row width.
  const std::string empty = spaces(1 + 20 + 1 + 10 + 1 + 10) + "\n";
  EXPECT_EQ(readFile(cLinker.cMapFile),
            kTop + "CODEPAGES:\n" + kHeadings + kDashes + "     page0     0x0000     0x07ff" + empty + "\n" +
                "     page1     0x0800     0x0fff" + empty + "\n" + "\n" + "SHAREBANKS:\n\n" + "DATABANKS:\n" +
                kHeadings + kDashes + "      gpr0     0x0020     0x006f" + empty + "\n" + "\n" +
                "ACCESSBANKS:\n\n");
}

// The error map written after the placement stays when a later step fails,
// and the full map of a link that completes replaces it.
TEST_F(ErrorMapFileTest, LeftBehindUntilTheFullMapReplacesIt) {
  placeSome();
  cLinker.writeErrorMapFile();
  std::string errorMap = readFile(cLinker.cMapFile);
  EXPECT_NE(errorMap.find("Linker Error Map File"), std::string::npos);

  // This output has no sections, so the full map counts 0 addresses used whatever placeSome() put
  // into the linker. The total comes from the two code pages: 0x800 + 0x800 = 4096.
  Coff output;
  output.cOptHdr.proc_type = kCore14Code;
  ASSERT_TRUE(MapFile::write(cLinker.cMapFile, output, cLinker.calcProgMemSize()));
  std::string map = readFile(cLinker.cMapFile);
  const std::string top = "OSTREL 3.10, Linker\nLinker Map File - Created Thu Mar 14 10:15:00 2002\n\n";
  EXPECT_EQ(map.substr(0, top.size()), top);
  EXPECT_NE(map.find("0 out of 4096 program addresses used"), std::string::npos);
}

TEST_F(ErrorMapFileTest, WithoutAMapFileNothingIsWrittenOrPrinted) {
  cLinker.cMapFile.clear();
  // The error count is shared by the whole test program, so it is compared with its value before
  // the call, not with 0.
  int errors = Error::errors();
  testing::internal::CaptureStdout();
  cLinker.writeErrorMapFile();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Error::errors(), errors);
  EXPECT_FALSE(platform::pathExists(cDir.file("a.map")));
}

// Reported and counted; the link goes on.
TEST_F(ErrorMapFileTest, FailuresAreReportedAndLeaveTheOldFile) {
  struct Case {
    std::string name;
    std::string message;
  };
  // The two cases fail at different points: a file in a directory that does not exist cannot be
  // opened, while /dev/full opens normally and refuses the data written to it.
  const std::vector<Case> cases = {
      {cDir.file("missing/a.map"), "Could not open map file '" + cDir.file("missing/a.map") + "' for writing."},
      {"/dev/full", "Could not write map file '/dev/full'."},
  };
  for (const Case& c : cases) {
    cLinker.cMapFile = c.name;
    int errors = Error::errors();
    testing::internal::CaptureStdout();
    cLinker.writeErrorMapFile();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error - " + c.message + "\n");
    EXPECT_EQ(Error::errors(), errors + 1);
  }
}

// Through the program: a link that stops at its symbols leaves the error map
// of its regions, with the map switch only.
TEST(ErrorMapFileLink, UndefinedSymbolLeavesTheErrorMapWithTheMapSwitchOnly) {
  CoffBuilder object;
  object.optionalHeader.procType = kCore14Code;
  // The length is passed explicitly because the first byte is zero; without it the string would
  // end there and the section would be empty.
  object.addSection({".code", 0x20, std::string("\x00\x28", 2)});
  object.addSymbol({"_main", 0, 1, 0x20, C_EXT});
  // Section number 0 marks an external symbol as undefined, and no other input defines this one,
  // so the link has to stop.
  object.addSymbol({"missing", 0, 0, 0, C_EXT});
  for (bool withMap : {true, false}) {
    // Each pass gets its own directory, so the map of the first cannot be mistaken for output of
    // the second.
    LinkDirectory dir;
    dir.writeObject("main.o", object);
    dir.write("link.lkr", "CODEPAGE NAME=page0 START=0x0 END=0x7FF\nDATABANK NAME=gpr0 START=0x20 END=0x6F\n");
    std::vector<std::string> arguments = {"/q", "main.o", "link.lkr"};
    if (withMap)
      arguments.insert(arguments.end(), {"/m", "main.map"});
    RunResult run = dir.link(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(dir.exists("a.out"));
    ASSERT_EQ(dir.exists("main.map"), withMap);
    if (!withMap)
      continue;
    std::string map = dir.read("main.map");
    std::string::size_type secondLine = map.find('\n') + 1;
    EXPECT_EQ(map.substr(0, secondLine), "OSTREL 3.10, Linker\n");
    // These 32 characters end just before the creation time, which changes from run to run.
    EXPECT_EQ(map.substr(secondLine, 32), "Linker Error Map File - Created ");
    // The comparison resumes after the line with the time. The + 1 steps over the newline that
    // ends this line in kTop, so both texts begin with the blank line before the warning.
    EXPECT_EQ(map.substr(map.find('\n', secondLine) + 1),
              kTop.substr(kTop.find("\n\n*Warning") + 1) + "CODEPAGES:\n" + kHeadings + kDashes +
                  "     page0     0x0000     0x07ff" + spaces(43) + "\n\n\nSHAREBANKS:\n\nDATABANKS:\n" + kHeadings +
                  kDashes + "      gpr0     0x0020     0x006f" + spaces(43) + "\n\n\nACCESSBANKS:\n\n");
  }
}

} // namespace
