// What scripts/test and scripts/example share through scripts/progress: the
// share of a build done, the error lines of a failed build, the line each
// minute whose percentage never goes down, and a stage stopped by SIGINT,
// SIGTERM or SIGHUP, which ends everything it started and nothing else,
// leaves nothing in TMPDIR, says so and ends by the signal.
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

// What bash prints for command, run with scripts/progress sourced, "$1" the
// file given and the environment's variables set as given (NAME=VALUE);
// killed (status -1) should it run for a minute.
RunResult withProgress(const std::string& command, const std::string& file,
                       const std::vector<std::string>& variables = {}) {
  std::vector<std::string> arguments = variables;
  arguments.insert(arguments.end(), {"timeout", "-s", "KILL", "60", "/bin/bash", "-c",
                                     "source \"$0\" && {\n" + command + "\n}", progressScript(), file});
  return runProgram("/usr/bin/env", arguments);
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

// Bash drops a job that has ended from its table at times, here as it runs
// a command in the foreground; a wait for it, beside one that still runs,
// returns it at once with its status.
TEST(ScriptStages, AWaitForAJobThatBashHasDroppedReturnsIt) {
  TempDir dir;
  RunResult run = withProgress(
      "sleep 300 >/dev/null & running=$!; (exit 3) & ended=$!; "
      "for ((i = 0; i < 6000; i++)); do kill -0 $ended 2>/dev/null || break; sleep 0.01; done; "
      "/bin/true; jobs -p >\"$1\"; grep -qx $ended \"$1\" && echo held || echo dropped; "
      "status=0; waitNext which $running $ended || status=$?; "
      "echo \"$status $((which == ended))\"; kill $running",
      dir.file("jobs"));
  if (run.output.rfind("held\n", 0) == 0)
    GTEST_SKIP() << "this bash keeps a job that has ended in its table";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "dropped\n3 1\n");
}

// scripts/jobs: with no count given, as many jobs as nproc counts
// processors (OMP_NUM_THREADS, which nproc heeds, shows that it is nproc's
// count), which it counts in the background; with the pause pipe, and with
// TMPDIR missing, without it.
TEST(ScriptStages, TheJobsAreAsManyAsTheProcessorsThatNprocCounts) {
  TempDir dir;
  RunResult processors = runProgram("/usr/bin/env", {"OMP_NUM_THREADS=3", "nproc"});
  ASSERT_EQ(processors.status, 0);
  const std::string counted = processors.output.substr(0, processors.output.find('\n'));
  const struct {
    std::string given;
    std::string jobs;
  } cases[] = {
      {"CTEST_PARALLEL_LEVEL=", counted + " " + counted + "\n"},
      {"CTEST_PARALLEL_LEVEL=5", "5 5\n"},
  };
  for (const std::string& temporary : {dir.path(), std::string("/nonexistent")})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.given + " TMPDIR=" + temporary);
      RunResult run = withProgress("source \"${0%/*}/jobs\" build test && echo \"$buildJobs $testJobs\"", "",
                                   {"OMP_NUM_THREADS=3", "CMAKE_BUILD_PARALLEL_LEVEL=", c.given, "TMPDIR=" + temporary});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, c.jobs);
    }
}

// A script as scripts/test runs a build: the line each minute, and the stage's
// command in a session of its own. The command is the stage's file
// "command", run by sh with the log as "$1"; it writes "started PID" to the
// log once its children run. (sh, as bash may fail to die by a SIGINT that
// comes as it starts a command.)
const char* const buildScript = R"script(source "$1"
stageName="build (plain)"
startProgress "  build (plain): " buildProgress "$2"
runSession "$2" sh "${2%/*}/command" "$2"
echo "not interrupted"
)script";

// ... and as it installs the tools: the command in the script's own process
// group, on its terminal.
const char* const installScript = R"script(source "$1"
stageName="installing the tools"
runHere sh "${2%/*}/command" "$2"
echo "not interrupted"
)script";

// A shell with two children that ignore SIGINT, as a command's background
// jobs do.
const char* const twoChildren = R"command(sleep 300 & sleep 300 & echo "started $$" >>"$1"; exec sleep 300
)command";

