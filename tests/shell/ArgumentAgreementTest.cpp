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
// switch, which the shell records and the linker accepts without a word; as a
// file it is a file argument, which the linker hands over or rejects and the
// shell passes by.
TEST(ArgumentAgreement, ShellAndLinkerTakeTheSameArgumentsForFiles) {
  TempDir dir;
  writeFile(dir.file("m.lkr"), "");
  writeFile(dir.file("main.o"), "");
  writeFile(dir.file("notes"), "");
  ASSERT_EQ(::mkdir(dir.file("dir.o").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("main.o", dir.file("link.o").c_str()), 0);
  const std::string under = "/dev/.." + dir.path() + "/";
  const struct {
    std::string argument;
    bool file;
  } cases[] = {
      {under + "main.o", true}, {under + "link.o", true}, {under + "dir.o", true},
      {under + "notes", true},  {under + "missing.o", true}, {"/dev/null", true},
      {"/dx.LIB", true},        {"/d.lkr", true},         {"/d/", true},
      {"/dev", false},          {"/dx", false},           {"/dfile.map", false},
  };
  for (const auto& c : cases) {
    RunResult linker = parseIn(dir.path(), {c.argument, "m.lkr"});
    bool linkerTakesFile = linker.status != 0 || linker.output != "parsed\n";
    bool shellTakesFile = !scanArguments({c.argument}).cNoListing;
    EXPECT_EQ(linkerTakesFile, shellTakesFile) << c.argument << "\n" << linker.output;
    EXPECT_EQ(linkerTakesFile, c.file) << c.argument << "\n" << linker.output;
  }
}

} // namespace
