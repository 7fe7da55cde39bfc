/*
 * Resolves the running program's own path, and runs another program to its end, with the ending
 * signals blocked from before the spawn until the child is registered.
 */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EndingSignals.h"
#include "Program.h"

extern char** environ;

namespace platform {

std::string ownExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0)
      return std::string();
    // A full buffer may hold a cut-off path, as readlink reports no truncation: 255 bytes are
    // accepted in 256, but 256 bytes take another turn with 512.
    if (static_cast<size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

int runProgram(const std::string& path, const std::vector<std::string>& arguments, bool* started) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Text still buffered here would come out after the child's own output.
  flushStandardStreams();
  // Inherited as ignored, SIGCHLD would have the system reap the child
  // before the wait could take its status.
  ::signal(SIGCHLD, SIG_DFL);
  sigset_t previous;
  endingSignals::block(previous);
  // Without this mask the child would inherit the ending signals blocked.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setsigmask(&attributes, &previous);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  const bool spawned = ::posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ) == 0;
  ::posix_spawnattr_destroy(&attributes);
  // Called after a failed spawn too, with -1 for no child, because the saved mask is handed back
  // here.
  endingSignals::watchChild(spawned ? child : -1, previous);
  if (started != nullptr)
    *started = spawned;
  if (!spawned)
    return -1;
  int status = 0;
  // WEXITSTATUS has a meaning only once WIFEXITED holds.
  if (!endingSignals::waitForChild(child, status) || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

} // namespace platform
