#include "EndingSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "RunFilesInternal.h"

namespace platform {
namespace endingSignals {

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

volatile sig_atomic_t gChild = 0;

// Only calls that are safe in a signal handler.
void onEndingSignal(int signal) {
  const pid_t child = gChild;
  if (child > 0) {
    // A stopped child would never take the signal.
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  runFiles::endBySignal();
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void endingSignalSet(sigset_t& set) {
  sigemptyset(&set);
  for (int signal : kEndingSignals)
    sigaddset(&set, signal);
}

void endRunAtExit() { runFiles::endBySignal(); }

} // namespace

// Only where a signal still has its default action, so that an ignored one
// stays ignored and a handler of the host (a test runner, a fuzzer) stays in
// place. An exit that does not pass through the end of the run removes the
// temporary files as well.
void install() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onEndingSignal;
  endingSignalSet(action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kEndingSignals) {
    struct sigaction current;
    if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
      ::sigaction(signal, &action, nullptr);
  }
  std::atexit(endRunAtExit);
}

void block(sigset_t& previous) {
  sigset_t blocked;
  endingSignalSet(blocked);
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
}

void restore(const sigset_t& previous) { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }

void watchChild(pid_t child, const sigset_t& previous) {
  gChild = child > 0 ? child : 0;
  restore(previous);
}

bool waitForChild(pid_t child, int& status) {
  // The child stays a zombie, its number still its own, until it is
  // forgotten: it is reaped only then, with the signals held back.
  siginfo_t ended;
  bool waited = true;
  for (;;) {
    std::memset(&ended, 0, sizeof ended);
    if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) == 0)
      break;
    if (errno != EINTR) {
      waited = false;
      break;
    }
  }
  Held held;
  gChild = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      waited = false;
      break;
    }
  }
  return waited;
}

} // namespace endingSignals
} // namespace platform
