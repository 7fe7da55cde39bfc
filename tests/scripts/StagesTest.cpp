// What scripts/test and scripts/example share through scripts/progress: the
// share of a build done, the error lines of a failed build, the line each
// minute whose percentage never goes down, and a stage stopped by SIGINT or
// SIGTERM, which ends everything it started, says so and ends by the signal.
// Small bash scripts source scripts/progress and use it as those two do.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

std::string progressScript() { return testsSourceDirectory() + "/../scripts/progress"; }

// What bash prints for command, run with scripts/progress sourced and "$1"
// the file given.
RunResult withProgress(const std::string& command, const std::string& file) {
  return runProgram("/bin/bash", {"-c", "source \"$0\" && " + command, progressScript(), file});
}

// What a function of scripts/progress prints for a build log that holds text.
RunResult onBuildLog(const char* function, const std::string& text) {
  TempDir dir;
  writeFile(dir.file("build.log"), text);
  return withProgress(std::string(function) + " \"$1\"", dir.file("build.log"));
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
    RunResult run = onBuildLog("buildProgress", c.log);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.share);
  }
}

TEST(ScriptStages, AFailedBuildShowsItsErrorLinesNotTheFilesNamedError) {
  const struct {
    const char* log;
    const char* shown;
  } cases[] = {
      {"[  9%] Building CXX object shared/foundation/CMakeFiles/foundation.dir/Error.cpp.o\n"
       "/src/shared/foundation/Error.cpp:3:2: error: #error stop\n"
       "    3 | #error stop\n"
       "      |  ^~~~~\n"
       "[ 10%] Building CXX object shared/foundation/CMakeFiles/foundation.dir/ErrorList.cpp.o\n"
       "make[2]: *** [shared/foundation/CMakeFiles/foundation.dir/build.make:90: "
       "shared/foundation/CMakeFiles/foundation.dir/Error.cpp.o] Error 1\n"
       "make[2]: *** Waiting for unfinished jobs....\n"
       "make[1]: *** [CMakeFiles/Makefile2:300: shared/foundation/CMakeFiles/foundation.dir/all] Error 2\n"
       "make: *** [Makefile:146: all] Error 2\n",
       "/src/shared/foundation/Error.cpp:3:2: error: #error stop\n"
       "make[2]: *** [shared/foundation/CMakeFiles/foundation.dir/build.make:90: "
       "shared/foundation/CMakeFiles/foundation.dir/Error.cpp.o] Error 1\n"
       "make[1]: *** [CMakeFiles/Makefile2:300: shared/foundation/CMakeFiles/foundation.dir/all] Error 2\n"
       "make: *** [Makefile:146: all] Error 2\n"},
      {"In file included from /src/a.cpp:1:\n"
       "/src/Error.h:2:10: fatal error: missing.h: No such file or directory\n"
       "compilation terminated.\n",
       "/src/Error.h:2:10: fatal error: missing.h: No such file or directory\n"},
      {"[ 98%] Linking CXX executable ../bin/ostrel\n"
       "/usr/bin/ld: CMakeFiles/ostrel.dir/ostrel.cpp.o: in function `main':\n"
       "ostrel.cpp:(.text+0x5): undefined reference to `run()'\n"
       "collect2: error: ld returned 1 exit status\n",
       "/usr/bin/ld: CMakeFiles/ostrel.dir/ostrel.cpp.o: in function `main':\n"
       "ostrel.cpp:(.text+0x5): undefined reference to `run()'\n"
       "collect2: error: ld returned 1 exit status\n"},
      {"-- The CXX compiler identification is GNU 12.2.0\n"
       "CMake Error at shared/foundation/CMakeLists.txt:3 (add_library):\n"
       "  Cannot find source file:\n"
       "\n"
       "    Error.cpp\n"
       "\n"
       "-- Configuring incomplete, errors occurred!\n",
       "CMake Error at shared/foundation/CMakeLists.txt:3 (add_library):\n"
       "  Cannot find source file:\n"},
      {"[ 50%] Building CXX object Error.cpp.o\nKilled\n",
       "no error line in the log; its last lines:\n[ 50%] Building CXX object Error.cpp.o\nKilled\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    RunResult run = onBuildLog("buildErrors", c.log);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.shown);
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

// The processes that carry token in their environment and still run.
std::vector<pid_t> runningWith(const std::string& token) {
  std::vector<pid_t> found;
  const std::string wanted = "OSTREL_STAGE_TEST=" + token;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(environment, variable, '\0'))
      if (variable == wanted) {
        found.push_back(std::stoi(name));
        break;
      }
  }
  return found;
}

// A script as scripts/test runs a build: the line each minute, and the stage's
// command (bash with two children that ignore SIGINT, as a command's
// background jobs do) in a session of its own. It writes "started PID" to the
// log once its children run.
const char* const stageScript = R"script(source "$1"
stageName="build (plain)"
startProgress "  build (plain): " buildProgress "$2"
runSession "$2" bash -c 'sleep 300 & sleep 300 & echo "started $$"; wait'
echo "not interrupted"
)script";

enum class Whom { Script, Group, Command };

TEST(ScriptStages, AnInterruptedStageEndsEverythingItStartedAndTheScriptByTheSignal) {
  const struct {
    int signal;
    Whom whom;
  } cases[] = {
      {SIGINT, Whom::Script},  // kill -INT to the script alone
      {SIGTERM, Whom::Script},
      {SIGINT, Whom::Group},   // Ctrl-C in a terminal: the script's process group
      {SIGTERM, Whom::Group},
      {SIGINT, Whom::Command}, // the stage's command alone, which dies by it
      {SIGTERM, Whom::Command},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " to " +
                 (c.whom == Whom::Script ? "the script" : c.whom == Whom::Group ? "its group" : "the command"));
    TempDir dir;
    writeFile(dir.file("stage"), stageScript);
    const std::string token = std::to_string(::getpid()) + "-" + fs::path(dir.path()).filename().string();
    const std::string log = dir.file("build.log");
    const std::string output = dir.file("output");
    const std::string script = dir.file("stage");
    const std::string progress = progressScript();

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A session of its own, as a terminal's; signals as a shell leaves them.
      ::setsid();
      int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      for (int s : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE})
        ::signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::setenv("OSTREL_STAGE_TEST", token.c_str(), 1);
      ::execl("/bin/bash", "bash", script.c_str(), progress.c_str(), log.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }

    // Only once the command's children run does the signal go.
    pid_t command = 0;
    for (int i = 0; i < 6000 && command == 0; i++) {
      const std::string text = fs::exists(log) ? readFile(log) : std::string();
      const auto at = text.find("started ");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        command = std::stoi(text.substr(at + 8));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(command, 0) << readFile(output);
    ::kill(c.whom == Whom::Script ? child : c.whom == Whom::Group ? -child : command, c.signal);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_EQ(readFile(output), "interrupted: build (plain)\n");

    // What has had its signal may take a moment to end.
    std::vector<pid_t> left = runningWith(token);
    for (int i = 0; i < 1000 && !left.empty(); i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left = runningWith(token);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    for (pid_t pid : left)
      ::kill(pid, SIGKILL);
  }
}

} // namespace
