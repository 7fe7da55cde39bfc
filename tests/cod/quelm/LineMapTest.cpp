// The line map, source lines read for the listing, and the page-length value.
#include <gtest/gtest.h>

#include <climits>

#include "Coff2Cod.h"
#include "Executables.h"
#include "QuelmCommandLine.h"
#include "SourceFile.h"

using namespace fixture;

namespace {

// Entries go under source and line; code sections in name order, not in
// section order; entries of other sections stay out.
TEST(LineMap, SectionsInNameOrderEntriesInFileOrder) {
  TempDir dir;
  CoffBuilder builder = executable(core14, 14);
  CoffBuilder::Section zz = section(".zz", code, words({0, 0}), 0x10);
  zz.lines = {{0, 1, 0x11}, {0, 1, 0x10}, {0, 0, 0x10}};
  CoffBuilder::Section aa = section(".aa", code, words({0}), 0x20);
  // One address under two sources: it must appear once under 0 and once under 4.
  aa.lines = {{0, 1, 0x20}, {4, 1, 0x20}};
  CoffBuilder::Section rom = section(".rom", romdata, words({0}), 0x30);
  rom.lines = {{0, 1, 0x30}};
  builder.addSection(zz);
  builder.addSection(aa);
  builder.addSection(rom);
  std::unique_ptr<Coff> coff = readExecutable(builder, dir.file("m.cof"));
  ASSERT_TRUE(coff);
  Coff2Cod converter;
  converter.buildLineMap(*coff);

  std::vector<std::string> entries;
  for (const auto& source : converter.cLine)
    for (const auto& line : source.second)
      for (const LstLine& entry : line.second)
        entries.push_back(std::to_string(source.first) + ":" + std::to_string(line.first) + " " + entry.secName +
                          " " + std::to_string(entry.lineno.l_paddr));
  EXPECT_EQ(entries, (std::vector<std::string>{"0:0 .zz 16", "0:1 .aa 32", "0:1 .zz 17", "0:1 .zz 16",
                                               "4:1 .aa 32"}));
}

TEST(SourceFile, Lines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // A line holds at most 1023 characters; what lies beyond is dropped up to the line end and does
  // not become a line of its own. The NUL case passes its length, 5, because a plain literal would
  // end at the NUL; reading then gives "a", and "c" as the next line.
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
    // The loop ends when readLine returns false, so an empty line must still return true; the
    // first case has one in the middle.
    while (file.readLine(line))
      lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
  SourceFile file;
  EXPECT_FALSE(file.open(dir.path())) << "a directory";
  // Reading this device would go on without end, so open itself has to refuse it.
  EXPECT_FALSE(file.open("/dev/zero")) << "a device";
  EXPECT_FALSE(file.open(dir.file("none.asm")));
}

// Blanks and a sign may come first, digits count up to the first other character, and text without
// a number gives 0. Values too large for an int stop at its limits instead of wrapping, and a
// negative value keeps its sign.
TEST(QuelmCommandLine, PageLengthValues) {
  const std::pair<const char*, int> cases[] = {
      {"3", 3},   {"  +12", 12}, {"-3", -3},     {"3abc", 3},
      {"abc", 0}, {"", 0},       {"/d", 0},      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN}, {" \t7", 7}};
  for (const auto& c : cases)
    EXPECT_EQ(QuelmCommandLine::pageLengthValue(c.first), c.second) << c.first;
}

} // namespace
