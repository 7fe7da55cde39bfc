/*
 * Checks how command-line arguments are sorted into files and switches, and what they pass to the
 * client. expectArguments runs the rows of a table through parseIn and compares all the output and
 * the exit status: 0 for an accepted run, 1 for an error, 255 for the help screen. Arguments take
 * effect from left to right, so calls made before a failing argument remain in the expected text.
 * An accepted run also needs a command file, which the rows supply as m.lkr.
 */
#include <gtest/gtest.h>

#include "Error.h"
#include "RecordingClient.h"

namespace {

// Compared byte for byte, so the blanks at the ends of the lines count.
const std::string helpScreen =
    "Syntax:   ostrel { cmdfile | [objfile] | [libfile] | [option] } ...  \n"
    "  'cmdfile' is the name of a linker command file.              \n"
    "       All linker command files must have the extension '.lkr' \n"
    "  'objfile' is the name of an assembler or compiler generated object file. \n"
    "       All object files must have the extension '.o'.          \n"
    "  'libfile' is the name of a librarian created library file.   \n"
    "       All library files must have the extension '.lib'.       \n"
    "  'option'  is a linker command line option described below.   \n"
    "\n"
    "Linker command line options:                                   \n"
    "   /o <filename>   : specify output file 'filename', default is 'a.out'  \n"
    "   /m <filename>   : create map file 'filename'                          \n"
    "   /l <pathlist>   : list of directories to search for library/object files\n"
    "   /k <pathlist>   : list of directories to search for linker command files\n"
    "   /n <length>     : number of lines per listing page (0 = no pagination)\n"
    "   /h, /?          : show this help screen                   \n"
    "   /a <hexformat>  : specify format of hex programming file  \n"
    "                     valid formats are INHX8M, INHX8S, INHX32\n"
    "   /d              : don't create listing file               \n"
    "   /q              : quiet mode operation (display no warnings or errors)\n"
    "   /v              : verbose mode operation (display all warnings and errors)\n";

struct ArgumentsCase {
  std::vector<std::string> arguments;
  std::string output;
  int status;
};

// Each case is run in a directory that holds an empty command file "m.lkr".
void expectArguments(const std::vector<ArgumentsCase>& cases) {
  TempDir dir;
  writeFile(dir.file("m.lkr"), "");
  for (const ArgumentsCase& c : cases) {
    RunResult result = parseIn(dir.path(), c.arguments);
    std::string shown;
    // The brackets make an empty argument visible in a failure message: {"m.lkr", ""} shows as
    // '[m.lkr] [] '.
    for (const std::string& argument : c.arguments)
      shown += "[" + argument + "] ";
    EXPECT_EQ(result.output, c.output) << shown;
    EXPECT_EQ(result.status, c.status) << shown;
  }
}

// The first argument that ends the run decides: '/h /x' shows the help, '/x /h' the error. Only
// the first letter counts, so /help is /h, and -q does not silence the screen. No arguments at all
// count as a request for help.
TEST(CommandLine, HelpScreen) {
  int lines = 0;
  for (char c : helpScreen)
    lines += c == '\n';
  ASSERT_EQ(lines, 21);
  expectArguments({
      {{}, helpScreen, 255},
      {{"/h"}, helpScreen, 255},
      {{"-?", "a.o"}, helpScreen, 255},
      {{"/H"}, helpScreen, 255},
      {{"/help"}, helpScreen, 255},
      {{"-q", "/h"}, helpScreen, 255},
      {{"/h", "/x"}, helpScreen, 255},
      {{"/x", "/h"}, errorText("unknown switch: /x"), 1},
  });
}

// That a command file is missing is known only after the last argument, so AddObjectFile a.o is
// printed before that error. With -q the message is gone but the status stays 1; /v adds the count
// of warnings. A bare extension such as '.o' has no name before it and is no input file.
TEST(CommandLine, FilesByExtension) {
  expectArguments({
      {{"a.o", "m.lkr"}, "AddObjectFile a.o\nparsed\n", 0},
      {{"A.O", "B.LIB", "a.b.o", "dir/c.o", "m.lkr"},
       "AddObjectFile A.O\nAddLibraryFile B.LIB\nAddObjectFile a.b.o\nAddObjectFile dir/c.o\nparsed\n", 0},
      {{"a.o"}, "AddObjectFile a.o\n" + errorText("linker command file required."), 1},
      {{"-q", "a.o"}, "AddObjectFile a.o\n", 1},
      {{"/v", "a.o"}, "AddObjectFile a.o\nError - linker command file required.\nErrors    : 1\nWarnings  : 0\n\n", 1},
      {{".o", "m.lkr"}, errorText("unrecognized input: .o"), 1},
      {{"m.lkr", ".lib"}, errorText("unrecognized input: .lib"), 1},
      {{"m.lkr", ".lkr"}, errorText("unrecognized input: .lkr"), 1},
      {{"m.lkr", "notes.txt"}, errorText("unrecognized input: notes.txt"), 1},
      {{"m.lkr", ""}, errorText("unrecognized input: "), 1},
      {{"m.lkr", "m.lkr"}, errorText("Multliple inclusion of linker command file './m.lkr' "), 1},
  });
}

// A value may follow the letter directly or be the next argument, which is taken even if it looks
// like a switch: '/o /m' names the output file '/m'. A file name ending in a slash or backslash is
// refused. Errors name the switch in lower case with '-', however it was written.
TEST(CommandLine, SwitchValues) {
  const std::string output = errorText("-o switch requires <filename>");
  // Of '/la;;b' the value is 'a;;b': a goes to the client, then the empty element is refused. One
  // separator at the end is allowed, as in 'a;', but ';' alone begins with an empty element. /n
  // and /a make no client call, and /a wants its format in capitals.
  expectArguments({
      {{"/oout.cof", "m.lkr"}, "AddOutputFile out.cof\nparsed\n", 0},
      {{"/o", "out.cof", "m.lkr"}, "AddOutputFile out.cof\nparsed\n", 0},
      {{"-O", "out.cof", "m.lkr"}, "AddOutputFile out.cof\nparsed\n", 0},
      {{"/o", "/m", "m.lkr"}, "AddOutputFile /m\nparsed\n", 0},
      {{"m.lkr", "/o"}, output, 1},
      {{"m.lkr", "/o", "dir\\"}, output, 1},
      {{"m.lkr", "/odir/"}, output, 1},
      {{"/mout.map", "m.lkr"}, "AddMapFile out.map\nparsed\n", 0},
      {{"m.lkr", "-M"}, errorText("-m switch requires <filename>"), 1},
      {{"/n0", "/n", "60", "m.lkr"}, "parsed\n", 0},
      {{"m.lkr", "/n6a"}, errorText("-n switch requires <length>"), 1},
      {{"m.lkr", "/n"}, errorText("-n switch requires <length>"), 1},
      {{"/aINHX8M", "/a", "INHX8S", "-aINHX32", "m.lkr"}, "parsed\n", 0},
      {{"m.lkr", "/a", "inhx32"}, errorText("-a switch requires <hexformat>"), 1},
      {{"/la;b", "m.lkr"}, "AddLibPath a\nAddLibPath b\nparsed\n", 0},
      {{"/l", "a;", "m.lkr"}, "AddLibPath a\nparsed\n", 0},
      {{"m.lkr", "/l;a"}, errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "/la;;b"}, "AddLibPath a\n" + errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "/l"}, errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "/l", ";"}, errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "/k"}, errorText("-k switch requires <pathlist>"), 1},
      {{"m.lkr", "-ka;;b"}, errorText("-k switch requires <pathlist>"), 1},
      // ':' separates as ';' does, as Linux writes path lists.
      {{"/la:b", "m.lkr"}, "AddLibPath a\nAddLibPath b\nparsed\n", 0},
      {{"/l", "a:", "m.lkr"}, "AddLibPath a\nparsed\n", 0},
      {{"/l", "/usr/lib:a;b", "m.lkr"}, "AddLibPath /usr/lib\nAddLibPath a\nAddLibPath b\nparsed\n", 0},
      {{"m.lkr", "/l:a"}, errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "/la::b"}, "AddLibPath a\n" + errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "/la;:b"}, "AddLibPath a\n" + errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "/l", ":"}, errorText("-l switch requires <pathlist>"), 1},
      {{"m.lkr", "-ka::b"}, errorText("-k switch requires <pathlist>"), 1},
  });
}

