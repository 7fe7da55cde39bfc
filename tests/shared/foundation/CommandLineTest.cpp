#include "CommandLine.h"

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLine, TheQuietRule) {
  const struct {
    Arguments arguments;
    bool quiet;
  } cases[] = {
      {{"-q"}, true},          {{"/Q"}, true},       {{"a.o", "/m", "-Q"}, true}, // a switch's value too
      {{"/quiet"}, false},     {{"-q "}, false},     {{"q"}, false},
      {{}, false},             {{"//q"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quietAsked(c.arguments), c.quiet) << ::testing::PrintToString(c.arguments);
}

// The switch-or-file rule: a mistyped path is a file, never the switch of its
// second letter.
TEST(CommandLine, AbsolutePathsThatAreFileNames) {
  TempDir dir;
  writeFile(dir.file("notes"), "");
  writeFile(dir.file("main.o"), "");
  ASSERT_EQ(::mkdir(dir.file("dir.o").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("main.o", dir.file("link.o").c_str()), 0);
  // Every name below under begins with "/d", which as a switch is the
  // no-listing switch.
  const std::string under = "/dev/.." + dir.path() + "/";
  const struct {
    std::string argument;
    bool file;
  } cases[] = {
      {dir.file("notes"), true}, // an existing regular file, whatever its letter
      {under + "main.o", true},      {under + "link.o", true}, {under + "dir.o", true},
      {under + "notes", true},       {under + "missing.o", true},
      {"/srv/fw/extra.o", true},     {"/X.O", true},           {"/lib/fw/extra.lib", true},
      {"/opt/fw/blink.LKR", true},   {"/mnt/fw/x.o", true},    {"/oout.o", true},
      {"/data/fw/x", true},          {"/var/log/x", true},     {"/srv/x", true},
      {"/home/u/x", true},           {"/?/x", true},           {"/Quiet/", true},
      {"/dev/null", true},           {"/opt/fw/main", true},   {"/lib/fw/extra.a", true},
      {"/tmp/ostrel-no-such-directory/foo", true},             {"/tmp/", true},
      {"/dx.LIB", true},             {"/d.lkr", true},         {"/d/", true},
      {"/quiet", false},             {"/strip", false},        {"/d", false},
      {"/dev", false},               {"/oout.cof", false},     {"/o", false},
      {"/dx", false},                {"/dfile.map", false},
      {"/l/usr/lib", false},         {"/k/opt/cmds", false},   {"/m/tmp/a.map", false},
      {"/ostrel-no-such-directory/foo", false},                {"/", false},
      {"/tmp", false},               {"/obuild/a.cof", false}, {"/mmap.txt", false},
      {"", false},                   {"-srv/fw/extra.o", false}, {"main.o", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isFileNameArgument(c.argument), c.file) << c.argument;
    if (!c.argument.empty() && c.argument.front() == '/') {
      LinkCommandLine read({c.argument});
      EXPECT_EQ(read.arguments().front().isSwitch, !c.file) << c.argument;
    }
  }
}

// '/' and one letter or '?' is a switch even where the root holds a file of
// that name; a longer name there is still a file. Seen from a root of the
// test's own (which takes the privilege to change it).
TEST(CommandLine, BareSwitchesWhateverTheRootHolds) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "changing the root needs root";
  TempDir dir;
  for (const char* name : {"m", "o", "q", "L", "?", "1", "mx"})
    writeFile(dir.file(name), "");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chroot(dir.path().c_str()) != 0 || ::chdir("/") != 0)
      std::_Exit(2);
    int wrong = 0;
    for (const char* name : {"/m", "/o", "/q", "/L", "/?"})
      wrong += isFileNameArgument(name) || !LinkCommandLine({name}).arguments().front().isSwitch ? 1 : 0;
    for (const char* name : {"/1", "/mx"})
      wrong += isFileNameArgument(name) ? 0 : 1;
    std::_Exit(wrong == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Each argument as the linker and the link shell read it: its letter folded,
// the value of a switch that takes one from the rest of the argument or the
// next argument, whatever that begins with.
TEST(CommandLine, LinkArguments) {
  const struct {
    Arguments arguments;
    std::string read; // each argument: S<letter>=<value> for a switch, F<text> for a file
  } cases[] = {
      {{"m.lkr", "/oout.cof", "-M", "out.map"}, "Fm.lkr So=out.cof Sm=out.map"},
      {{"/l", "/opt", "/k", "-q", "/a", "/o"}, "Sl=/opt Sk=-q Sa=/o"},
      {{"/Dx", "/quiet", "-", "/"}, "Sd= Sq= S?= S?="},
      {{"/o"}, "So="},
      {{"/n", ""}, "Sn="},
      {{"", "/opt/fw/x.o"}, "F F/opt/fw/x.o"},
  };
  for (const auto& c : cases) {
    const LinkCommandLine commandLine(c.arguments);
    std::string read;
    for (const LinkCommandLine::Argument& argument : commandLine.arguments()) {
      if (!read.empty())
        read += " ";
      read += argument.isSwitch ? "S" + std::string(1, argument.letter == 0 ? '?' : argument.letter) + "=" +
                                      argument.value
                                : "F" + argument.text;
    }
    EXPECT_EQ(read, c.read) << ::testing::PrintToString(c.arguments);
  }
}

// What the link shell takes for its converters, and every output that the
// linker may write, known before the linker reads its command files.
TEST(CommandLine, SwitchesAndOutputNames) {
  const struct {
    Arguments arguments;
    std::string switches; // output map format pageLength, then d q v for the flags set
    std::vector<std::string> outputs;
  } cases[] = {
      {{"m.lkr"}, "a.out|||", {"a.out"}},
      {{"m.lkr", "/m", "out.map"}, "a.out|out.map||", {"a.out", "out.map"}},
      {{"/oout.cof", "-Mout.map", "m.lkr"}, "out.cof|out.map||", {"out.cof", "out.map"}},
      {{"/l", "/o", "/k", "/m", "m.lkr"}, "a.out|||", {"a.out"}}, // values are not switches
      {{"/o", "/m", "m.lkr"}, "/m|||", {"/m"}},
      {{"missing.lkr", "/o", "a.cof", "/o", "b.cof"}, "b.cof|||", {"a.cof", "b.cof"}},
      {{"/mb.map", "x.lkr", "/o", "o.cof"}, "o.cof|b.map||", {"o.cof", "b.map"}}, // in the order written
      {{"m.lkr", "/m"}, "a.out|||", {"a.out", ""}},
      {{"/opt/fw/x.o", "m.lkr"}, "a.out|||", {"a.out"}}, // a file, not /o
      {{"/aINHX8S", "/n", "60", "/d", "/v"}, "a.out||INHX8S|60 d v", {"a.out"}},
      {{"/m", "-q", "/quiet"}, "a.out|-q|| q", {"a.out", "-q"}},
      {{"/l", "-Q"}, "a.out||| q", {"a.out"}},
  };
  for (const auto& c : cases) {
    LinkCommandLine read(c.arguments);
    const LinkCommandLine::Switches& s = read.switches();
    std::string switches = s.output + "|" + s.map + "|" + s.hexFormat + "|" + s.pageLength +
                           (s.noListing ? " d" : "") + (s.quiet ? " q" : "") + (s.verbose ? " v" : "");
    EXPECT_EQ(switches, c.switches) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(s.outputGiven, switches.compare(0, 6, "a.out|") != 0) << ::testing::PrintToString(c.arguments);
    std::vector<std::string> outputs;
    for (const platform::Output& output : read.outputs())
      outputs.push_back(output.name);
    EXPECT_EQ(outputs, c.outputs) << ::testing::PrintToString(c.arguments);
  }
}

} // namespace
