/*
 * Runs the vandry librarian as a separate program and compares its output, its exit status and the
 * files it leaves. The fixture puts three small objects into a temporary directory, and library()
 * lays out the expected archive byte by byte, so the program's files are checked against an
 * independent model. Many of the failing runs are followed by a check that the library is
 * unchanged. The last two tests hand their directory to an unprivileged user first, because file
 * modes do not bind root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "CoffBuilder.h"
#include "FileSystem.h"
#include "RunProgram.h"
#include "Version.h"
#include "WorkingDirectory.h"

namespace {

const int8_t kExternal = 2; // storage class of an external symbol

std::string banner() { return std::string(Version::librarian()) + "\n" + Version::notice() + "\n\n"; }

const std::string kHelp =
    "Syntax:   vandry [/q] /{ctdrxh} LIBRARY [MEMBER...]  \n"
    "  /q      : quiet mode                       \n"
    "  /c      : create library LIBRARY           \n"
    "  /t      : list library LIBRARY             \n"
    "  /d      : delete MEMBER from LIBRARY       \n"
    "  /r      : add or replace MEMBER in LIBRARY \n"
    "  /x      : extract MEMBER from LIBRARY      \n"
    "  /h, /?  : show this help screen            \n"
    "\n";

// Holds one message and the count line that ends a run. For two messages the tests spell the text
// out, since errors changes only the number.
std::string failure(const std::string& message, int errors = 1) {
  return "Error - " + message + "\nErrors    : " + std::to_string(errors) + "\n\n";
}

// A small object that defines the external symbols given, in one code section.
std::string object(const std::vector<std::string>& definitions, uint32_t timdat = 1700000000,
                   const std::string& code = "\x01\x02\x03\x04") {
  CoffBuilder coff;
  // A fixed stamp makes two calls with the same arguments give the same bytes. The expected member
  // headers carry this stamp too, so it is the object's date that a library records, not the time
  // of its file.
  coff.timdat = timdat;
  coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, 0x0101, 14, 8);
  int text = coff.addSection(CoffBuilder::Section(".code", 0x20, code));
  for (const std::string& name : definitions)
    coff.addSymbol(CoffBuilder::Symbol(name, 0, static_cast<int16_t>(text), 0, kExternal));
  return coff.build().bytes;
}

// The 280-byte member header: name, '/', blanks; "%ul" date and size with NULs; '`' and a line feed.
std::string memberHeader(const std::string& name, uint32_t date, size_t size) {
  std::string header = name + "/";
  // The fields have fixed widths, so a reader can find the next one by offset: 256 + 12 + 10 + 2 =
  // 280. A name of more than 255 characters would lose its slash here.
  header.resize(256, ' ');
  // The l is a literal letter after the digits: 1700000000 becomes 11 characters and one NUL, and
  // a size of 137 becomes 137l and six NULs.
  std::string dateText = std::to_string(date) + "l";
  dateText.resize(12, '\0');
  std::string sizeText = std::to_string(size) + "l";
  sizeText.resize(10, '\0');
  return header + dateText + sizeText + "`\n";
}

// GoogleTest makes a new fixture for each test, so edits to the library or the objects in one test
// cannot reach another.
class Vandry : public ::testing::Test {
protected:
  void SetUp() override {
    // Listings show dates in local time, and the child inherits this setting; 1700000000 then
    // reads Tue Nov 14 22:13:20 2023 on any machine.
    setenv("TZ", "UTC", 1);
    writeFile(dir.file("a.o"), a);
    writeFile(dir.file("b.o"), b);
    writeFile(dir.file("c.o"), c);
  }
  RunResult vandry(const std::vector<std::string>& arguments) { return runProgram("vandry", arguments, dir.path()); }
  std::string library(const std::vector<std::pair<std::string, std::string>>& members) {
    // Members follow each other with no padding, so one wrong size would shift all the headers
    // behind it. The date is fixed, so this models only objects stamped 1700000000.
    std::string bytes = "!<arch>\n";
    for (const auto& member : members)
      bytes += memberHeader(member.first, 1700000000, member.second.size()) + member.second;
    return bytes;
  }

  TempDir dir;
  std::string a = object({"alpha"});
  std::string b = object({"beta", "gamma"});
  std::string c = object({"delta"}, 1700000000, std::string(7, '\x55'));
};

// A run that shows the help ends with 255, one that is refused with 1. With quiet on, the status
// is the only sign of an error.
TEST_F(Vandry, CommandLine) {
  // The command must come before the library name, so x.lib /c gets the help. After /c the next
  // argument is taken as the library, so /t there is refused as a file name. Letter case does not
  // matter: /C X.LIB A.O gets as far as opening the object.
  const struct {
    std::vector<std::string> arguments;
    std::string output;
    int status;
  } cases[] = {
      {{}, banner() + kHelp, 255},
      {{"/q"}, "", 1},
      {{"/q", "/h"}, kHelp, 255},
      {{"/?"}, banner() + kHelp, 255},
      {{"x.lib", "/c"}, banner() + kHelp, 255},
      {{"/qq", "/c", "x.lib"}, banner() + kHelp, 255},
      {{"--c", "x.lib"}, banner() + kHelp, 255},
      {{"/c"}, banner() + failure("library filename is required"), 1},
      {{"/c", "/t", "x.lib"}, banner() + failure("library filename is required"), 1},
      {{"/c", ".lib"}, banner() + failure("library filename is required"), 1},
      {{"/c", "x.a"}, banner() + failure("library filename is required"), 1},
      {{"/c", "x.lib", ".o"}, banner() + failure("invalid object filename"), 1},
      {{"/c", "x.lib", "a.obj"}, banner() + failure("invalid object filename"), 1},
      {{"/c", "x.lib", ""}, banner() + failure("invalid object filename"), 1},
      {{"/c", "x.lib", "a.o", "/q"}, "", 1},
      {{"/t", "missing.lib", "a.o"}, banner() + failure("Could not open library file 'missing.lib' for reading."), 1},
      {{"/C", "X.LIB", "A.O"}, banner() + failure("Could not open Coff file 'A.O' for reading."), 1},
  };
  for (const auto& c : cases) {
    RunResult result = vandry(c.arguments);
    std::string line;
    for (const std::string& argument : c.arguments)
      line += argument + " ";
    EXPECT_EQ(result.output, c.output) << line;
    EXPECT_EQ(result.status, c.status) << line;
  }
}

TEST_F(Vandry, CreateListAndExtract) {
  ASSERT_EQ(::mkdir(dir.file("obj").c_str(), 0755), 0);
  writeFile(dir.file("obj/c.o"), c);
  // The directory part of obj/c.o is used to find the file and then dropped: the member is c.o.
  RunResult result = vandry({"/c", "x.lib", "a.o", "b.o", "obj/c.o"});
  EXPECT_EQ(result.output, banner() + "Errors    : 0\n\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(dir.file("x.lib")), library({{"a.o", a}, {"b.o", b}, {"c.o", c}}))
      << "members stored under their file names, byte for byte";

  result = vandry({"/t", "x.lib"});
  // Pads the quoted name to 25 columns and the size to 6: 'a.o' with its quotes is 5 characters
  // and gets 20 blanks. resize would cut longer text, so this fits short names only.
  auto line = [](const std::string& name, size_t size) {
    std::string quoted = "'" + name + "'";
    quoted.resize(25, ' ');
    std::string sizeText = std::to_string(size);
    sizeText.resize(6, ' ');
    return "Member: " + quoted + "  Size: " + sizeText + " Date: Tue Nov 14 22:13:20 2023 \n";
  };
  EXPECT_EQ(result.output, banner() + line("a.o", a.size()) + line("b.o", b.size()) + line("c.o", c.size()) +
                               "Errors    : 0\n\n");
  EXPECT_EQ(vandry({"/q", "/t", "x.lib"}).output, "");

  // The fixture's directory already holds a.o, b.o and c.o, so extraction needs an empty one to
  // prove that it made them.
  TempDir out;
  writeFile(out.file("x.lib"), readFile(dir.file("x.lib")));
  result = runProgram("vandry", {"/x", "x.lib"}, out.path());
  EXPECT_EQ(result.output, banner() + "Extracting member 'a.o'.\nExtracting member 'b.o'.\n"
                                      "Extracting member 'c.o'.\nErrors    : 0\n\n");
  EXPECT_EQ(readFile(out.file("a.o")), a);
  EXPECT_EQ(readFile(out.file("b.o")), b);
  EXPECT_EQ(readFile(out.file("c.o")), c);
}

// The steps build on each other: each edit of x.lib starts from what the last successful one left,
// so their order matters.
TEST_F(Vandry, EditingKeepsOrderAndNeverWritesOnFailure) {
  ASSERT_EQ(vandry({"/c", "x.lib", "a.o", "b.o", "c.o"}).status, 0);
  const std::string original = readFile(dir.file("x.lib"));

  // b.o is a member, but the two unknown names beside it stop the whole deletion. Both are
  // reported, which shows that the check goes on after the first error.
  RunResult result = vandry({"/d", "x.lib", "z.o", "b.o", "y.o"});
  EXPECT_EQ(result.output, banner() + "Error - 'z.o' is not a member of library 'x.lib'.\n"
                                      "Error - 'y.o' is not a member of library 'x.lib'.\nErrors    : 2\n\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readFile(dir.file("x.lib")), original);

  result = vandry({"/x", "x.lib", "a.o", "z.o"});
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(platform::pathExists(dir.file("z.o")));

  // Defines the same symbols as the b.o it replaces, so the old member must not count when
  // duplicates are looked for.
  std::string b2 = object({"beta", "gamma"}, 1700000000, "\x09\x09");
  writeFile(dir.file("sub.o"), b2);
  ASSERT_EQ(::mkdir(dir.file("new").c_str(), 0755), 0);
  writeFile(dir.file("new/b.o"), b2);
  writeFile(dir.file("d.o"), object({"epsilon"}));
  EXPECT_EQ(vandry({"/r", "x.lib", "new/b.o", "d.o"}).status, 0);
  EXPECT_EQ(readFile(dir.file("x.lib")),
            library({{"a.o", a}, {"b.o", b2}, {"c.o", c}, {"d.o", readFile(dir.file("d.o"))}}))
      << "a replaced member keeps its place, a new one goes last";

  EXPECT_EQ(vandry({"/d", "x.lib", "b.o"}).status, 0);
  EXPECT_EQ(readFile(dir.file("x.lib")), library({{"a.o", a}, {"c.o", c}, {"d.o", readFile(dir.file("d.o"))}}));

  const std::string beforeDuplicate = readFile(dir.file("x.lib"));
  // A new member name with a symbol that a.o already defines: this is an addition, not a
  // replacement, so alpha would be defined twice.
  writeFile(dir.file("dup.o"), object({"alpha"}));
  result = vandry({"/r", "x.lib", "dup.o"});
  EXPECT_EQ(result.output, banner() + failure("Symbol 'alpha' has multiple external definitions."));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readFile(dir.file("x.lib")), beforeDuplicate);

  result = vandry({"/c", "x.lib", "a.o", "dup.o"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readFile(dir.file("x.lib")), beforeDuplicate) << "create writes nothing either";

  result = vandry({"/r", "missing.lib", "a.o"});
  EXPECT_EQ(result.output, banner() + failure("Could not open library file 'missing.lib' for reading."));
  EXPECT_FALSE(platform::pathExists(dir.file("missing.lib")));
}

// A MEMBER argument names a member by its whole text, then by its file-name
// part; messages show it as typed. Libraries from elsewhere may hold names
// with a directory part ("obj\\a.o"), which this librarian never stores.
TEST_F(Vandry, MemberArgumentsByWholeNameThenFileName) {
  // Same symbol as a, different code: a replacement passes the duplicate check and can be told
  // apart from the original.
  const std::string a2 = object({"alpha"}, 1700000000, "\x07\x07");
  writeFile(dir.file("obj\\a.o"), a2); // one file whose name holds a backslash
  ASSERT_EQ(::mkdir(dir.file("new").c_str(), 0755), 0);
  writeFile(dir.file("new/b.o"), a2);
  using Members = std::vector<std::pair<std::string, std::string>>;
  // An empty output stands for success with no messages of its own. In the third case x\a.o
  // matches one member whole and a.o by its file-name part; only the whole match is deleted, so
  // a.o stays.
  const struct {
    const char* name;
    Members before;
    std::vector<std::string> arguments;
    std::string output;
    Members after;
  } cases[] = {
      {"replace a member stored with a directory part", {{"obj\\a.o", a}, {"b.o", b}}, {"/r", "x.lib", "obj\\a.o"},
       "", {{"obj\\a.o", a2}, {"b.o", b}}},
      {"replace by the file-name part", {{"a.o", a}, {"b.o", b}}, {"/r", "x.lib", "obj\\a.o"}, "",
       {{"a.o", a2}, {"b.o", b}}},
      {"the whole name before the file-name part", {{"a.o", c}, {"x\\a.o", a}}, {"/d", "x.lib", "x\\a.o"}, "",
       {{"a.o", c}}},
      {"delete by the file-name part", {{"b.o", b}, {"c.o", c}}, {"/d", "x.lib", "sub/b.o"}, "", {{"c.o", c}}},
      {"a missing member as typed", {{"b.o", b}}, {"/d", "x.lib", "sub/z.o", "obj\\z.o"},
       "Error - 'sub/z.o' is not a member of library 'x.lib'.\n"
       "Error - 'obj\\z.o' is not a member of library 'x.lib'.\nErrors    : 2\n\n",
       {{"b.o", b}}},
      {"extract by the file-name part", {{"b.o", b}}, {"/x", "x.lib", "new/b.o"},
       "Extracting member 'b.o'.\nErrors    : 0\n\n", {{"b.o", b}}},
      {"extract: missing names as typed", {{"b.o", b}}, {"/x", "x.lib", "new/z.o"},
       "Error - 'new/z.o' is not a member of library 'x.lib'.\nErrors    : 1\n\n", {{"b.o", b}}},
  };
  std::remove(dir.file("b.o").c_str()); // so that only the extraction makes it
  for (const auto& c : cases) {
    writeFile(dir.file("x.lib"), library(c.before));
    RunResult result = vandry(c.arguments);
    std::string output = c.output.empty() ? "Errors    : 0\n\n" : c.output;
    EXPECT_EQ(result.output, banner() + output) << c.name;
    EXPECT_EQ(result.status, output.find("Error - ") == std::string::npos ? 0 : 1) << c.name;
    EXPECT_EQ(readFile(dir.file("x.lib")), library(c.after)) << c.name;
  }
  EXPECT_EQ(readFile(dir.file("b.o")), b) << "extracted under its stored name";
}

// Every member is checked before the first is extracted: none may leave the
// working directory or replace the library. Members of one name are written
// in turn, the later replacing the file of the earlier.
TEST_F(Vandry, ExtractionStaysInTheWorkingDirectory) {
  // The offending member is the second. A program that checked and extracted one at a time would
  // already have written a.o when it met the bad name.
  const struct {
    const char* name;
    std::string storedName;
    std::string why;
  } cases[] = {
      {"climbs out", "..", "its name leads outside the current directory."},
      {"empty", "", "its name leads outside the current directory."},
      {"the library itself", "bad.lib", "it would replace the library, which this run reads."},
  };
  for (const auto& c : cases) {
    TempDir out;
    const std::string bad = library({{"a.o", a}, {c.storedName, b}});
    writeFile(out.file("bad.lib"), bad);
    RunResult result = runProgram("vandry", {"/x", "bad.lib"}, out.path());
    EXPECT_EQ(result.output,
              banner() + failure("Member '" + c.storedName + "' of library 'bad.lib' cannot be extracted: " + c.why))
        << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_FALSE(platform::pathExists(out.file("a.o"))) << c.name << ": nothing is extracted";
    EXPECT_EQ(readFile(out.file("bad.lib")), bad) << c.name;
  }
  // A member named twice is one output.
  TempDir out;
  writeFile(out.file("good.lib"), library({{"a.o", a}}));
  RunResult twice = runProgram("vandry", {"/q", "/x", "good.lib", "a.o", "a.o"}, out.path());
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(readFile(out.file("a.o")), a);
  // The two a.o members define different symbols and hold different bytes, so the file shows which
  // was written last.
  writeFile(out.file("two.lib"), library({{"c.o", c}, {"a.o", a}, {"a.o", b}}));
  RunResult sameName = runProgram("vandry", {"/x", "two.lib"}, out.path());
  EXPECT_EQ(sameName.output, banner() + "Extracting member 'c.o'.\nExtracting member 'a.o'.\n"
                                        "Extracting member 'a.o'.\nErrors    : 0\n\n");
  EXPECT_EQ(sameName.status, 0);
  EXPECT_EQ(readFile(out.file("c.o")), c);
  EXPECT_EQ(readFile(out.file("a.o")), b) << "the later member of the name";
}

// The library that create or replace writes may not be one of its member
// files; a member file that is not found is missing, whatever its name would
// lead to.
TEST_F(Vandry, TheLibraryIsNoMemberFile) {
  const std::string old = library({{"b.o", b}});
  const std::string refused = "Could not write library file 'x.lib': it is a file that this run reads.";
  // In the first case x.lib is a link to a.o, so writing the library would overwrite the object
  // being read. In the second m.o leads to x.lib, so the library would be its own member. In the
  // third that link leads nowhere, and the missing file is reported instead of a clash.
  const struct {
    const char* command;
    const char* link;   // a link to make first, as "name target"
    std::string member; // the member file that is the library
    // Also the state expected afterwards: a refused run neither removes a library nor makes one.
    bool libraryBefore;
    std::string error;
  } cases[] = {
      {"/c", "x.lib a.o", "a.o", true, refused},
      {"/r", "m.o x.lib", "m.o", true, refused},
      {"/c", "m.o x.lib", "m.o", false, "Could not open Coff file 'm.o' for reading."},
  };
  for (const auto& c : cases) {
    TempDir work;
    writeFile(work.file("a.o"), a);
    if (c.libraryBefore)
      writeFile(work.file("x.lib"), old);
    std::string link = c.link;
    const std::string name = link.substr(0, link.find(' ')), target = link.substr(link.find(' ') + 1);
    ::unlink(work.file(name).c_str());
    // The unlink above makes room: in the first case an old library has just been written under
    // the name that the link takes.
    ASSERT_EQ(::symlink(target.c_str(), work.file(name).c_str()), 0);
    const std::string before = readFile(work.file("x.lib"));
    RunResult result = runProgram("vandry", {c.command, "x.lib", c.member}, work.path());
    EXPECT_EQ(result.output, banner() + failure(c.error)) << c.command << " " << c.link;
    EXPECT_EQ(result.status, 1) << c.command;
    EXPECT_EQ(readFile(work.file("x.lib")), before) << c.command;
    EXPECT_EQ(platform::pathExists(work.file("x.lib")), c.libraryBefore) << c.command;
    EXPECT_EQ(readFile(work.file("a.o")), a) << c.command;
  }
}

// An object in the GNU variant whose .file entry names the empty string. It
// reads as any other, but this layout has no place for an empty name: its
// string table would end at it, and the member would read back one byte
// shorter than it was written, with every member behind it read from the
// wrong place. The librarian refuses to write it and keeps the library.
std::string gnuObjectWithoutFileName() {
  CoffBuilder coff(CoffBuilder::Variant::gnu);
  coff.timdat = 1700000000;
  int text = coff.addSection(CoffBuilder::Section(".code", 0x20, "\x09\x0a"));
  // The auxiliary record takes a symbol entry of its own, so .file and epsilon fill three entries
  // of 18 bytes.
  coff.addSymbol(CoffBuilder::Symbol(".file", 0, -2, 0, 103, {CoffBuilder::file("")}));
  coff.addSymbol(CoffBuilder::Symbol("epsilon", 0, static_cast<int16_t>(text), 0, kExternal));
  return coff.build().bytes;
}

TEST_F(Vandry, LibrariesThatWouldNotReadBackAreNeverWritten) {
  const std::string gnu = gnuObjectWithoutFileName();
  // The terms are the file header, one section header, the code, the symbol entries and the length
  // field of an empty string table.
  ASSERT_EQ(gnu.size(), 120u); // 20 + 40 + 2 + 3 x 18 + 4
  // In this layout the member is 36 + 40 + 2 + 3 x 18 + 4 + 1 (the empty
  // name and its NUL) = 137 bytes long, and the next header lies there.
  const std::string x = library({{"gnu.o", gnu + std::string(17, '\0')}, {"a.o", a}});
  writeFile(dir.file("g.o"), gnu);
  // A missing optional header is reported but does not fail a run by itself: listing, and deleting
  // gnu.o, still end with 0. Runs that would write the member out of x.lib print it twice and add
  // the refusal, which makes three errors.
  const std::string readGnu = "Error - Coff file 'gnu.o' missing optional file header.\n";
  const std::string refused = "Error - Coff file 'gnu.o' has an empty string in its string table, which a file "
                              "cannot hold.\n";
  auto errors = [](int count) { return "Errors    : " + std::to_string(count) + "\n\n"; };
  const struct {
    std::vector<std::string> arguments;
    std::string output;
    int status;
    std::string library; // x.lib afterwards
  } cases[] = {
      {{"/t", "x.lib"},
       banner() + readGnu + "Member: 'gnu.o'                    Size: 137    Date: Tue Nov 14 22:13:20 2023 \n" +
           "Member: 'a.o'                      Size: " + std::to_string(a.size()) +
           "    Date: Tue Nov 14 22:13:20 2023 \n" + errors(1),
       0, x},
      {{"/r", "x.lib", "b.o"}, banner() + readGnu + readGnu + refused + errors(3), 1, x},
      {{"/d", "x.lib", "a.o"}, banner() + readGnu + readGnu + refused + errors(3), 1, x},
      {{"/x", "x.lib", "gnu.o"}, banner() + readGnu + "Extracting member 'gnu.o'.\n" + readGnu + refused + errors(3),
       1, x},
      {{"/c", "y.lib", "g.o"},
       banner() + "Error - Coff file 'g.o' missing optional file header.\n" +
           "Error - Coff file 'g.o' has an empty string in its string table, which a file cannot hold.\n" +
           errors(2),
       1, x},
      {{"/d", "x.lib", "gnu.o"}, banner() + readGnu + errors(1), 0, library({{"a.o", a}})},
  };
  for (const auto& c : cases) {
    writeFile(dir.file("x.lib"), x);
    RunResult result = vandry(c.arguments);
    EXPECT_EQ(result.output, c.output) << c.arguments[0];
    EXPECT_EQ(result.status, c.status) << c.arguments[0];
    EXPECT_EQ(readFile(dir.file("x.lib")), c.library) << c.arguments[0];
    EXPECT_FALSE(platform::pathExists(dir.file("gnu.o"))) << c.arguments[0];
    EXPECT_FALSE(platform::pathExists(dir.file("y.lib"))) << c.arguments[0];
  }
  EXPECT_EQ(vandry({"/t", "x.lib"}).status, 0) << "what was written reads back";
}

TEST_F(Vandry, FailedWriteLeavesTheOldLibrary) {
  ASSERT_EQ(vandry({"/c", "x.lib", "a.o", "b.o"}).status, 0);
  const std::string original = readFile(dir.file("x.lib"));
  // The code alone is almost five times the 4096-byte limit set below, so a library with this
  // member cannot be completed.
  writeFile(dir.file("big.o"), object({"huge"}, 1, std::string(20000, '\x11')));
  // A file-size limit makes the write fail part of the way, as a full disk would.
  std::string program = binDirectory() + "/vandry";
  std::string directory = dir.path();
  RunResult result = runInChild([&] {
    // Past the limit the kernel sends SIGXFSZ, which would kill the process; ignored, it lets the
    // write fail with an error instead. The ignored signal and the limit both survive exec.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 126 and 127 keep a failed chdir or exec apart from the librarian's own status 1. _Exit skips
    // the exit handlers and buffered output that the child copied from the test program.
    if (chdir(directory.c_str()) != 0)
      std::_Exit(126);
    execl(program.c_str(), program.c_str(), "/r", "x.lib", "big.o", static_cast<char*>(nullptr));
    std::_Exit(127);
  });
  EXPECT_NE(result.output.find("Error - Coff file 'big.o' could not write raw data."), std::string::npos)
      << result.output;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readFile(dir.file("x.lib")), original);
}


// What is in a directory, one line an entry, sorted: a regular file with its
// permission bits and which known contents it holds, a link with its text, a
// directory with its bits, anything else by its kind. Left out: the objects
// that the runs read.
std::vector<std::string> snapshot(const std::string& root, const std::map<std::string, std::string>& contents) {
  std::vector<std::string> lines;
  std::error_code ignored;
  // Errors go into a code instead of an exception. Links to directories are listed but not
  // entered, which is the default of this iterator.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::string name = it->path().string().substr(root.size() + 1);
    if (name == "a.o")
      continue;
    // lstat describes a link itself; stat would report the file behind it, and the link would
    // never show.
    struct stat info;
    ::lstat(it->path().c_str(), &info);
    char bits[8];
    std::snprintf(bits, sizeof bits, "%o", info.st_mode & 07777);
    std::string line = name + " ";
    if (S_ISLNK(info.st_mode)) {
      line += "link " + std::filesystem::read_symlink(it->path(), ignored).string();
    } else if (S_ISDIR(info.st_mode)) {
      line += "dir " + std::string(bits);
    } else if (S_ISREG(info.st_mode)) {
      std::string bytes = readFile(it->path().string());
      // Contents that match nothing known stay other, so a half-written library cannot pass for
      // the old or the new one.
      std::string known = "other";
      for (const auto& entry : contents)
        if (entry.second == bytes)
          known = entry.first;
      line += "file " + std::string(bits) + " " + known;
    } else {
      line += "special";
    }
    lines.push_back(line);
  }
  // Directory order is unspecified. Sorting is by byte, so the expected lists put 'sub dir 755'
  // before 'sub/real.lib', a blank being less than a slash.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// umask returns the old mask only while setting a new one, so the mask is zero for a moment and
// then put back. It belongs to the whole process: a file made by another thread in between would
// get a wider mode.
mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Each kind of target that a library may be written to, as a user who is
// bound by the file modes: the message, the status, and what the directory
// holds afterwards ("new" the library written, "old" what was there).
TEST_F(Vandry, LibraryTargetsOfEveryKind) {
  std::string reason = whyNotUnprivileged();
  if (!reason.empty())
    GTEST_SKIP() << reason;
  char newMode[8];
  // With a mask of 022 this gives 0666 & ~022 = 644, the mode of a library that did not exist
  // before.
  std::snprintf(newMode, sizeof newMode, "%o", 0666 & ~currentUmask());
  const std::string old = "old contents";
  const std::string fresh = library({{"a.o", a}});
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string target;
    std::string error; // the message, "" for success
    Lines after;
  } cases[] = {
      {"a new file", [](const TempDir&) {}, "lib.lib", "", {"lib.lib file " + std::string(newMode) + " new"}},
      {"a writable file keeps its mode",
       [&](const TempDir& d) {
         writeFile(d.file("lib.lib"), old);
         ::chmod(d.file("lib.lib").c_str(), 0640);
       },
       "lib.lib", "", {"lib.lib file 640 new"}},
      {"a read-only file is not replaced",
       [&](const TempDir& d) {
         // The directory is writable, so a rename over the file would succeed; the mode of the
         // file itself must stop the run.
         writeFile(d.file("lib.lib"), old);
         ::chmod(d.file("lib.lib").c_str(), 0444);
       },
       "lib.lib", "Could not open library file 'lib.lib' for writing.", {"lib.lib file 444 old"}},
      {"a link: the file it names is replaced, beside it",
       [&](const TempDir& d) {
         ::mkdir(d.file("sub").c_str(), 0755);
         // The link must survive and the file behind it change. Replacing the link itself would
         // leave lib.lib as a plain file and real.lib old.
         writeFile(d.file("sub/real.lib"), old);
         ::chmod(d.file("sub/real.lib").c_str(), 0600);
         ::symlink("sub/real.lib", d.file("lib.lib").c_str());
       },
       "lib.lib", "", {"lib.lib link sub/real.lib", "sub dir 755", "sub/real.lib file 600 new"}},
      {"a link to no file makes the file",
       [&](const TempDir& d) { ::symlink("made.lib", d.file("lib.lib").c_str()); }, "lib.lib", "",
       {"lib.lib link made.lib", "made.lib file " + std::string(newMode) + " new"}},
      {"a writable file in a read-only directory is written in place",
       [&](const TempDir& d) {
         ::mkdir(d.file("ro").c_str(), 0755);
         // The file goes in before the directory loses its write permission. Nothing can then be
         // made beside it, so replacing by rename is impossible and the file itself must be
         // written.
         writeFile(d.file("ro/lib.lib"), old);
         ::chmod(d.file("ro/lib.lib").c_str(), 0664);
         ::chmod(d.file("ro").c_str(), 0555);
       },
       "ro/lib.lib", "", {"ro dir 555", "ro/lib.lib file 664 new"}},
      {"no new file in a read-only directory", [&](const TempDir& d) { ::mkdir(d.file("ro").c_str(), 0555); },
       "ro/lib.lib", "Could not open library file 'ro/lib.lib' for writing.", {"ro dir 555"}},
      {"a directory", [&](const TempDir& d) { ::mkdir(d.file("lib.lib").c_str(), 0755); }, "lib.lib",
       "Could not open library file 'lib.lib' for writing.", {"lib.lib dir 755"}},
      {"a device, through a link", [&](const TempDir& d) { ::symlink("/dev/null", d.file("null.lib").c_str()); },
       "null.lib", "", {"null.lib link /dev/null"}},
  };
  for (const auto& c : cases) {
    TempDir work;
    writeFile(work.file("a.o"), a);
    c.prepare(work);
    // The user must own the tree for the owner bits of the modes to apply to it, so this follows
    // prepare.
    giveToUnprivilegedUser(work.path());
    RunResult result = runProgramUnprivileged("vandry", {"/c", c.target, "a.o"}, work.path());
    EXPECT_EQ(result.status, c.error.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(result.output, banner() + (c.error.empty() ? "Errors    : 0\n\n" : failure(c.error))) << c.name;
    // The snapshot lists what is there apart from a.o, so a leftover temporary file would fail the
    // comparison as an extra line.
    EXPECT_EQ(snapshot(work.path(), {{"new", fresh}, {"old", old}}), c.after) << c.name;
  }
}

// Each kind of file named as a library to read: only a regular file is read;
// anything else fails at once with the message of a file that cannot be
// opened, and a pipe is never waited on.
TEST_F(Vandry, LibrariesReadFromEveryKindOfFile) {
  std::string reason = whyNotUnprivileged();
  if (!reason.empty())
    GTEST_SKIP() << reason;
  TempDir work;
  writeFile(work.file("a.lib"), library({{"a.o", a}}));
  writeFile(work.file("secret.lib"), library({{"a.o", a}}));
  ::chmod(work.file("secret.lib").c_str(), 0);
  ::mkdir(work.file("dir.lib").c_str(), 0755);
  ::mkfifo(work.file("pipe.lib").c_str(), 0644);
  ::symlink("/dev/zero", work.file("zero.lib").c_str());
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A socket's address holds 108 bytes, which a path under TMPDIR may
  // overrun: the socket is bound by its name in the folder.
  const std::string socketName = "socket.lib";
  // Strictly less, to leave room for the NUL that strcpy adds.
  ASSERT_LT(socketName.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketName.c_str());
  {
    // bind resolves a relative name against the working directory, so the socket appears in the
    // folder however long its path is.
    WorkingDirectory inside(work.path());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  giveToUnprivilegedUser(work.path());
  // Opening a pipe with no writer would block, and /dev/zero has no end, so a program that read
  // these would hang and not just give a wrong answer.
  const struct {
    std::string name;
    bool read;
  } cases[] = {{"a.lib", true},       {"dir.lib", false},   {"pipe.lib", false}, {"socket.lib", false},
               {"zero.lib", false},   {"missing.lib", false}, {"secret.lib", false}};
  for (const auto& c : cases) {
    RunResult result = runProgramUnprivileged("vandry", {"/t", c.name}, work.path());
    if (c.read) {
      EXPECT_EQ(result.status, 0) << c.name;
      EXPECT_NE(result.output.find("Member: 'a.o'"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(result.status, 1) << c.name;
      EXPECT_EQ(result.output, banner() + failure("Could not open library file '" + c.name + "' for reading."))
          << c.name;
    }
  }
  ::close(listener);
}

} // namespace