// Only the first letter selects the switch, so /strip and /S are both /s, and /dx is /d, which
// makes no client call. An unknown switch is reported in lower case: '-Zed' as '-zed'.
TEST(CommandLine, SwitchesWithoutValues) {
  expectArguments({
      {{"/dx", "/strip", "/S", "m.lkr"}, "AddStrip 1\nAddStrip 1\nparsed\n", 0},
      {{"/quiet", "a.o"}, "AddObjectFile a.o\n", 1},
      {{"/X", "m.lkr"}, errorText("unknown switch: /x"), 1},
      {{"-Zed", "m.lkr"}, errorText("unknown switch: -zed"), 1},
      {{"-"}, errorText("unknown switch: -"), 1},
      {{"/"}, errorText("unknown switch: /"), 1},
  });
}

// An argument that begins with '/' is a file when it names an existing file,
// ends in an input's extension, has a further '/' behind a switch letter
// without a value, or names an existing directory before its second '/'; then
// it goes the way of every file argument. Values of switches are taken
// whatever they look like.
TEST(CommandLine, AbsolutePaths) {
  // /oout.o is an object because of its extension, though /o takes a value, while /obuild/a.cof is
  // output file build/a.cof as long as no directory /obuild exists. /data/fw/x is a file because
  // /d takes no value and a '/' follows. /dev has no second '/' and is read as /d. /tmp/foo,
  // /opt/fw/main and /lib/fw/extra.a count as files only where /tmp, /opt and /lib exist, so these
  // rows depend on the machine's directories.
  expectArguments({
      {{"/home/no-such-file.o"}, "AddObjectFile /home/no-such-file.o\n" + errorText("linker command file required."),
       1},
      {{"/tmp/no-such-file.o", "/srv/X.O", "m.lkr"},
       "AddObjectFile /tmp/no-such-file.o\nAddObjectFile /srv/X.O\nparsed\n", 0},
      {{"/lib/fw/extra.Lib", "m.lkr"}, "AddLibraryFile /lib/fw/extra.Lib\nparsed\n", 0},
      {{"/oout.o", "m.lkr"}, "AddObjectFile /oout.o\nparsed\n", 0},
      {{"m.lkr", "/opt/no-such-dir/x.lkr"},
       errorText("Could not find linker command file '/opt/no-such-dir/x.lkr'."), 1},
      {{"m.lkr", "/data/fw/x"}, errorText("unrecognized input: /data/fw/x"), 1},
      {{"m.lkr", "/dev/null"}, errorText("unrecognized input: /dev/null"), 1},
      {{"m.lkr", "/s/"}, errorText("unrecognized input: /s/"), 1},
      {{"/o", "/tmp/out.o", "/m/tmp/a.map", "/l/usr/lib", "m.lkr"},
       "AddOutputFile /tmp/out.o\nAddMapFile /tmp/a.map\nAddLibPath /usr/lib\nparsed\n", 0},
      {{"/dev", "/Strip", "m.lkr"}, "AddStrip 1\nparsed\n", 0},
      {{"m.lkr", "/tmp/foo"}, errorText("unrecognized input: /tmp/foo"), 1},
      {{"m.lkr", "/opt/fw/main"}, errorText("unrecognized input: /opt/fw/main"), 1},
      {{"m.lkr", "/lib/fw/extra.a"}, errorText("unrecognized input: /lib/fw/extra.a"), 1},
      {{"/obuild/a.cof", "/mmap.txt", "m.lkr"}, "AddOutputFile build/a.cof\nAddMapFile map.txt\nparsed\n", 0},
      {{"m.lkr", "/xfw-nowhere/foo"}, errorText("unknown switch: /xfw-nowhere/foo"), 1},
  });
}

