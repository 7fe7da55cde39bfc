#ifndef OSTREL_TESTS_RUNPROGRAM_H
#define OSTREL_TESTS_RUNPROGRAM_H

#include <functional>
#include <string>
#include <vector>

// What a program or a function run in a child process printed on standard
// output, and how it ended. status is the exit status 0..255, or -1 when the
// child was killed by a signal (then signal holds its number).
struct RunResult {
  std::string output;
  int status = -1;
  int signal = 0;
};

// Runs a program of the build (a name in the build's bin directory, or a path
// with a '/') with exactly these arguments, in workingDirectory when given.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory = std::string());

// The same with the program's clock fixed at kFixedTestTime (FixedTime.h) and
// local time in UTC, so that the time stamps and dates it writes are known.
RunResult runProgramAtFixedTime(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDirectory = std::string());

// The same at the fixed time, with standard output a pipe whose open file is
// non-blocking, as some parents hand it out, and whose reader starts only
// after the milliseconds given.
RunResult runProgramWithLateReader(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingDirectory, int milliseconds);

// Runs command under bash in workingDirectory, "$0" being the program of the
// build, at the fixed time, with standard error a pipe whose open file is
// non-blocking and full when the command starts, read only after the
// milliseconds given: errors receives what arrived there behind what filled it.
RunResult runUnderBashWithFullStandardError(const std::string& program, const std::string& command,
                                            const std::string& workingDirectory, int milliseconds,
                                            std::string& errors);

// Runs body in a forked child with standard output captured; a body that
// returns ends the child with status 0. This is how code that ends the process
// (Error::terminate, fatal reports) is tested.
RunResult runInChild(const std::function<void()>& body);

// A run that a signal ends while the program holds a complete temporary
// output. bash runs command in workingDirectory, "$0" being the program of the
// build, with a library preloaded that stops the program (SIGSTOP) just before
// its stopAtRename-th rename, where a finished output would take the old one's
// place. Once it has stopped, the signal goes to it, or to its parent when
// toParent (the link shell that started it, which must pass it on), and the
// stopped program is continued; whileStopped, when given, acts first (on
// the files of the run, say). The result is bash's. A run that does not end
// within a minute is killed (signal SIGKILL, status -1). The clock is fixed,
// as for runProgramAtFixedTime.
struct Interruption {
  int stopAtRename = 1;
  int signal = 0;
  bool toParent = false;
  std::function<void()> whileStopped = nullptr;
};
RunResult runInterruptedUnderBash(const std::string& command, const std::string& program,
                                  const std::string& workingDirectory, const Interruption& interruption);

// Root ignores file modes, so a test of what the modes forbid runs its program,
// or a function in a child process, as a user whom they bind: when the tests
// run as root, the child becomes the unprivileged user "nobody" (uid and gid
// 65534 where the system has no such user) before it runs the program, which
// it opened beforehand, so the build's directory need not be open to that
// user. Any other user is bound by the modes already and runs as itself.
//
// Empty when this is possible, otherwise why not, for GTEST_SKIP.
std::string whyNotUnprivileged();
// Hands a file or a directory, with everything in it, to that user, so that
// its modes decide what the user may do; nothing when not root.
void giveToUnprivilegedUser(const std::string& path);
RunResult runProgramUnprivileged(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory = std::string());
RunResult runInChildUnprivileged(const std::function<void()>& body);

// The library that traps a program's temporary files and waits
// (TemporaryFileTrap.cpp), to put in front of LD_PRELOAD.
std::string temporaryFileTrapLibrary();

// The build's directory of programs, and the source tree's tests directory.
std::string binDirectory();
std::string testsSourceDirectory();

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return cPath; }
  std::string file(const std::string& name) const { return cPath + "/" + name; }

private:
  std::string cPath;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

#endif
