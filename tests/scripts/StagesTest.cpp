// What scripts/test and scripts/example share through scripts/progress: the
// share of a build done, the error lines of a failed build, the line each
// minute whose percentage never goes down, and a stage stopped by SIGINT,
// SIGTERM or SIGHUP, which ends everything it started, says so and ends by
// the signal.
// Small bash scripts source scripts/progress and use it as those two do.

#include <algorithm>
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

// A script as scripts/test runs a build: the line each minute, and the stage's
// command (a shell with two children that ignore SIGINT, as a command's
// background jobs do) in a session of its own. It writes "started PID" to the
// log once its children run. (sh, as bash may fail to die by a SIGINT that
// comes as it starts a command.)
const char* const buildScript = R"script(source "$1"
stageName="build (plain)"
startProgress "  build (plain): " buildProgress "$2"
runSession "$2" sh -c 'sleep 300 & sleep 300 & echo "started $$"; exec sleep 300'
echo "not interrupted"
)script";

// ... and as it installs the tools: the same command in the script's own
// process group, on its terminal.
const char* const installScript = R"script(source "$1"
stageName="installing the tools"
runHere sh -c 'sleep 300 & sleep 300 & echo "started $$" >>"$0"; exec sleep 300' "$2"
echo "not interrupted"
)script";