// The state letter of a process ('S' sleeping, 'T' stopped, 'Z' ended and
// not yet reaped...), 0 when there is none.
char stateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(") ");
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// The stage script, started in a session of its own as a terminal's, with
// signals as a shell leaves them; every process it starts carries a token
// of its own in its environment. TMPDIR is a folder of its own, or one that
// does not exist.
class Stage {
public:
  explicit Stage(const char* text = buildScript, const char* command = twoChildren, bool temporaryDirectory = true)
      : cToken(std::to_string(::getpid()) + "-" + fs::path(cDir.path()).filename().string()) {
    writeFile(cDir.file("stage"), text);
    writeFile(cDir.file("build"), buildScript); // for a script that runs the build beside something else
    writeFile(cDir.file("command"), command);
    if (temporaryDirectory)
      fs::create_directory(cDir.file("tmp"));
    const std::string script = cDir.file("stage"), progress = progressScript(), log = cDir.file("build.log"),
                      output = cDir.file("output"), tmp = cDir.file("tmp");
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
    ::close(out);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
      ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setenv("OSTREL_STAGE_TEST", cToken.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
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

  // The process that the log names in a line "WORD PID", once there; 0 when
  // none came.
  pid_t logged(const std::string& word) const {
    const std::string wanted = word + " ";
    for (int i = 0; i < 6000; i++) {
      const std::string text = fs::exists(cDir.file("build.log")) ? readFile(cDir.file("build.log")) : "";
      for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
          break;
        if (text.compare(at, wanted.size(), wanted) == 0)
          return std::stoi(text.substr(at + wanted.size()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  // The stage's command, once its children run.
  pid_t command() const { return logged("started"); }

  // What is left in its TMPDIR.
  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cDir.file("tmp"), ignored))
      names.push_back(entry.path().filename().string());
    return names;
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

  // The processes that carry the token and have the script's output open.
  std::vector<pid_t> holdingOutput() const {
    std::vector<pid_t> holding;
    std::error_code ignored;
    const fs::path output = fs::canonical(cDir.file("output"), ignored);
    for (pid_t pid : running())
      for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored))
        if (fs::read_symlink(entry.path(), ignored) == output) {
          holding.push_back(pid);
          break;
        }
    return holding;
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
      const char state = stateOf(std::stoi(name));
      if (state == 0 || state == 'Z')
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
      EXPECT_EQ(stage.temporaryFiles(), std::vector<std::string>());
    }
}

// The signal comes at moments spread over the script's start: before its
// traps are set, while it starts the line each minute or the session, before
// or while it waits. Whenever it comes, the script dies by it within seconds
// and leaves nothing running; it says it was interrupted only once its traps
// were set. Nor does it leave anything in TMPDIR.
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
      EXPECT_EQ(stage.temporaryFiles(), std::vector<std::string>());
    }
}

// Commands that make ending them hard: one that ignores SIGTERM, and the
// descendants that neither are below the script nor have the stage's process
// group. SIGTERM goes to the script alone, as from a CI step.
const char* const ignoringSigterm = R"command(trap '' TERM
sleep 300 & sleep 300 & echo "started $$" >>"$1"; exec sleep 300
)command";
const char* const ownSessionOrphan = R"command((setsid sh -c 'echo "orphan $$" >>"$0"; exec sleep 300' "$1" &)
i=0
until grep -q '^orphan ' "$1" || [ "$i" -ge 1000 ]; do sleep 0.01; i=$((i + 1)); done
echo "started $$" >>"$1"; exec sleep 300
)command";
const char* const bareOrphan = R"command((env -i sleep 300 & echo "bare $!" >>"$1")
echo "started $$" >>"$1"; exec sleep 300
)command";

