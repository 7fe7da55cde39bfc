#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "LinkerFixture.h"
#include "Version.h"

namespace {

std::string banner() { return std::string(Version::linker()) + "\n" + Version::notice() + "\n"; }

CoffBuilder object(uint32_t processor) {
  CoffBuilder coff;
  coff.optionalHeader.procType = processor;
  coff.addSection({".code", STYP_TEXT, std::string(2, '\0')});
  return coff;
}

TEST(LinkerProgram, QuietSwitchFormsSilenceEverything) {
  LinkDirectory dir;
  dir.write("a.lkr", "");
  for (const char* quiet : {"-q", "/q", "-Q", "/Q"}) {
    RunResult result = dir.link({"a.lkr", quiet});
    EXPECT_EQ(result.output, "") << quiet;
    EXPECT_EQ(result.status, 1) << quiet;
  }
  // Only the whole argument counts; "/qx" is no switch of the linker at all.
  RunResult result = dir.link({"/qx", "a.lkr"});
  EXPECT_EQ(result.output.substr(0, banner().size()), banner());
  EXPECT_EQ(result.status, 1);
}

TEST(LinkerProgram, FailuresOfTheInputs) {
  const struct {
    std::string file;
    std::string bytes;
    std::string output;
  } cases[] = {
      // The reader reports; the link adds no message of its own.
      {"a.o", "not an object", "Error - Coff file './a.o' could not read file header.\nErrors    : 1\n\n"},
      {"a.o", object(0x7777).build().bytes, "Error - Unsupported processor type in file './a.o'\nErrors    : 1\n\n"},
  };
  for (const auto& c : cases) {
    LinkDirectory dir;
    dir.write("a.lkr", "CODEPAGE NAME=p0 START=0 END=0x7FF\n");
    dir.write(c.file, c.bytes);
    RunResult result = dir.link({"a.o", "a.lkr"});
    EXPECT_EQ(result.output, banner() + c.output) << c.output;
    EXPECT_EQ(result.status, 1);
  }
}

// The search directories of /l and /k as a Linux path list: main.o is found
// in objs, util.lib (which defines the helper that main.o calls) in libs, the
// command file in cmds.
TEST(LinkerProgram, PathListsSplitAtColonsAsAtSemicolons) {
  LinkDirectory dir;
  for (const char* folder : {"objs", "libs", "cmds"})
    ASSERT_EQ(::mkdir((dir.path() + "/" + folder).c_str(), 0755), 0);
  CoffBuilder main = object(kCore14Code);
  main.addSymbol({"helper", 0, 0, 0, C_EXT});
  dir.writeObject("objs/main.o", main);
  CoffBuilder util = object(kCore14Code);
  util.addSymbol({"helper", 0, 1, 0, C_EXT});
  dir.writeObject("libs/util.o", util);
  dir.makeLibrary("libs/util.lib", {"libs/util.o"});
  dir.write("cmds/link.lkr", "CODEPAGE NAME=p0 START=0 END=0x7FF\n");

  const std::string linked = "Errors    : 0\n\n";
  const std::string pathList = "Error - -l switch requires <pathlist>\nErrors    : 1\n\n";
  const struct {
    std::vector<std::string> switches;
    std::string output; // after the banner
    int status;
  } cases[] = {
      {{"/l", "objs:libs", "/k", "cmds"}, linked, 0},
      {{"/lobjs;libs", "/kcmds"}, linked, 0},
      {{"/l", "nowhere:objs;libs", "/k", "nowhere:cmds"}, linked, 0},
      {{"/l", "objs::libs", "/k", "cmds"}, pathList, 1},
      {{"/l", "objs:", "/k", "cmds"}, "Error - could not find file 'util.lib'.\nErrors    : 1\n\n", 1},
  };
  for (const auto& c : cases) {
    // The command file is searched for when it is named, after the /k before it.
    std::vector<std::string> arguments = c.switches;
    arguments.insert(arguments.end(), {"main.o", "util.lib", "link.lkr", "/o", "out.cof"});
    std::string shown;
    for (const std::string& argument : c.switches)
      shown += argument + " ";
    RunResult result = dir.link(arguments);
    EXPECT_EQ(result.output, banner() + c.output) << shown;
    EXPECT_EQ(result.status, c.status) << shown;
    if (c.status == 0) {
      std::unique_ptr<Coff> coff = dir.readExecutable("out.cof");
      ASSERT_NE(coff, nullptr);
      EXPECT_EQ(sectionBytes(*coff, ".code"), std::string(4, '\0')) << "both objects' code";
    }
    std::remove((dir.path() + "/out.cof").c_str());
  }
}

TEST(LinkerProgram, VerboseSummaryCountsWarnings) {
  LinkDirectory dir;
  dir.write("a.lkr", "");
  RunResult result = dir.link({"/v", "a.lkr"});
  EXPECT_EQ(result.output, banner() + "Error - no input object files specified.\nErrors    : 1\nWarnings  : 0\n\n");
}

} // namespace
