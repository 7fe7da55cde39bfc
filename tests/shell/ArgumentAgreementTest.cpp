#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "RecordingClient.h"
#include "RunProgram.h"
#include "ShellSwitches.h"

namespace {

// The shell and the linker read one command line, and each must take an
// argument that begins with '/' for the same thing: a file name, or a switch.
// Every name below begins with "/d", so that as a switch it is the no-listing
// switch, which the shell records and the linker accepts; as a file it is an
// object file, which the linker hands over and the shell passes by.
TEST(ArgumentAgreement, ShellAndLinkerTakeTheSameArgumentsForFiles) {
  TempDir dir;
  writeFile(dir.file("m.lkr"), "");
  writeFile(dir.file("main.o"), "");
  ASSERT_EQ(::mkdir(dir.file("dir.o").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe.o").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("main.o", dir.file("link.o").c_str()), 0);
  ASSERT_EQ(::symlink("missing.o", dir.file("dangling.o").c_str()), 0);
  const std::string under = "/dev/.." + dir.path() + "/";
  const struct {
    std::string argument;
    bool file;
  } cases[] = {
      {under + "main.o", true},     {under + "link.o", true},      {under + "dir.o", false},
      {under + "pipe.o", false},    {under + "dangling.o", false}, {under + "missing.o", false},
      {"/dev/null", false},         {"/dev", false},
  };
  for (const auto& c : cases) {
    RunResult linker = parseIn(dir.path(), {c.argument, "m.lkr"});
    ASSERT_EQ(linker.status, 0) << c.argument << "\n" << linker.output;
    bool linkerTakesFile = linker.output.find("AddObjectFile " + c.argument + "\n") != std::string::npos;
    bool shellTakesFile = !scanArguments({c.argument}).cNoListing;
    EXPECT_EQ(linkerTakesFile, shellTakesFile) << c.argument;
    EXPECT_EQ(linkerTakesFile, c.file) << c.argument;
  }
}

} // namespace