TEST(ScriptStages, WhatTheStageStartedEndsWhereverItWentAndNothingIsLeft) {
  const struct {
    const char* what;
    const char* command;
    bool temporaryDirectory;
    Whom whom;
    double atLeast; // seconds from the signal to the script's end
  } cases[] = {
      {"a command that ignores SIGTERM, ended by SIGKILL", ignoringSigterm, true, Whom::Script, 5},
      {"a descendant in a session of its own whose parent has ended", ownSessionOrphan, true, Whom::Script, 0},
      {"a descendant with an emptied environment whose parent has ended", bareOrphan, true, Whom::Script, 0},
      // The session's leader ends first, by the signal: only the session's
      // group, which the script still has, leads to what it left.
      {"a descendant with an emptied environment, the signal to the stage's command", bareOrphan, true,
       Whom::Command, 0},
      {"a TMPDIR that does not exist", twoChildren, false, Whom::Script, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(buildScript, c.command, c.temporaryDirectory);
    ASSERT_GT(stage.script(), 0);
    const pid_t command = stage.command();
    ASSERT_NE(command, 0) << stage.output();
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(c.whom == Whom::Command ? command : stage.script(), SIGTERM);

    int status = 0;
    ASSERT_TRUE(stage.endsWithin(7, status)) << "the script still ran 7 s after the signal; it printed: "
                                             << stage.output();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    EXPECT_GE(took, c.atLeast);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // Not a line of bash's either.
    EXPECT_EQ(stage.output(), "interrupted: build (plain)\n");
    const std::vector<pid_t> left = stage.leftAfter(2);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    if (c.command == bareOrphan) {
      const pid_t bare = stage.logged("bare");
      for (int i = 0; i < 200 && stateOf(bare) != 0 && stateOf(bare) != 'Z'; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(stateOf(bare) == 0 || stateOf(bare) == 'Z') << "state " << stateOf(bare);
      ::kill(bare, SIGKILL);
    }
    EXPECT_EQ(stage.temporaryFiles(), std::vector<std::string>());
  }
}

// A stage that ends by itself, with the line each minute waiting to come:
// once the script has ended, nothing that it started holds its output, with
// the pause pipe or, with TMPDIR missing, without it.
const char* const shortStage = R"script(source "$1"
startProgress "  build (plain): " buildProgress "$2"
runSession "$2" sh "${2%/*}/command" "$2"
stopProgress
echo "done"
)script";

TEST(ScriptStages, WhatTheScriptStartedHoldsNoneOfItsOutputOnceItHasEnded) {
  for (bool temporaryDirectory : {true, false}) {
    SCOPED_TRACE(temporaryDirectory ? "with a TMPDIR" : "with a TMPDIR that does not exist");
    Stage stage(shortStage, "echo \"started $$\" >>\"$1\"\n", temporaryDirectory);
    ASSERT_GT(stage.script(), 0);
    int status = 0;
    ASSERT_TRUE(stage.endsWithin(kEndsWithin, status)) << stage.output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(stage.output(), "done\n");
    const std::vector<pid_t> holding = stage.holdingOutput();
    EXPECT_TRUE(holding.empty()) << holding.size() << " processes hold it, the first " << holding.front();
  }
}

// A CI step, or make or xargs with two jobs: something of its own beside the
// stage script in one process group, which starts a process once the stage
// runs. SIGTERM goes to the stage script alone: it ends, and the other goes on
// running, never stopped.
const char* const besideScript = R"script(bash "${2%/*}/build" "$1" "$2" &
script=$!
for ((i = 0; i < 6000; i++)); do grep -qs '^started ' "$2" && break; sleep 0.01; done
env -u OSTREL_STAGE_TEST sh -c 'sleep 300 & echo "helper $!" >>"$0"; wait' "$2" &
echo "script $script" >>"$2"
wait "$script"
echo "status $?"
)script";

TEST(ScriptStages, WhatRunsBesideTheScriptInItsGroupGoesOn) {
  Stage stage(besideScript);
  ASSERT_GT(stage.script(), 0);
  const pid_t script = stage.logged("script"), helper = stage.logged("helper");
  ASSERT_NE(script, 0) << stage.output();
  ASSERT_NE(helper, 0) << stage.output();
  ::kill(script, SIGTERM);

  int status = 0;
  ASSERT_TRUE(stage.endsWithin(kEndsWithin, status))
      << "the script still ran " << kEndsWithin << " s after the signal; it printed: " << stage.output();
  EXPECT_EQ(withoutShellReports(stage.output()), "interrupted: build (plain)\nstatus 143\n");
  const std::vector<pid_t> left = stage.leftAfter(2);
  EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
  const char state = stateOf(helper);
  EXPECT_TRUE(state == 'S' || state == 'R') << "state " << (state ? std::string(1, state) : "gone");
  ::kill(-stage.script(), SIGKILL);
}

} // namespace
