/*
 * Checks how linker command files are found, split into lines and turned into calls on a client.
 * Most tests write small files into a temporary directory, run parseIn with that directory as the
 * working directory, and compare the whole output and the exit status. The client prints a line
 * for a call it gets, so the expected text shows which directives took effect before an error
 * ended the run; an accepted run ends with 'parsed'. The last two tests call the parser's own
 * operations directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "RecordingClient.h"

namespace {

void makeDirectory(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

struct FileCase {
  std::string content;
  std::string output;
  int status;
};

// One command file "a.lkr" read from the working directory.
void expectFiles(const std::vector<FileCase>& cases) {
  for (const FileCase& c : cases) {
    TempDir dir;
    writeFile(dir.file("a.lkr"), c.content);
    RunResult result = parseIn(dir.path(), {"a.lkr"});
    EXPECT_EQ(result.output, c.output) << c.content;
    EXPECT_EQ(result.status, c.status) << c.content;
  }
}

// The './' is expected because a file found in the working directory is reported under that name:
// at("x", 1) gives "x in './a.lkr:1'".
std::string at(const std::string& text, int line) { return text + " in './a.lkr:" + std::to_string(line) + "'"; }

TEST(CommandFile, LinesCommentsAndKeywords) {
  expectFiles({
      {"\n// only a comment\n   \n\t// indented comment\nbogus\n",
       errorText("Unrecognized input in './a.lkr:5': bogus"), 1},
      {"files a.o\n", errorText("Unrecognized input in './a.lkr:1': files"), 1},
      {"LIBPATH a // LIBPATH b\n//LIBPATH c\nLIBPATH d", "AddLibPath a\nAddLibPath d\nparsed\n", 0},
      {"LIBPATH a\r\nLIBPATH\rb\r\n", "AddLibPath a\nAddLibPath b\nparsed\n", 0},
      {std::string("LIBPATH a") + '\0' + " bogus\nLIBPATH b\n", "AddLibPath a\nAddLibPath b\nparsed\n", 0},
      {"", "parsed\n", 0},
      {"LIBPATH a LKRPATH k LIBPATH b\n", "AddLibPath a\nAddLibPath b\nparsed\n", 0},
  });
}

// Elements of a list are handed over as they are split off. 'a;;b' therefore prints AddLibPath a
// before the empty second element is refused, while 'a;' passes because one separator at the end
// is allowed. 'LIBPATH a b' ends its operand at the space, and b is then taken for a keyword.
TEST(CommandFile, PathDirectives) {
  const std::string libpath = errorText(at("Illegal <libpath> for LIBPATH", 1));
  expectFiles({
      {"LIBPATH lib;\n", "AddLibPath lib\nparsed\n", 0},
      {"LIBPATH a;b\n", "AddLibPath a\nAddLibPath b\nparsed\n", 0},
      {"LIBPATH a;;b\n", "AddLibPath a\n" + libpath, 1},
      {"LIBPATH ;a\n", libpath, 1},
      {"LIBPATH ;\n", libpath, 1},
      {"LIBPATH\n", libpath, 1},
      {"LIBPATH \"\"\n", libpath, 1},
      {"LIBPATH \"a b\n", libpath, 1},
      {"LIBPATH \"my libs\";x\n", "AddLibPath my libs\nAddLibPath x\nparsed\n", 0},
      {"LIBPATH a b\n", "AddLibPath a\n" + errorText("Unrecognized input in './a.lkr:1': b"), 1},
      {"LKRPATH\n", errorText(at("Illegal <lkrpath> for LKRPATH", 1)), 1},
      {"LKRPATH a;;b\n", errorText(at("Illegal <lkrpath> for LKRPATH", 1)), 1},
      // ':' separates as ';' does, as Linux writes path lists.
      {"LIBPATH a:b;c\n", "AddLibPath a\nAddLibPath b\nAddLibPath c\nparsed\n", 0},
      {"LIBPATH lib:\n", "AddLibPath lib\nparsed\n", 0},
      {"LIBPATH \"my libs\":x\n", "AddLibPath my libs\nAddLibPath x\nparsed\n", 0},
      {"LIBPATH a::b\n", "AddLibPath a\n" + libpath, 1},
      {"LIBPATH a:;b\n", "AddLibPath a\n" + libpath, 1},
      {"LIBPATH :a\n", libpath, 1},
      {"LIBPATH :\n", libpath, 1},
      {"LKRPATH a::b\n", errorText(at("Illegal <lkrpath> for LKRPATH", 1)), 1},
  });
}

// An empty quoted operand after the first ends the list: in 'a.o "" b.o' the word b.o is read as a
// keyword and fails, while LIBPATH x in its place is carried out. Comments are cut before quotes
// are looked at, so '"x//y.o"' becomes '"x', a quote left open.
TEST(CommandFile, Files) {
  const std::string files = errorText(at("Illegal <filename> for FILES", 1));
  expectFiles({
      {"FILES a.o \"my lib.lib\"\n", "AddObjectFile a.o\nAddLibraryFile my lib.lib\nparsed\n", 0},
      {"FILES A.O B.LIB\n", "AddObjectFile A.O\nAddLibraryFile B.LIB\nparsed\n", 0},
      {"FILES a.o notes.txt\n", "AddObjectFile a.o\n" + files, 1},
      {"FILES a.o \"\" b.o\n", "AddObjectFile a.o\n" + errorText("Unrecognized input in './a.lkr:1': b.o"), 1},
      {"FILES a.o \"\" LIBPATH x\n", "AddObjectFile a.o\nAddLibPath x\nparsed\n", 0},
      // A quote left open used to drop the rest of the operands silently.
      {"FILES a.o \"b.o\n", "AddObjectFile a.o\n" + files, 1},
      {"FILES \"b.o\n", files, 1},
      {"FILES \"x//y.o\"\n", files, 1},
      {"FILES\n", files, 1},
      {"FILES \"\"\n", files, 1},
      {"FILES .o\n", files, 1},
  });
}

TEST(CommandFile, IncludeReadsTheOtherFileInPlace) {
  TempDir dir;
  writeFile(dir.file("a.lkr"), "LIBPATH a\nINCLUDE b.lkr c.lkr\nLIBPATH z\n");
  writeFile(dir.file("b.lkr"), "LIBPATH b\n");
  writeFile(dir.file("c.lkr"), "LIBPATH c\n\nbogus\n");
  RunResult result = parseIn(dir.path(), {"a.lkr"});
  EXPECT_EQ(result.output, "AddLibPath a\nAddLibPath b\nAddLibPath c\n" +
                               errorText("Unrecognized input in './c.lkr:3': bogus"));
  EXPECT_EQ(result.status, 1);

  writeFile(dir.file("c.lkr"), "LIBPATH c\n");
  result = parseIn(dir.path(), {"a.lkr"});
  EXPECT_EQ(result.output, "AddLibPath a\nAddLibPath b\nAddLibPath c\nAddLibPath z\nparsed\n");

  const std::string include = errorText(at("Illegal <filename> for INCLUDE", 1));
  // In the last case a.lkr names itself; the search finds it as './a.lkr', the name it is already
  // being read under, and this check is what stops endless nesting.
  expectFiles({
      {"INCLUDE notes.txt\n", include, 1},
      {"INCLUDE\n", include, 1},
      {"INCLUDE \"b.lkr\n", include, 1},
      {"INCLUDE missing.lkr\n", errorText("Could not find linker command file 'missing.lkr'."), 1},
      {"LIBPATH x\nINCLUDE a.lkr\n", "AddLibPath x\n" + errorText("Multliple inclusion of linker command file './a.lkr' "),
       1},
  });
}

// The working directory is searched first, then the /k directories in order, and only a /k that
// stands before the file counts: 's.lkr /ksub' is not found.
TEST(CommandFile, SearchForTheFile) {
  TempDir dir;
  makeDirectory(dir.file("sub"));
  // The backslash belongs to this directory's name. It does not count as a separator at its end,
  // so the parser adds a '/' and finds 'k\/k.lkr', while 'sub/' gets no second one.
  makeDirectory(dir.file("k\\"));
  makeDirectory(dir.file("d.lkr"));
  // The files hold the same bad line, so the error names the path at which the search found the
  // file.
  writeFile(dir.file("sub/s.lkr"), "bogus\n");
  writeFile(dir.file("k\\/k.lkr"), "bogus\n");
  writeFile(dir.file("a.lkr"), "bogus\n");
  writeFile(dir.file("sub/a.lkr"), "bogus\n");
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"a.lkr"}, "Error - Unrecognized input in './a.lkr:1': bogus\n"},
      {{"/ksub", "a.lkr"}, "Error - Unrecognized input in './a.lkr:1': bogus\n"},
      {{"/ksub", "s.lkr"}, "Error - Unrecognized input in 'sub/s.lkr:1': bogus\n"},
      {{"/k", "nowhere;sub/", "s.lkr"}, "Error - Unrecognized input in 'sub/s.lkr:1': bogus\n"},
      {{"/k", "nowhere:sub/", "s.lkr"}, "Error - Unrecognized input in 'sub/s.lkr:1': bogus\n"},
      {{"/kk\\", "k.lkr"}, "Error - Unrecognized input in 'k\\/k.lkr:1': bogus\n"},
      {{"s.lkr"}, "Error - Could not find linker command file 's.lkr'.\n"},
      {{"s.lkr", "/ksub"}, "Error - Could not find linker command file 's.lkr'.\n"},
      // A name with a directory part is taken as it stands, without a search.
      {{"sub/s.lkr"}, "Error - Unrecognized input in 'sub/s.lkr:1': bogus\n"},
      {{"/ksub", "nodir\\s.lkr"}, "Error - Could not find linker command file 'nodir\\s.lkr'.\n"},
      {{"/ksub", "x/s.lkr"}, "Error - Could not find linker command file 'x/s.lkr'.\n"},
      // A directory, or anything else that is no regular file, is not read.
      {{"d.lkr"}, "Error - Could not open './d.lkr'\n"},
  };
  for (const auto& c : cases) {
    RunResult result = parseIn(dir.path(), c.arguments);
    EXPECT_EQ(result.output, c.output + "Errors    : 1\n\n") << c.arguments.back();
    EXPECT_EQ(result.status, 1);
  }

  // An LKRPATH serves the INCLUDE after it, and later command files.
  writeFile(dir.file("sub/s.lkr"), "LIBPATH s\n");
  writeFile(dir.file("a.lkr"), "LKRPATH sub\nINCLUDE s.lkr\n");
  // This file has no LKRPATH of its own: t.lkr is found through the directory that a.lkr added.
  writeFile(dir.file("b.lkr"), "INCLUDE t.lkr\n");
  writeFile(dir.file("sub/t.lkr"), "LIBPATH t\n");
  RunResult result = parseIn(dir.path(), {"a.lkr", "b.lkr"});
  EXPECT_EQ(result.output, "AddLibPath s\nAddLibPath t\nparsed\n");
  writeFile(dir.file("c.lkr"), "LKRPATH nowhere:sub\nINCLUDE s.lkr\n");
  result = parseIn(dir.path(), {"c.lkr"});
  EXPECT_EQ(result.output, "AddLibPath s\nparsed\n");
  // The same file twice, named the same way, is read once.
  result = parseIn(dir.path(), {"a.lkr", "./a.lkr"});
  EXPECT_EQ(result.output, "AddLibPath s\n" + errorText("Multliple inclusion of linker command file './a.lkr' "));
  // Names are compared as texts: two texts for one file are two files.
  result = parseIn(dir.path(), {"sub/t.lkr", "./sub/t.lkr"});
  EXPECT_EQ(result.output, "AddLibPath t\nAddLibPath t\nparsed\n");
  // An absolute name of an existing file is a file, not a switch.
  result = parseIn(dir.path(), {dir.file("sub/t.lkr")});
  EXPECT_EQ(result.output, "AddLibPath t\nparsed\n");
}

TEST(CommandFile, LongLines) {
  // 'LIBPATH ' has 8 characters, and 8 + 1015 = 1023, the longest line accepted.
  const std::string longest = "LIBPATH " + std::string(1015, 'x');
  ASSERT_EQ(longest.size(), 1023u);
  const std::string tooLong = errorText("Line longer than 1023 characters in './a.lkr:2'");
  // The carriage return is not counted, so the longest line may also end in '\r\n'. The limit
  // holds for blanks alone too, even on a last line without a newline.
  expectFiles({
      {"LIBPATH a\n" + longest + "\n", "AddLibPath a\nAddLibPath " + std::string(1015, 'x') + "\nparsed\n", 0},
      {"LIBPATH a\n" + longest + "\r\nLIBPATH b", "AddLibPath a\nAddLibPath " + std::string(1015, 'x') +
                                                     "\nAddLibPath b\nparsed\n", 0},
      // A longer line used to end the file silently and lose the rest of it.
      {"LIBPATH a\n" + longest + "y\nLIBPATH b\n", "AddLibPath a\n" + tooLong, 1},
      {"LIBPATH a\n" + longest + "y\r\n", "AddLibPath a\n" + tooLong, 1},
      {"LIBPATH a\n" + std::string(100000, ' '), "AddLibPath a\n" + tooLong, 1},
  });
}

TEST(CommandFile, ClientRejectionsEndTheRun) {
  TempDir dir;
  writeFile(dir.file("a.lkr"), "CODEPAGE NAME=p0 START=0 END=1\nCODEPAGE NAME=p0 START=2 END=3\n");
  // The client prints a call before it refuses it. The first AddCodePage is thus the one refused
  // here, and the second CODEPAGE is not reached.
  RunResult result = parseIn(dir.path(), {"a.lkr"}, {{"AddCodePage", "duplicate definition of memory 'p0' "}});
  EXPECT_EQ(result.output, "AddCodePage p0 0x0..0x1 rom\n" + errorText("duplicate definition of memory 'p0' "));
  EXPECT_EQ(result.status, 1);
  writeFile(dir.file("a.lkr"), "STACK SIZE=1 RAM=nowhere\n");
  result = parseIn(dir.path(), {"a.lkr"}, {{"AddStackDesc", "undefined DATABANK/SHAREBANK 'nowhere' for STACK. "}});
  EXPECT_EQ(result.output,
            "AddStackDesc 1 RAM=nowhere\n" + errorText("undefined DATABANK/SHAREBANK 'nowhere' for STACK. "));
}

// The text is cut in place at the first '//', quoted or not; blanks before it stay, and single
// slashes do not count.
TEST(CommandFile, EatComments) {
  const struct {
    std::string line;
    std::string kept;
  } cases[] = {{"LIBPATH a // b", "LIBPATH a "}, {"//all", ""}, {"no comment", "no comment"},
               {"FILES \"x//y.o\"", "FILES \"x"}, {"a/b/c", "a/b/c"}, {"", ""}};
  for (const auto& c : cases) {
    std::string line = c.line;
    Parser::eatComments(line);
    EXPECT_EQ(line, c.kept) << c.line;
  }
}

// The reading the fuzz target drives hands a rejection back instead of ending the program.
TEST(CommandFile, ReadCmdFileThrowsRejections) {
  TempDir dir;
  writeFile(dir.file("bad.lkr"), "LIBPATH a\nCODEPAGE NAME=p START=9 END=8\n");
  RecordingClient client;
  Parser parser;
  try {
    parser.readCmdFile(dir.file("bad.lkr"), client);
    FAIL() << "no rejection";
  } catch (const Parser::Rejection& rejection) {
    // The message comes without the 'Error - ' prefix and the count of errors, and fatal marks
    // this as the kind of error that ends a whole run with status 255 instead of 1.
    EXPECT_EQ(rejection.message, "region 'p' starting location > ending location");
    EXPECT_TRUE(rejection.fatal);
  }
}

} // namespace
