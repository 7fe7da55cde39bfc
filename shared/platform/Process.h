#ifndef OSTREL_PLATFORM_PROCESS_H
#define OSTREL_PLATFORM_PROCESS_H

#include <string>
#include <vector>

namespace platform {

// The full path of the running program.
std::string ownExecutablePath();

// Starts a program by its full path with exactly these arguments (no shell,
// no quoting) and waits for it. Returns its exit status 0..255, or -1 when it
// could not be started or did not exit normally (killed by a signal);
// started, when given, tells the two apart. A signal that ends the caller
// meanwhile is passed on to the program, which ends before the caller does.
int runProgram(const std::string& path, const std::vector<std::string>& arguments, bool* started = nullptr);

} // namespace platform

#endif