TEST(CommandLine, ClientRejectionsAndOrder) {
  TempDir dir;
  writeFile(dir.file("m.lkr"), "FILES m.o\n");
  // The client refuses the first AddOutputFile it is given, so m.lkr, b.lib and /ob.out are not
  // reached and m.o is missing from the output.
  RunResult result = parseIn(dir.path(), {"a.o", "/oa.out", "m.lkr", "b.lib", "/ob.out"},
                             {{"AddOutputFile", "multiple output files declared: 'a.out', 'b.out'"}});
  EXPECT_EQ(result.output, "AddObjectFile a.o\nAddOutputFile a.out\n" +
                               errorText("multiple output files declared: 'a.out', 'b.out'"));
  EXPECT_EQ(result.status, 1);
  // Command-file directives reach the client where the file stands among the arguments.
  result = parseIn(dir.path(), {"a.o", "m.lkr", "b.lib", "/s"});
  EXPECT_EQ(result.output, "AddObjectFile a.o\nAddObjectFile m.o\nAddLibraryFile b.lib\nAddStrip 1\nparsed\n");
  EXPECT_EQ(result.status, 0);
}

TEST(CommandLine, UsageEndsWithStatusOneEvenWhenQuiet) {
  // usage ends the process, so it runs in a child, whose output and status are handed back.
  RunResult shown = runInChild([] { Parser::usage("some message"); });
  EXPECT_EQ(shown.output, errorText("some message"));
  EXPECT_EQ(shown.status, 1);
  RunResult quiet = runInChild([] {
    // Set in the child, so that later tests in this process are not silenced.
    Error::quiet(true);
    Parser::usage("some message");
  });
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.status, 1);
}

