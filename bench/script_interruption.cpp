// How long an interrupted stage of scripts/test or scripts/example takes to
// end with many other processes on the machine, whose process table the
// interruption reads: the seconds from SIGTERM to the script's end, for a
// stage whose command heeds SIGTERM and for one whose command ignores it
// (ended by SIGKILL after 5 s). The other processes are forked children of a
// session of their own, which merely wait.
//
//   bench_script_interruption [OTHERS [RUNS [PROGRESS]]]
//
// OTHERS other processes (2000), RUNS runs of each stage (5), PROGRESS the
// file that the stage script sources (this tree's scripts/progress; give an
// earlier one, say from git show, to compare). Prints the minimum, median
// and maximum of each.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Timing.h"

namespace {

// As scripts/test runs a build: the line each minute, and the stage's
// command in a session of its own, which writes "started" to the log once
// its children run.
const char* const kStageScript = R"script(source "$1"
stageName="build (plain)"
startProgress "  build (plain): " buildProgress "$2"
runSession "$2" sh "$3" "$2"
echo "not interrupted"
)script";

const char* const kHeedingCommand = "sleep 300 & sleep 300 & echo started >>\"$1\"; exec sleep 300\n";
const char* const kIgnoringCommand = "trap '' TERM\nsleep 300 & sleep 300 & echo started >>\"$1\"; exec sleep 300\n";

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A session of count processes that wait until they are killed; its id,
// which is its process group's.
pid_t startOthers(int count) {
  int ready[2];
  if (::pipe(ready) != 0)
    std::exit(1);
  const pid_t leader = ::fork();
  if (leader == 0) {
    ::setsid();
    ::close(ready[0]);
    for (int i = 0; i < count; i++)
      if (::fork() == 0) {
        ::close(ready[1]);
        for (;;)
          ::pause();
      }
    ::close(ready[1]);
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char byte;
  while (::read(ready[0], &byte, 1) > 0) {
  }
  ::close(ready[0]);
  return leader;
}

// One stage: the script started in a session of its own, SIGTERM once its
// command runs; the seconds until the script has ended.
double interruptedStage(const std::string& folder, const std::string& progress, const char* command) {
  const std::string script = folder + "/stage", log = folder + "/build.log", commandFile = folder + "/command";
  writeText(script, kStageScript);
  writeText(commandFile, command);
  writeText(log, "");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    ::execl("/bin/bash", "bash", script.c_str(), progress.c_str(), log.c_str(), commandFile.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 6000 && readText(log).find("started") == std::string::npos; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  ::kill(-child, SIGKILL); // what it may have left in its session
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) {
    std::fprintf(stderr, "the stage script ended with status %d, not by SIGTERM\n", status);
    std::exit(1);
  }
  return seconds;
}

void report(const char* what, std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  std::printf("%-32s min %.2f s, median %.2f s, max %.2f s\n", what, seconds.front(), median(seconds),
              seconds.back());
}

} // namespace

int main(int argc, char** argv) {
  const int others = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string progress = argc > 3 ? argv[3] : OSTREL_SOURCE_DIR "/scripts/progress";
  if (others < 0 || runs < 1 || ::access(progress.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "usage: bench_script_interruption [OTHERS [RUNS [PROGRESS]]]\n");
    return 2;
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/ostrel-bench-interruption-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr)
    return 1;
  ::unsetenv("OSTREL_SCRIPT_RUNS");
  const pid_t othersSession = startOthers(others);
  std::printf("%d other processes, %d runs of each stage, %s\n", others, runs, progress.c_str());
  std::vector<double> heeding, ignoring;
  for (int i = 0; i < runs; i++) {
    heeding.push_back(interruptedStage(folder, progress, kHeedingCommand));
    ignoring.push_back(interruptedStage(folder, progress, kIgnoringCommand));
  }
  ::kill(-othersSession, SIGKILL);
  ::waitpid(othersSession, nullptr, 0);
  report("SIGTERM to the end, heeded:", heeding);
  report("SIGTERM to the end, ignored:", ignoring);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