// The stage script, started in a session of its own as a terminal's, with
// signals as a shell leaves them; every process it starts carries a token
// of its own in its environment.
class Stage {
public:
  explicit Stage(const char* text = buildScript)
      : cToken(std::to_string(::getpid()) + "-" + fs::path(cDir.path()).filename().string()) {
    writeFile(cDir.file("stage"), text);
    const std::string script = cDir.file("stage"), progress = progressScript(), log = cDir.file("build.log"),
                      output = cDir.file("output");
    // Signals wait until the child's are as a shell leaves them.
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &before);
    cScript = ::fork();
    if (cScript != 0) {
      ::sigprocmask(SIG_SETMASK, &before, nullptr);
      // Its group is there to be signalled once it leads a session.
      for (int i = 0; i < 1000 && cScript > 0 && ::getsid(cScript) != cScript; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return;
    }
    ::setsid();
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
      ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setenv("OSTREL_STAGE_TEST", cToken.c_str(), 1);
    ::execl("/bin/bash", "bash", script.c_str(), progress.c_str(), log.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Nothing is left behind, whatever the verdict.
  ~Stage() {
    if (cScript > 0 && !cEnded) {
      ::kill(-cScript, SIGKILL);
      ::waitpid(cScript, nullptr, 0);
    }
    for (pid_t pid : running())
      ::kill(pid, SIGKILL);
  }

  pid_t script() const { return cScript; }
  std::string output() const { return readFile(cDir.file("output")); }

  // The stage's command, once its children run; 0 when it never came.
  pid_t command() const {
    for (int i = 0; i < 6000; i++) {
      const std::string text = fs::exists(cDir.file("build.log")) ? readFile(cDir.file("build.log")) : "";
      const auto at = text.find("started ");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        return std::stoi(text.substr(at + 8));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // Whether the script ends within seconds; its wait status then in status.
  bool endsWithin(double seconds, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      const pid_t ended = ::waitpid(cScript, &status, WNOHANG);
      if (ended == cScript)
        return cEnded = true;
      if (ended < 0 && errno != EINTR)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // The processes that carry the token and still run, once those that have
  // had their signal have had seconds to end.
  std::vector<pid_t> leftAfter(double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<pid_t> left = running();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left = running();
    }
    return left;
  }

private:
  std::vector<pid_t> running() const {
    std::vector<pid_t> found;
    const std::string wanted = "OSTREL_STAGE_TEST=" + cToken;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos)
        continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(") ");
      if (close == std::string::npos || line.compare(close + 2, 1, "Z") == 0)
        continue; // gone, or ended and not yet reaped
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

  TempDir cDir;
  std::string cToken;
  pid_t cScript = -1;
  bool cEnded = false;
};

// SIGTERM, then SIGKILL after 5 seconds, and a second for what that leaves;
// the rest is for a loaded machine.
constexpr double kEndsWithin = 8;

// What the script printed, without what bash itself may print as a signal
// cuts it short: its report of a command that the signal ended, and its
// complaint of a child already reaped.
std::string withoutShellReports(const std::string& output) {
  std::string kept;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t end = std::min(output.find('\n', at), output.size() - 1) + 1;
    const std::string line = output.substr(at, end - at);
    if (line != "Hangup\n" && line != "Terminated\n" && line.find(": wait_for: No record of process ") == std::string::npos)
      kept += line;
    at = end;
  }
  return kept;
}

enum class Whom { Script, Group, Command };

std::string describe(int signal, Whom whom) {
  return std::string(strsignal(signal)) + " to " +
         (whom == Whom::Script ? "the script" : whom == Whom::Group ? "its group" : "the command");
}

TEST(ScriptStages, AnInterruptedStageEndsEverythingItStartedAndTheScriptByTheSignal) {
  const struct {
    int signal;
    Whom whom;
  } cases[] = {
      {SIGINT, Whom::Script},  // kill -INT to the script alone
      {SIGTERM, Whom::Script},
      {SIGHUP, Whom::Script},
      {SIGINT, Whom::Group},   // Ctrl-C in a terminal: the script's process group
      {SIGTERM, Whom::Group},
      {SIGHUP, Whom::Group},   // a closed terminal
      {SIGINT, Whom::Command}, // the stage's command alone, which dies by it
      {SIGTERM, Whom::Command},
      {SIGHUP, Whom::Command},
  };
  const struct {
    const char* text;
    const char* said;
  } scripts[] = {
      {buildScript, "interrupted: build (plain)\n"},
      {installScript, "interrupted: installing the tools\n"},
  };
  for (const auto& script : scripts)
    for (const auto& c : cases) {
      SCOPED_TRACE(describe(c.signal, c.whom) + " while " + script.said);
      Stage stage(script.text);
      ASSERT_GT(stage.script(), 0);
      // Only once the command's children run does the signal go.
      const pid_t command = stage.command();
      ASSERT_NE(command, 0) << stage.output();
      ::kill(c.whom == Whom::Script ? stage.script() : c.whom == Whom::Group ? -stage.script() : command, c.signal);

      int status = 0;
      ASSERT_TRUE(stage.endsWithin(kEndsWithin, status))
          << "the script still ran " << kEndsWithin << " s after the signal; it printed: " << stage.output();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
      EXPECT_EQ(withoutShellReports(stage.output()), script.said) << stage.output();
      const std::vector<pid_t> left = stage.leftAfter(2);
      EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    }
}

// The signal comes at moments spread over the script's start: before its
// traps are set, while it starts the line each minute or the session, before
// or while it waits. Whenever it comes, the script dies by it within seconds
// and leaves nothing running; it says it was interrupted only once its traps
// were set.
// (Not SIGINT to the script alone: bash can miss one that comes while it
// waits for a command that the signal did not reach.)
TEST(ScriptStages, ASignalAtAnyMomentEndsTheScriptAndAllItStarted) {
  const struct {
    int signal;
    Whom whom;
  } signals[] = {
      {SIGINT, Whom::Group}, {SIGTERM, Whom::Script}, {SIGTERM, Whom::Group},
      {SIGHUP, Whom::Script}, {SIGHUP, Whom::Group},
  };
  const int delays[] = {0, 1, 2, 4, 8, 15, 30, 60}; // milliseconds
  for (int delay : delays)
    for (const auto& s : signals) {
      SCOPED_TRACE(describe(s.signal, s.whom) + " after " + std::to_string(delay) + " ms");
      Stage stage;
      ASSERT_GT(stage.script(), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      ::kill(s.whom == Whom::Script ? stage.script() : -stage.script(), s.signal);

      int status = 0;
      ASSERT_TRUE(stage.endsWithin(kEndsWithin, status))
          << "the script still ran " << kEndsWithin << " s after the signal; it printed: " << stage.output();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s.signal) << "status " << status;
      const std::string output = withoutShellReports(stage.output());
      EXPECT_TRUE(output.empty() || output == "interrupted\n" || output == "interrupted: build (plain)\n")
          << stage.output();
      const std::vector<pid_t> left = stage.leftAfter(2);
      EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    }
}

} // namespace