// Only the last extension counts, whatever its case: a.b.o is an object, x.o.txt is not. isFile
// asks less, just a name that is not empty and does not end in a slash or backslash, so it accepts
// '.o', which none of the three extension tests does.
TEST(CommandLine, NameTests) {
  const struct {
    std::string name;
    bool object, library, command, file;
  } cases[] = {
      {"a.o", true, false, false, true},       {"A.O", true, false, false, true},
      {"b.LIB", false, true, false, true},     {"c.Lkr", false, false, true, true},
      {"a.b.o", true, false, false, true},     {"dir/a.o", true, false, false, true},
      {"dir\\x.lib", false, true, false, true}, {".o", false, false, false, true},
      {"x.o.txt", false, false, false, true},  {".lib", false, false, false, true},
      {".lkr", false, false, false, true},     {"noext", false, false, false, true},
      {"", false, false, false, false},        {"dir\\", false, false, false, false},
      {"dir/", false, false, false, false},    {"a.obj", false, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parser::isObjectFile(c.name), c.object) << c.name;
    EXPECT_EQ(Parser::isLibraryFile(c.name), c.library) << c.name;
    EXPECT_EQ(Parser::isCmdFile(c.name), c.command) << c.name;
    EXPECT_EQ(Parser::isFile(c.name), c.file) << c.name;
  }
  EXPECT_TRUE(Parser::isNum("0"));
  EXPECT_TRUE(Parser::isNum("0123456789"));
  EXPECT_FALSE(Parser::isNum(""));
  EXPECT_FALSE(Parser::isNum("6a"));
  EXPECT_FALSE(Parser::isNum("-1"));
  EXPECT_TRUE(Parser::isDir("."));
  EXPECT_FALSE(Parser::isDir(""));
}

} // namespace
