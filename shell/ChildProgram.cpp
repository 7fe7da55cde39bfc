#include "ChildProgram.h"

#include <cstdio>

#include "Process.h"
#include "RunFiles.h"

// The reports keep their historical program names.
const ChildProgram linkerProgram = {"_ostrel", "Error spawning _ostrel.exe"};
const ChildProgram codConverterProgram = {"quelm", "Error spawning quelm.exe"};
const ChildProgram hexConverterProgram = {"brask", "Error spawning brask.exe"};

namespace {

// 255 is a child's exit(-1): its help screen or a fatal report. It has always
// been reported like a failed start, since the two could not be told apart.
const int childEndedWithMinusOne = 255;

} // namespace

std::string programDirectory() {
  std::string path = platform::ownExecutablePath();
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return std::string();
  return path.substr(0, slash + 1);
}

bool runChild(const ChildProgram& child, const std::string& programDirectory,
              const std::vector<std::string>& arguments, const std::vector<platform::Output>& outputs,
              int& shellStatus) {
  platform::RunFiles::handOver(outputs);
  // Without its own directory the shell could only guess, from the working
  // directory or the search path, which programs to run; it runs none.
  bool started = false;
  int status = programDirectory.empty()
                   ? -1
                   : platform::runProgram(programDirectory + child.cFileName, arguments, &started);
  platform::RunFiles::takeBack(outputs, !started       ? platform::RunFiles::childNotStarted
                                        : status == -1 ? platform::RunFiles::childEndedBySignal
                                                       : platform::RunFiles::childEnded);
  // -1 also stands for a child killed by a signal: a failure all the same.
  if (status == -1 || status == childEndedWithMinusOne) {
    std::printf("%s\n", child.cSpawnError);
    shellStatus = 1;
    return false;
  }
  shellStatus = status;
  return status == 0;
}
