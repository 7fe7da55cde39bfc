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

// Runs body in a forked child with standard output captured; a body that
// returns ends the child with status 0. This is how code that ends the process
// (Error::terminate, fatal reports) is tested.
RunResult runInChild(const std::function<void()>& body);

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
