#include <gtest/gtest.h>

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

TEST(LinkerProgram, VerboseSummaryCountsWarnings) {
  LinkDirectory dir;
  dir.write("a.lkr", "");
  RunResult result = dir.link({"/v", "a.lkr"});
  EXPECT_EQ(result.output, banner() + "Error - no input object files specified.\nErrors    : 1\nWarnings  : 0\n\n");
}

} // namespace
