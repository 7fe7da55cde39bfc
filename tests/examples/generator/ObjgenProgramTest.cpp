// objgen run from outside: the object bytes of a small description, worked
// out by hand field by field, the default output name, and how the program
// refuses bad descriptions and bad command lines.
#include <gtest/gtest.h>

#include "CoffBuilder.h"
#include "FileSystem.h"
#include "RunProgram.h"

namespace {

std::string u16(uint16_t value) { return CoffBuilder::u16(value); }
std::string u32(uint32_t value) { return CoffBuilder::u32(value); }
std::string zeros(std::size_t count) { return std::string(count, '\0'); }
std::string name8(const std::string& name) { return name + zeros(8 - name.size()); }

const std::string kDescription = "processor K14-001                  # code 0x0101\n"
                                 "source t.src\n"
                                 "section .code code\n"
                                 "function main global calls sub\n"
                                 "  word 3005 line 3                 # MOVLW 0x05\n"
                                 "  word 2000 line 4 CALL sub -1     # CALL 0x000\n"
                                 "section .udata udata\n"
                                 "label a_long_name\n"
                                 "  space 2\n"
                                 "extern sub\n";

// Two sections, the second uninitialised: headers at 36 and 76, the code's 4
// bytes at 116, its relocation at 120, its two line entries at 132, eight
// symbol-table entries at 164, the string table at 308.
std::string expectedObject() {
  std::string fileHeader = u16(0x1234) + u16(2) + u32(0) + u32(164) + u32(8) + u16(16) + u16(0);
  std::string optionalHeader = u16(0) + u16(0) + u32(0x0101) + u32(14) + u32(8);
  std::string code = name8(".code") + u32(0) + u32(0) + u32(4) + u32(116) + u32(120) + u32(132) + u16(1) + u16(2) +
                     u32(0x20);
  std::string udata = name8(".udata") + u32(0) + u32(0) + u32(2) + u32(0) + u32(0) + u32(0) + u16(0) + u16(0) +
                      u32(0x80);
  std::string rawData = u16(0x3005) + u16(0x2000);
  // CALL (1) of symbol 6, "sub", at byte 2, addend -1.
  std::string relocation = u32(2) + u32(6) + u16(0xFFFF) + u16(1);
  // Source index 0 (".file"), the line, the word address, LINENO_HASFCN, main's index.
  std::string lines = u32(0) + u16(3) + u32(0) + u16(1) + u32(2) + u32(0) + u16(4) + u32(1) + u16(1) + u32(2);
  std::string symbols =
      // 0: ".file", debug section -2, class C_FILE 103, one aux entry naming "t.src" (offset 4).
      name8(".file") + u32(0) + u16(0xFFFE) + u16(0) + "\x67\x01" + u32(4) + u32(0) + zeros(10) +
      // 2: main, section 1, a function (type 0x20), C_EXT, aux_fcn and one call entry.
      name8("main") + u32(0) + u16(1) + u16(0x20) + "\x02\x02" +
      // aux_fcn: size 4 bytes, its last line entry at 132 + 16, the entries end before 5, no frame.
      u32(0) + u32(4) + u32(148) + u32(5) + u16(0) +
      // aux_fcn_calls: calls symbol 6, no interrupt.
      u32(6) + u32(0) + zeros(10) +
      // 5: a_long_name in the string table at 10, section 2, C_STAT.
      u32(0) + u32(10) + u32(0) + u16(2) + u16(0) + "\x03" + zeros(1) +
      // 6: sub, an external reference.
      name8("sub") + u32(0) + u16(0) + u16(0) + "\x02" + zeros(1) +
      // 7: ".eof", no class, debug section.
      name8(".eof") + u32(0) + u16(0xFFFE) + u16(0) + zeros(2);
  std::string strings = u32(22) + std::string("t.src") + zeros(1) + "a_long_name" + zeros(1);
  return fileHeader + optionalHeader + code + udata + rawData + relocation + lines + symbols + strings;
}

TEST(Objgen, WritesTheObjectOfADescription) {
  TempDir dir;
  writeFile(dir.file("t.desc"), kDescription);
  RunResult run = runProgram("objgen", {dir.file("t.desc"), "-o", dir.file("out.o")});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 0);
  std::string expected = expectedObject();
  ASSERT_EQ(expected.size(), 330u);
  EXPECT_EQ(readFile(dir.file("out.o")), expected);
}

TEST(Objgen, PutsTheObjectBesideItsDescription) {
  TempDir dir;
  writeFile(dir.file("t.desc"), kDescription);
  EXPECT_EQ(runProgram("objgen", {"t.desc"}, dir.path()).status, 0);
  EXPECT_EQ(readFile(dir.file("t.o")), expectedObject());
}

TEST(Objgen, RefusesABadDescriptionWithoutWritingAnObject) {
  TempDir dir;
  writeFile(dir.file("t.desc"), "processor K14-001\nsource t.src\nsection .code code\n  word 0001 line 1\n");
  RunResult run = runProgram("objgen", {"t.desc"}, dir.path());
  EXPECT_EQ(run.output, "Error - t.desc:4: the word is no Core14 instruction\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(platform::pathExists(dir.file("t.o")));
}

TEST(Objgen, RefusesBadCommandLines) {
  TempDir dir;
  const std::string usage = "Usage: objgen <description> [-o <object>]\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{}, usage},
      {{"a.desc", "b.desc"}, usage},
      {{"a.desc", "-o"}, usage},
      {{"-x"}, usage},
      {{"missing.desc"}, "Error - Could not open description 'missing.desc'.\n"},
      {{"."}, "Error - Could not open description '.'.\n"},
  };
  for (const Case& c : cases) {
    RunResult run = runProgram("objgen", c.arguments, dir.path());
    EXPECT_EQ(run.output, c.output) << c.arguments.size();
    EXPECT_EQ(run.status, 1);
  }
}

} // namespace
