// What scripts/test and scripts/example share through scripts/progress: the
// share of a build done, and the line each minute whose percentage never
// goes down. Small bash scripts source scripts/progress and use it as those
// two do.

#include <string>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

std::string progressScript() { return testsSourceDirectory() + "/../scripts/progress"; }

// What bash prints for command, run with scripts/progress sourced and "$1"
// the file given.
RunResult withProgress(const std::string& command, const std::string& file) {
  return runProgram("/bin/bash", {"-c", "source \"$0\" && " + command, progressScript(), file});
}

TEST(ScriptStages, TheShareOfTheBuildIsTheHighestThatMakePrinted) {
  const struct {
    const char* log;
    const char* share;
  } cases[] = {
      {"", "configuring\n"},
      {"-- Configuring done\n-- Generating done\n", "configuring\n"},
      {"[  3%] Building CXX object shared/platform/CMakeFiles/platform.dir/Files.cpp.o\n"
       "[ 41%] Built target foundation\n",
       "41% built\n"},
      // Parallel jobs print their percentages a little out of order.
      {"[ 44%] Building CXX object a.o\n[ 46%] Building CXX object b.o\n[ 45%] Building CXX object c.o\n",
       "46% built\n"},
      {"[ 99%] Linking CXX executable ../bin/ostrel\n[100%] Built target ostrel\n", "100% built\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    TempDir dir;
    writeFile(dir.file("build.log"), c.log);
    RunResult run = withProgress("buildProgress \"$1\"", dir.file("build.log"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.share);
  }
}

// The ticker reads a log that goes 50%, 70%, 40%, 80%, one a line each time;
// the test stops it once four lines are out, with no clock in the verdict.
TEST(ScriptStages, TheLineEachMinuteNeverShowsLessThanBefore) {
  TempDir dir;
  writeFile(dir.file("shares"), "50\n70\n40\n80\n");
  writeFile(dir.file("read"), "0\n");
  RunResult run = withProgress(
      "cd \"$1\" && progressEvery=0.01 && "
      "next() { local n; n=$(($(cat read) + 1)); echo \"$n\" >read; echo \"$(sed -n \"${n}p\" shares)% built\"; } && "
      "startProgress 'p: ' next >lines && "
      "for ((i = 0; i < 6000; i++)); do [ \"$(grep -c . lines)\" -lt 4 ] || break; sleep 0.01; done && "
      "stopProgress && head -n 4 lines | sed 's/ after .*//'",
      dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "p: 50% built\np: 70% built\np: 70% built\np: 80% built\n");
}

} // namespace
